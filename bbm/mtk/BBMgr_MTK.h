// Scheme 0x63 "MTK File Trans format": the first MTK scheme, partitions
// by MFlag, the code area skip-mapped from block 0, FMD 4 regions, spare
// layout version 1.
#pragma once

#include "mtk/MtkFileTrans.h"

class BBMgr_MTK : public BBMgr_MtkFileTrans {
public:
    BBMgr_MTK(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
              u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
              u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
              u32 bb_mark_offset);
    ~BBMgr_MTK() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
