// Scheme 0x33 "Voicemate2": the Voicemate2 management-block design
// (Voicemate2Mgmt) with a fixed area of seven table pairs and one triple,
// three language groups ending 330 blocks below the device end, and a skip
// area in the last 330 blocks.
#pragma once

#include "cust/Voicemate2Mgmt.h"

class BBMgr_Voicemate2 : public Voicemate2Mgmt {
public:
    BBMgr_Voicemate2(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                     u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                     u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                     u32 bb_mark_offset);
    ~BBMgr_Voicemate2() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    // Start of table pair k (0 .. 6) and of the triple (7) on socket s.
    u32 RunStart(u32 s, u32 k) const { return m_dwRunStart[s][k]; }

protected:
    void SetUpLayout() override;
    u32 MinGroupBase() const override { return 513; }
    u32 NumFixedSlots() const override { return 2; }
    const FixedSlot& FixedSlotAt(u32 k) const override;
    void StoreConstantEntries(u32 s) override;
    void FindFixedRuns(u32 s) override;
    void FixedTranslate(u32 logical, u32* phys) override;
    void PatchFixedTables() override;
};
