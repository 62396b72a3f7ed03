// Scheme 0xE6 "Monahans with InternalECC": the Monahans relocation table on a
// device whose own ECC covers every block; the table page leaves the
// device's code bytes erased.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans_InternalECC : public NrTableScheme {
public:
    using NrTableScheme::NrTableScheme;
    ~BBMgr_Monahans_InternalECC() override { dbgprintf("BBMgr_Monahans_InternalECC: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_InternalECC>(p, 0); }
    int QueryExpOnChipECCState(int /*block*/) override { return 15; }

protected:
    const char* ClassName() const override { return "BBMgr_Monahans_InternalECC"; }
    void CheckTableSpareFits() override { CheckInternalEccGapFits(); }
    void UpdateTableSpare(u8* page) override { PutInternalEccGap(page); }
};

BB_SCHEME_REGISTER(0xE6, "Monahans with InternalECC", "BBMgr_Monahans_InternalECC.cpp", BBMgr_Monahans_InternalECC)
