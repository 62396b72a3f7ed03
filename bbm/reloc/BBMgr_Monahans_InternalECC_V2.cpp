// Scheme 0xE9 "Monahans with InternalECC V2": as "Monahans with InternalECC",
// except that the first "OMAP ECC Block Cnt" blocks are written without the
// device's ECC (the boot ROM reads them with its own code), and the table
// page then carries the 6-byte Monahans code.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

typedef int32_t s32;

class BBMgr_Monahans_InternalECC_V2 : public NrTableScheme {
public:
    using NrTableScheme::NrTableScheme;
    ~BBMgr_Monahans_InternalECC_V2() override { dbgprintf("BBMgr_Monahans_InternalECC_V2: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_InternalECC_V2>(p, 0); }
    int QueryExpOnChipECCState(int block) override { return block < m_omap_ecc_blocks ? 0 : 15; }

protected:
    const char* ClassName() const override { return "BBMgr_Monahans_InternalECC_V2"; }
    void AfterBaseInitialize() override {
        u32 v = 1;
        Host()->SFValueGet("OMAP ECC Block Cnt", &v);
        m_omap_ecc_blocks = s32(v);
    }
    void CheckTableSpareFits() override {
        if (m_omap_ecc_blocks > 0)
            CheckMonahansEcc6Fits();
        else
            CheckInternalEccGapFits();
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
