// Scheme 0x69 "Marvell File System": the QMP partition model whose program
// range keeps the blocks after partition 16's image blocks and is never
// committed, with the fixed mark table of spare words 0 and 5 for every page
// size.
#pragma once

#include "QmpPartition.h"

class BBMgr_Marvell : public BBMgr_QmpBase {
public:
    BBMgr_Marvell(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                  u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                  u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                  u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Marvell() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    void BuildMarkTable() override;
};
