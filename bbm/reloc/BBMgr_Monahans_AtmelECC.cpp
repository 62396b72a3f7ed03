// Scheme 0xC9 "Monahans with AtmelECC": the Monahans relocation table with two
// 256-byte SmartMedia codes per sector, of the halves with their byte pairs
// exchanged, as the Atmel controller computes them.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans_AtmelECC : public NrTableScheme {
public:
    using NrTableScheme::NrTableScheme;
    ~BBMgr_Monahans_AtmelECC() override { dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_AtmelECC>(p, 0); }

protected:
    const char* ClassName() const override { return "BBMgr_Monahans_AtmelECC"; }
    void AfterSpareArea() override {
        u32 v = 0;
        if (Host()->SFValueGet("ECC Byte Swap Enable", &v) && v) m_ecc_byte_swap = 1;
    }
    void CheckTableSpareFits() override { CheckMonahansEcc6Fits(); }
    void UpdateTableSpare(u8* page) override { PutAtmelEcc(page); }
};

BB_SCHEME_REGISTER(0xC9, "Monahans with AtmelECC", "BBMgr_Monahans_AtmelECC.cpp", BBMgr_Monahans_AtmelECC)
