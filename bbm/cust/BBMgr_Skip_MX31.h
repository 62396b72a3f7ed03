// Scheme 0x86 "Skip_MX31": the i.MX31 boot-parameter skip scheme on
// 2048-byte pages.  The structure spans the first eight pages of each of
// the four top blocks, in the controller's 528-byte sector layout, each
// sector with its boot Hamming code.
#pragma once

#include "cust/ImxDpsSkip.h"

class BBMgr_Skip_MX31 : public ImxDpsSkip {
public:
    BBMgr_Skip_MX31(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                    u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                    u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                    u32 bb_mark_offset);
    ~BBMgr_Skip_MX31() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    void CheckGeometry() override {}
    void SelectBlocks() override;
    [[noreturn]] void WrongSignature() override;
    void PatchArea(u8*) override {}
    void CodeArea(u8* area) override;
};
