// Scheme 0xE9 "Monahans with InternalECC V2": as "Monahans with InternalECC",
// except that the first "OMAP ECC Block Cnt" blocks are written without the
// device's ECC (the boot ROM reads them with its own code), and the table
// page then carries the 6-byte Monahans code.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

typedef int32_t s32;

class BBMgr_Monahans_InternalECC_V2 : public NrTableScheme {
public:
    BBMgr_Monahans_InternalECC_V2(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
        u32 bb_mark_offset)
        : NrTableScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                        die_data_end, dev_area_size, bb_mark_offset) {
        m_class_name = "BBMgr_Monahans_InternalECC_V2";
    }
    ~BBMgr_Monahans_InternalECC_V2() override { dbgprintf("BBMgr_Monahans_InternalECC_V2: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_InternalECC_V2>(p, 0); }
    void Initialize() override {
        MonahansInitialize();
        if (m_update_ecc) {
            if (m_omap_ecc_blocks > 0)
                CheckMonahansEcc6Fits();
            else
                CheckInternalEccGapFits();
        }
    }
    int QueryExpOnChipECCState(int block) override { return block < m_omap_ecc_blocks ? 0 : 15; }

protected:
    void AfterBaseInitialize() override {
        u32 v = 1;
        Host()->SFValueGet("OMAP ECC Block Cnt", &v);
        m_omap_ecc_blocks = s32(v);
    }
    void UpdateTableSpare(u8* page) override {
        if (m_omap_ecc_blocks > 0)
            PutMonahansEcc6(page);
        else
            PutInternalEccGap(page);
    }

private:

    s32 m_omap_ecc_blocks = 1;
};

BB_SCHEME_REGISTER(0xE9, "Monahans with InternalECC V2", "BBMgr_Monahans_InternalECC_V2.cpp", BBMgr_Monahans_InternalECC_V2)
