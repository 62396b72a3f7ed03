// Scheme 0xB9 "MTK WCT/SE2/CS5 Style V306": the fullest member of the WCT
// design -- a U-Image may stand before a last B-Image, FMD 5 partitions
// with attribute 0x40 have their first block placed behind the others, and
// each ex-header block keeps its own bytes around the rewritten entries.
#pragma once

#include "mtk/MtkWct.h"

class BBMgr_MTK_WCT_V306 : public BBMgr_MtkWct {
public:
    BBMgr_MTK_WCT_V306(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                       u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                       u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                       u32 bb_mark_offset);
    ~BBMgr_MTK_WCT_V306() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
