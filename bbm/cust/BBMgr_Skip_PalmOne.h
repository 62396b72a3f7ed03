// Scheme 0x27 "Skip PalmOne": the image skips bad blocks from block 0, and
// page 15 of logical block 0 carries each device's bad-block list between
// two magic words, protected by a CRC-32.  A device with three or more bad
// blocks among blocks 0-3 is failed.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Skip_PalmOne : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_PalmOne() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    static constexpr u32 kListPage = 15;
    u32 ListCount(u32 socket) const { return socket < kMaxSockets ? m_dwListCount[socket] : 0; }

    // The check value of the list page: CRC-32 (polynomial 0x04C11DB7, most
    // significant bit first) with the register loaded from the first four
    // bytes, complemented.
    static void crc32_init();
    static u32 calc_crc(const u8* bytes, u32 length);
    static u32 EndianSwap(u32 v);
    static u16 EndianSwap(u16 v);

protected:
    void MapBlocks();
    u32 CrcOffset() const;

    u8* m_pBadBlkHi[kMaxSockets]{};
    u8* m_pBadBlkLo[kMaxSockets]{};
    u32* m_pBadBlkList[kMaxSockets]{};
    u32 m_dwHeadMagic = 0;
    u32 m_dwTailMagic = 0;
    u8* m_pListPage[kMaxSockets]{};
    u32 m_dwListCount[kMaxSockets]{};

    static u32 crctab[256];
};
