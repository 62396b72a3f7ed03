// Scheme 0x41 "Voicemate2": the Voicemate2 management-block design
// (Voicemate2Mgmt) with a fixed area of one single block, seven table
// pairs and two quads, and four or five language groups ("Voicemate2 -
// language cnt") ending at the device end.
#pragma once

#include "cust/Voicemate2Mgmt.h"

class BBMgr_Voicemate2_1 : public Voicemate2Mgmt {
public:
    static const char* const kLanguageCnt;  // "Voicemate2 - language cnt"

    BBMgr_Voicemate2_1(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                       u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                       u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                       u32 bb_mark_offset);
    ~BBMgr_Voicemate2_1() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    // Single block (0), start of table pair k (1 .. 7), quads (8, 9).
    u32 RunStart(u32 s, u32 k) const { return m_dwRunStart[s][k]; }
    u32 LanguageCount() const { return m_dwLanguageCnt; }

protected:
    void SetUpLayout() override;
    u32 MinGroupBase() const override { return 449; }
    u32 NumFixedSlots() const override { return 4; }
    const FixedSlot& FixedSlotAt(u32 k) const override;
    void StoreConstantEntries(u32 s) override;
    void FindFixedRuns(u32 s) override;
    void FixedTranslate(u32 logical, u32* phys) override;
    void PatchFixedTables() override;

private:
    u32 m_dwLanguageCnt;
};
