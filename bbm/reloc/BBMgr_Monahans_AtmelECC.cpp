// Scheme 0xC9 "Monahans with AtmelECC": the Monahans relocation table with two
// 256-byte SmartMedia codes per sector, of the halves with their byte pairs
// exchanged, as the Atmel controller computes them.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans_AtmelECC : public NrTableScheme {
public:
    BBMgr_Monahans_AtmelECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
        u32 bb_mark_offset)
        : NrTableScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                        die_data_end, dev_area_size, bb_mark_offset) {
        m_class_name = "BBMgr_Monahans_AtmelECC";
    }
    ~BBMgr_Monahans_AtmelECC() override { dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_AtmelECC>(p, 0); }
    void Initialize() override {
        MonahansInitialize();
        if (m_update_ecc) CheckMonahansEcc6Fits();
    }

protected:
    void AfterSpareArea() override {
        u32 v = 0;
        if (Host()->SFValueGet("ECC Byte Swap Enable", &v) && v) m_ecc_byte_swap = 1;
    }
    void UpdateTableSpare(u8* page) override { PutAtmelEcc(page); }

};

BB_SCHEME_REGISTER(0xC9, "Monahans with AtmelECC", "BBMgr_Monahans_AtmelECC.cpp", BBMgr_Monahans_AtmelECC)
