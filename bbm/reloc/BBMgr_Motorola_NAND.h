// Scheme 0xAE "Motorola NAND": the top M + 5 blocks of each device are a
// spare region.  Bad blocks of the image area are replaced by good blocks
// taken upward from its bottom; five table blocks taken downward from its
// top carry, per socket, the bad-block bitmap (NFI, BBT0, BBT1) and the
// replacement-index table (BBM0, BBM1), page 0 of each tagged by a marker
// in the last four spare bytes.  Every table page carries a 3-byte code per
// 512-byte sector at spare byte 40.  The scheme also gives StdNand the
// layout of the factory bad-block marks.
//
// Table bytes are laid out in the device's byte order: on a 16-bit bus the
// page buffer holds each bus word high byte first, so layout byte L sits at
// buffer byte L ^ 1; the marker and spare byte 1 go into the buffer as they
// are.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Motorola_NAND : public BadBlockMgr {
public:
    static const char* const BBM1_MARKER;  // "m1Bb"
    static const char* const BBM0_MARKER;  // "bB0m"
    static const char* const BBT1_MARKER;  // "t1Bb"
    static const char* const BBT0_MARKER;  // "bB0t"
    static const char* const NFI_MARKER;   // "fN0i"
    static constexpr u32 kMarkEntries = 64;
    static constexpr u32 kEccAt = 40;

    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Motorola_NAND() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

    virtual void MapTableGenerate();
    virtual u32 FindReplacement(u32 bad, u16 index, int socket);
    virtual void UPDATE_BBT(u32 block, u8* bitmap);
    virtual void UPDATE_BBM(u32 block, u8* table, u32 replacement);
    virtual void InsertTableMarker(u32 logical, u8* page);

    // The 3-byte code of one 512-byte sector in layout order (wordBytes 2:
    // the buffer holds bus words high byte first).
    static void ECC_Hamming_3BYTE(const u8* sector, u8* code, u8 wordBytes);

    // Read access for diagnostics.
    u32 BitmapPages() const { return m_bbt_pages; }
    u32 IndexPages() const { return m_bbm_pages; }
    u32 TableBase() const { return m_user_blocks - m_blk_bad_max - 5; }  // U - 5

private:
    u32 U() const { return m_user_blocks - m_blk_bad_max; }
    u32 G() const { return m_dev_blocks - m_blk_bad_max - 5; }
    // Buffer offset of layout byte L of a page.
    u32 At(u32 L) const { return m_dev_word_size == 2 ? (L ^ 1u) : L; }
    void PageCodes(u8* page);

    u8* m_pBlankPage = nullptr;
    u32 m_bbt_pages = 0;  // T
    u16 m_marker_len = 4;
    u32 m_top_limit = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max - 1 : 0;  // D - M - 1
    u32 m_bbm_pages = 0;  // K
    struct Buffers {
        u8* bbt;  // T pages
        u8* bbm;  // K pages
    } m_buf[kMaxSockets] = {};
    u16* m_pSpecialBBmark = nullptr;
};
