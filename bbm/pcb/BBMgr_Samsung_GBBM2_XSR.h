// Scheme 0x106 "Samsung GBBM2 XSR": the three PCB blocks, layout checks,
// replacement and headers of BBMgr_GBBM2, with the partition list of the
// "Partition N ..." settings written as a "PARTI" table (main area padded
// with 0x00) and a page plan of its own, in which 1024-word pages carry a
// 3-byte code per 512-byte sector in spare bytes 8, 9 and 11 of each group.
#pragma once

#include "pcb/BBMgr_GBBM2.h"

// Sector code: ecc[0] = !LP9..!LP2, ecc[1] = !LP17..!LP10,
// ecc[2] = !LP0 !LP1 !CP5..!CP0, of the 512 bytes with every four-byte
// group a b c d taken as c d a b.  Only width 0 is defined.
void ECC_GenM(u8* ecc, const u8* data, u8 width);

class BBMgr_Samsung_GBBM2_XSR : public BBMgr_GBBM2 {
public:
    BBMgr_Samsung_GBBM2_XSR(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                            u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                            u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                            u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Samsung_GBBM2_XSR() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

protected:
    const Plan& PlanOf() const override;
    void MakePartTable() override;
    void InitializePartInfo();
};
