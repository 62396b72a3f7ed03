// Scheme 0xDA "HYUNDAI": the image covers the whole device block for block;
// a reserve of (device blocks / 1024) x 20 blocks below two map blocks at
// the top of the device replaces the bad blocks, taken downward from the
// block under the map blocks.  Page 0 of both map blocks carries, per
// socket, the bad-block information page: tag 81 7E, the count, and each
// bad block below the map blocks with its replacement, the first sector's
// inverted SmartMedia code in spare bytes 6-8.
#pragma once

#include "BadBlockMgr.h"

class BBMgrHYUNDAI : public BadBlockMgr {
public:
    static constexpr u16 kTag = 0x817E;
    // The spare image of the map page and where its code goes.
    static constexpr u32 kSpareImage = 64;
    static constexpr u32 kEccAt = 6;

    using BadBlockMgr::BadBlockMgr;
    ~BBMgrHYUNDAI() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Replacements and block maps of every socket from its stored bad blocks.
    void MapBlocks();
    // The bad-block information page of every socket.
    void BMPBufferGenerate();
    // The complemented SmartMedia code of data[0..511] into out[0..2].
    static void Calculate_ECC(const u8* data, u8* out);
    // Spare bytes 6-8 of a 64-byte spare image from the page's first sector.
    static void SetSpareAreaValues(const u8* page, u8* spare);

    // Read access for diagnostics.
    u32 ReserveStart() const { return m_dwRsvStart; }
    u32 ReserveBlocks() const { return m_dwRsvBlocks; }
    u32 BadCount(u32 s) const { return s < kMaxSockets ? m_stBadBlkInfo[s].dwBadBlkCnt : 0; }
    const u8* MapPage(u32 s) const { return s < kMaxSockets ? m_mapPage[s] : nullptr; }

private:
    struct BadBlkInfo {
        u16 tag;
        u16 dwBadBlkCnt;
    };
    // Physical block of map block i (0, 1).
    u32 MapBlockPhys(u32 i) const { return (m_dev_blocks == 2048 ? 2046u : 1022u) + i; }
    u8* Alloc(u32 bytes, const char* what);

    u32 m_dwRsvStart = 0;      // S
    u32 m_dwRsvBlocks = 0;     // R
    u32 m_dwUserStart = 0;     // always 0
    u32 m_dwRsvStartM1 = 0;    // S - 1
    u32 m_dwPageBytes = 0;     // one page with its spare area
    u8* m_mapPage[kMaxSockets] = {};
    BadBlkInfo m_stBadBlkInfo[kMaxSockets] = {};
    u32* m_map[kMaxSockets] = {};
    u32 m_mapBlock[2] = {0, 0};  // logical map blocks D - 2, D - 1
};
