// Scheme 0x6C "Monahans BBM": bad blocks of the image area are replaced from a
// reserve below block E, and the last page of block 0 carries each socket's
// relocation table, optionally with the 6-byte Monahans code per sector.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans : public NrTableScheme {
public:
    BBMgr_Monahans(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
        u32 bb_mark_offset)
        : NrTableScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                        die_data_end, dev_area_size, bb_mark_offset) {
        m_class_name = "BBMgr_Monahans";
    }
    ~BBMgr_Monahans() override { dbgprintf("BBMgr_Monahans: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans>(p, 0); }
    void Initialize() override {
        MonahansInitialize();
        if (m_update_ecc) CheckMonahansEcc6Fits();
    }

protected:
    void UpdateTableSpare(u8* page) override { PutMonahansEcc6(page); }

};

BB_SCHEME_REGISTER(0x6C, "Monahans BBM", "BBMgr_Monahans.cpp", BBMgr_Monahans)
