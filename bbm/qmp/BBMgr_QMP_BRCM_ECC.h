// Scheme 0xE7 "QMP with BRCM ECC": the QMP scheme as it is (it computes no
// code of its own).
#pragma once

#include "qmp/BBMgr_QualcommMPF.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
public:
    BBMgr_QMP_BRCM_ECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                       u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                       u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_QMP_BRCM_ECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
};
