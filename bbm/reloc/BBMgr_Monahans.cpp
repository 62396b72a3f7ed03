// Scheme 0x6C "Monahans BBM": bad blocks of the image area are replaced from a
// reserve below block E, and the last page of block 0 carries each socket's
// relocation table, optionally with the 6-byte Monahans code per sector.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans : public NrTableScheme {
public:
    using NrTableScheme::NrTableScheme;
    ~BBMgr_Monahans() override { dbgprintf("BBMgr_Monahans: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans>(p, 0); }

protected:
    const char* ClassName() const override { return "BBMgr_Monahans"; }
    void CheckTableSpareFits() override { CheckMonahansEcc6Fits(); }
    void UpdateTableSpare(u8* page) override { PutMonahansEcc6(page); }
};

BB_SCHEME_REGISTER(0x6C, "Monahans BBM", "BBMgr_Monahans.cpp", BBMgr_Monahans)
