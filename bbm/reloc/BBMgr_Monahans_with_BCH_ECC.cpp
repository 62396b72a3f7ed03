// Scheme 0xF8 "Monahans with BCH ECC": the Monahans relocation table whose
// page carries the boot ROM's t = 16 BCH code of its first 2080 bytes.
// It prints the debug texts of the model scheme.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans_with_BCH_ECC : public NrTableScheme {
public:
    BBMgr_Monahans_with_BCH_ECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
        u32 bb_mark_offset)
        : NrTableScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                        die_data_end, dev_area_size, bb_mark_offset) {
        m_class_name = "BBMgr_Monahans";
    }
    ~BBMgr_Monahans_with_BCH_ECC() override { dbgprintf("BBMgr_Monahans: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_with_BCH_ECC>(p, 0); }
    void Initialize() override {
        MonahansInitialize();
        if (m_update_ecc) CheckBootRomBchFits();
    }

protected:
    // Over the device's byte order, through a work copy on a 16-bit bus.
    void UpdateTableSpare(u8* page) override { PutBootRomBch(page, true); }

};

BB_SCHEME_REGISTER(0xF8, "Monahans with BCH ECC", "BBMgr_Monahans_with_BCH_ECC.cpp", BBMgr_Monahans_with_BCH_ECC)
