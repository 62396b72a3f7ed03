// Scheme 0xF8 "Monahans with BCH ECC": the Monahans relocation table whose
// page carries the boot ROM's t = 16 BCH code of its first 2080 bytes.
// It prints the debug texts of the model scheme.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_Monahans_with_BCH_ECC : public NrTableScheme {
public:
    using NrTableScheme::NrTableScheme;
    ~BBMgr_Monahans_with_BCH_ECC() override { dbgprintf("BBMgr_Monahans: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Monahans_with_BCH_ECC>(p, 0); }

protected:
    const char* ClassName() const override { return "BBMgr_Monahans"; }
    void CheckTableSpareFits() override { CheckBootRomBchFits(); }
    // Over the device's byte order, through a work copy on a 16-bit bus.
    void UpdateTableSpare(u8* page) override { PutBootRomBch(page, true); }
};

BB_SCHEME_REGISTER(0xF8, "Monahans with BCH ECC", "BBMgr_Monahans_with_BCH_ECC.cpp", BBMgr_Monahans_with_BCH_ECC)
