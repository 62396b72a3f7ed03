// Scheme 0x4D "Samsung GBBM2.2 For PIA File": the six-block form of the
// GBBM design.  Same reserved-area layout, replacement and block maps as
// BBMgr_GBBM2, but six PCB blocks (four upward from the RBA start, two
// downward from the device end), an "XSRPARTI" partition table from the
// "Partition N ..." settings, and a 4-byte sector code in the spare groups
// of large pages.
//   0, 1: first two good RBA blocks - blank
//   2: third good RBA block         - "ULOCKPCH" (naming PCB 3), UBMP
//   3: fourth good RBA block        - blank
//   4: highest good block           - "LOCKPCHD" (naming itself), table, LBMP
//   5: second-highest good block    - blank
#pragma once

#include "pcb/PcbScheme.h"

class BBMgr_GBBM2_PIA_RFS121 : public PcbScheme {
public:
    BBMgr_GBBM2_PIA_RFS121(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                           u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                           u32 die_area_start, u32 die_data_start, u32 die_area_end,
                           u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_GBBM2_PIA_RFS121() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

protected:
    const Plan& PlanOf() const override;
    void SelectPcbBlocks() override;
    u32 SectorCode(const u8* sector, u8* code) const override;
    void InitializePartInfo();
};
