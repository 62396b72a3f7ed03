// Scheme 0xB2 "MTK WCT/SE2/CS5 Style": the first version of the WCT design.
// A U-Image can only be the last code partition and is left out of the
// FOTA list and space records; the ex-header is built once per socket after
// the maps and both ex-header blocks carry that whole copy; FMD 5 places no
// partition rotated.
#pragma once

#include "mtk/MtkWct.h"

class BBMgr_MTK_WCT : public BBMgr_MtkWct {
public:
    BBMgr_MTK_WCT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                  u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                  u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_MTK_WCT() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
