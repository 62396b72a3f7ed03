// Scheme 0x0 "None": the image goes block for block, bad blocks or not.
#pragma once

#include "BadBlockMgr.h"

// Hands each logical block straight through as the physical block of every socket, without
// consulting a bad-block list. Program and read counts are the smaller of device and image size,
// so translation stays within the device.
class BBMgr_None : public BadBlockMgr {
public:
    BBMgr_None(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
               u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
               u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_None() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
};
