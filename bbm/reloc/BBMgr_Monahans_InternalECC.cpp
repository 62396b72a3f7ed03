// Scheme 0xE6 "Monahans with InternalECC": the Monahans relocation table on a
// device whose own ECC covers every block; the table page leaves the
// device's code bytes erased.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans_InternalECC : public NrTableScheme {
public:
    BBMgr_Monahans_InternalECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
        u32 bb_mark_offset)
        : NrTableScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                        die_data_end, dev_area_size, bb_mark_offset) {
        m_class_name = "BBMgr_Monahans_InternalECC";
    }
    ~BBMgr_Monahans_InternalECC() override { dbgprintf("BBMgr_Monahans_InternalECC: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_InternalECC>(p, 0); }
    void Initialize() override {
        MonahansInitialize();
        if (m_update_ecc) CheckInternalEccGapFits();
    }
    int QueryExpOnChipECCState(int /*block*/) override { return 15; }

protected:
    void UpdateTableSpare(u8* page) override { PutInternalEccGap(page); }

};

BB_SCHEME_REGISTER(0xE6, "Monahans with InternalECC", "BBMgr_Monahans_InternalECC.cpp", BBMgr_Monahans_InternalECC)
