// Scheme 0xF7 "Skip BBT": the image skips bad blocks from block 0, but
// logical block 0 carries, per device, the map of the physical block of
// every logical block (16-bit entries, high byte first) and then blank
// pages.  "Special partition end block" ends the programmed range early.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    BBMgr_Skip_BBT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                   u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start, u32 die_data_start,
                   u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Skip_BBT() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    u16 SpecialPartEnd() const { return m_wSpecialPartEnd; }
    u32 MapEntries() const { return m_dwMapEntries; }

protected:
    u16 m_wSpecialPartEnd;
    u8* m_pBlkMap[kMaxSockets];  // n + 1 entries of two bytes, high byte first
    u8* m_pMapPage[kMaxSockets];
    u32 m_dwMapEntries;
};
