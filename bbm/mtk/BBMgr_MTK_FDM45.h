// Scheme 0x9D "MTK NAND FDM 4.5": the file-transfer design with a block
// reserve per partition, the spare layout chosen by "Version" and, with
// "Feature set" bit 0 clear, the FOTA super-block pages.
#pragma once

#include "mtk/MtkFileTrans.h"

class BBMgr_MTK_FDM45 : public BBMgr_MtkFileTrans {
public:
    BBMgr_MTK_FDM45(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
              u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
              u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
              u32 bb_mark_offset);
    ~BBMgr_MTK_FDM45() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
