// Scheme 0x6 "Qualcomm MSM6100 style": the skip scheme, as the base of the
// multi-partition families.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    BBMgr_Qualcomm(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                   u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                   u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                   u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Qualcomm() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void NewImageDataNotify() override;
};
