// Scheme 0x2B "Qualcomm MSM EFS Skip": the EFS layout whose padding blocks
// continue the boot/code skip up to the device's file-system start (the
// padding blocks left over get no block and leave the erase range); a bad
// device file-system start block is skipped but counts against the padding.
#pragma once

#include "qmp/BBMgr_QualcommEFS.h"

class BBMgr_QualcommSkipEFS : public BBMgr_EfsBase {
public:
    BBMgr_QualcommSkipEFS(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                          u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                          u32 die_area_start, u32 die_data_start, u32 die_area_end,
                          u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_QualcommSkipEFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    const char* CheckSocket(u32 s, char* text) override;
    bool MapsPadding() const override { return true; }
};
