// Scheme 0x1 "Skip Bad Blocks": logical block l of a socket lands on that
// socket's l-th good block from the start block.  Base of the skip family.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    BBMgr_Skip(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
               u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
               u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    // The three-argument form with start 0, through the table: a subclass
    // that replaces the three-argument form changes both.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    // Added after the base's operations: the skip from block start on; a
    // result at or beyond the device end on a socket in the job is error 40.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);
};
