// Scheme 0x103 "Skip with mixed ECC": the QMP partition placement; from the
// start block of partition 2 on every block is expected with the device's
// own on-chip ECC, so StdNand leaves those blocks' spare areas out of its
// compares.  The settings mark table is built as for the QMP scheme but not
// handed out: StdNand applies its own mark check.
#pragma once

#include "QmpPartition.h"

class BBMgr_Skip_MixedECC : public BBMgr_QmpBase {
public:
    BBMgr_Skip_MixedECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                        u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                        u32 die_area_start, u32 die_data_start, u32 die_area_end,
                        u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Skip_MixedECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // 15 from partition 2's start block on, 0 below it or without partition 2.
    int QueryExpOnChipECCState(int block) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
};
