// Scheme 0xD6 "MTK_MTD_MP" (HIFFS relocation map; the MTK MTD scheme 0xD5
// shares the display name): a reserved area of m + 2 blocks at the top of
// each device (m = m_blk_bad_max, at most 120), from block
// base = D - m - 2.  Every bad block below base is replaced by a good block
// of the area from the top down; the two lowest good blocks of the area are
// the map blocks, which receive the 512-byte map page in page 0 as the
// image's logical blocks a - 2 (copy 2) and a - 1 (copy 1), a = N - m,
// N = min(D, U).
//
// Map page (little-endian): 0 signature 0E C7 B3 5D; 4 copy flag (1 in copy
// 2, 0 in copy 1); 5..11 zero; 12 + 4k entry of block base + k (k < 120):
// FF FF FF 00 free, FC FF FF 00 map block, F9 FF FF 00 bad, b0 b1 b2 00 the
// replacement of bad block b, FF FF FF FF beyond the area; 492..507 zero;
// 508 the 32-bit sum of the words at 0..507.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_TD_HIFFS : public BadBlockMgr {
public:
    static constexpr u32 kMaxBad = 120;
    static constexpr u32 kMapBytes = 512;
    static constexpr u32 kEntries = 120;

    BBMgr_TD_HIFFS(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                   u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                   u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_TD_HIFFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Read access for diagnostics.
    u32 MapBlock1(u32 s) const { return s < kMaxSockets ? m_Map_PhyBlk_1[s] : 0; }
    u32 MapBlock2(u32 s) const { return s < kMaxSockets ? m_Map_PhyBlk_2[s] : 0; }
    u32 MapLogical1() const { return m_dwMapLogBlock1; }
    u32 MapLogical2() const { return m_dwMapLogBlock2; }
    u32 MapBase() const { return m_dwMapBaseBlock; }
    const u8* MapPage1(u32 s) const { return s < kMaxSockets ? m_pMapPage1[s] : nullptr; }
    const u8* MapPage2(u32 s) const { return s < kMaxSockets ? m_pMapPage2[s] : nullptr; }

private:
    // Builds both map copies of socket s; false when a bad block found no
    // room in the area.
    bool BuildMap(u32 s, u32* badAt);

    u32 m_dwMapLogBlock1 = 0;
    u32 m_dwMapLogBlock2 = 0;
    u32 m_dwMapBaseBlock = 0;
    u32 m_Map_PhyBlk_1[kMaxSockets] = {};
    u32 m_Map_PhyBlk_2[kMaxSockets] = {};
    u8* m_pMapPage1[kMaxSockets] = {};
    u8* m_pMapPage2[kMaxSockets] = {};
};
