// What the FlashFX 3.0 style schemes share: a reserved block area at the top
// of each device, the replacement of every bad block below it by a good block
// of the area, and two copies of the bad-block map page (FFX3_BBM_PAGE) in
// two adjacent good blocks of the area, one map per socket, that the target's
// flash driver reads to find the relocations.
//
// Page 0 of each BBM block is the socket's map page; every other page of the
// two blocks is erased.  The map page in the target's byte order:
//
//   0   8  signature DB C0 95 77 7A 5C F7 2C
//   8   4  first block of the reserved area, odd parity in bit 31
//   12  2  block-size field, odd parity in bit 15
//   14  2  copy marker: 00 00 in copy 0, FF FF in copy 1
//   16  4  = offset 8          20  2  = offset 12
//   22  2  page size (no parity)
//   24  2  FF FF
//   26  2  reserved blocks, odd parity in bit 15     28  2  = offset 26
//   30  2  FF FF
//   32     the reserve map, N = (main bytes - 32) / 4 little-endian u32;
//          entry k describes block D - 1 - k (the map runs downward):
//          FFFFFFFF free, 7FFFFFFF a BBM block, 7FFFFFFE bad, otherwise the
//          block replaces a bad block below the area (bit 31 set)
//   main   the spare area, 0xFF unless a scheme puts a code there
//
// On a 16-bit bus the page buffers hold every byte pair exchanged (StdNand
// sends byte 2k as the high byte of bus word k).
//
// The class prints nothing in its destructor: each scheme prints its name.
#pragma once

#include "BadBlockMgr.h"

class Ffx3MapScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~Ffx3MapScheme() override;

    void BlockNumTranslate(u32 logical, u32* phys) override;
    // The image blocks and the two BBM blocks are programmed, erased and
    // blank-checked; only the image blocks are read back.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    // The framework checks, then every socket's map and map pages.
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    // A 16-bit device judges its factory mark in spare words 0 and 2
    // (unless a scheme declares no such table).
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // Builds every socket's reserve map and both map pages; true when a
    // socket failure left no socket in the job.
    virtual bool BMPBufferGenerate() = 0;

    // Sets bit `bit` of value so that the value has an odd (parity 1) or
    // even (parity 0) number of one bits.  A position outside the value is
    // error 553.
    void InsertParityBit(u16& value, int parity, int bit);
    void InsertParityBit(u32& value, int parity, int bit);

    // The FlashFX 3.x Hamming code of count bytes: bits 0-5 the complemented
    // column parities, bit 6 + 2j (7 + 2j) the complemented parity of the
    // bytes whose index has bit j clear (set).
    static u32 DclEccGenerate(const u8* data, u32 count);

    // Read access for diagnostics.
    u32 BMPLogicalBlock() const { return m_dwBMPLogicalBlock; }
    u32 BMPBlock(u32 s) const { return s < kMaxSockets ? m_dwBMPBlock[s] : 0; }
    u32 RBAStart() const { return m_usRBAStartNo; }
    u32 RBABlocks() const { return m_usRBABlkAmount; }
    const u8* BMPBuffer(u32 s, u32 copy) const {
        return s < kMaxSockets && copy < 2 ? m_pBMPBuffer[s][copy] : nullptr;
    }

protected:
    static constexpr u32 kMapFree = 0xFFFFFFFFu;
    static constexpr u32 kMapBBM = 0x7FFFFFFFu;
    static constexpr u32 kMapBad = 0x7FFFFFFEu;
    static constexpr u32 kHeaderBytes = 32;

    // Header values before their parity bits are inserted.
    struct MapHeader {
        u32 rba_start;
        u32 block_size;
        u32 page_size;
        u32 rba_blocks;
    };

    // The Initialize of the schemes whose reserve is D x 24 / 1024 blocks:
    // the reserve, the buffers, the layout checks, the BBM selection, the
    // 16-bit mark table and the user-size message.
    void Ffx3Initialize();

    // Steps of Initialize.
    void AllocPageBuffers();
    void SetReserve(u32 blocks);
    // The layout checks; also refuses a reserve that cannot hold the two
    // BBM blocks or that the map page cannot describe.
    void CheckLayout();
    // L, and the two BBM logical blocks joined to the job's selection.
    void SelectBBMBlocks();
    void BuildSpecialBBmark();
    void PostMaxUserSize();

    // Map entries of one map page.
    u32 MapEntries() const { return (m_mainarea_sz_bytes - kHeaderBytes) / 4; }
    // The FlashFX block-size code: log2 of the block's main-area bytes for
    // 32 KiB .. 2 MiB, otherwise the byte count itself.
    u32 BlockSizeCode() const;
    // The page-size field.
    u32 PageSizeField() const;
    MapHeader DefaultHeader() const;

    // The two socket checks of BMPBufferGenerate: the reserve and the map
    // page hold the socket's bad blocks.  Each failing check posts its text
    // and fails the socket; answers whether the socket failed.
    bool CheckSocketFits(u32 s, bool& noneLeft);
    // Posts msg and fails the socket; noneLeft set when no socket is left.
    void FailSocket(u32 s, const char* msg, bool& noneLeft);
    // Writes both map pages of socket s: header, map, spare 0xFF, and the
    // pairs exchanged on a 16-bit bus.
    void WriteMapPages(u32 s, const u32* map, const MapHeader& h);
    // A map page of one socket (page 0 of a BBM block, page-buffer order)
    // each time it is handed out for programming.
    virtual void MapPagePatch(u8* page) { (void)page; }

    // The top-down walk: the BBM pair under the top blocks that are bad
    // (a good block above a bad neighbour is given up), then the
    // replacements downward from just below the pair.  fsStart: bad blocks
    // below it are not replaced (another map places them); tiEntries: a
    // replacement's map value is (b - fsStart) with odd parity in bit 31.
    // Never takes a block below the reserved area; answers false when the
    // area ran out (the socket cannot be served); *unserved is then the bad
    // block left without a replacement, or kNoBlock when the area has no
    // room for the BBM pair.
    bool TopDownWalk(u32 s, u32* map, u32 fsStart, bool tiEntries, u32* unserved);
    // The walk of socket s and the two socket checks; a socket the walk
    // cannot serve (and that the checks let through) fails with the cause.
    void WalkAndCheck(u32 s, u32* map, u32 fsStart, bool tiEntries, bool& noneLeft);
    static constexpr u32 kNoBlock = 0xFFFFFFFFu;

    // The replacement recorded for block b on socket s, 0 when none.
    u32 ReplacementOf(u32 s, u32 b) const;

    u32 m_usRBAStartNo = 0;
    u32 m_usRBABlkAmount = 0;
    u32 m_usUBAStartNo = 0;
    u32 m_dwBMPLogicalBlock = 0;
    u32 m_dwBMPBufferBytes = 0;
    u8* m_pBMPBuffer[kMaxSockets][2] = {};
    u8* m_pBlankPage = nullptr;
    u16* m_pSpecialBBmark = nullptr;
    u32 m_dwLastBlock = 0;
    u32 m_dwBMPBlock[kMaxSockets] = {};
};
