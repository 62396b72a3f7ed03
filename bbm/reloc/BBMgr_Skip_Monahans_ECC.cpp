// Scheme 0xC0 "Skip With Monahans ECC": despite its name the plain skip of
// bad blocks from block 0, operation for operation that of "Skip Bad Blocks".
// Not derived from BBMgr_Skip: its destructor would add that scheme's trace
// to this one's debug output, and its errors name this scheme's file.
#include "BadBlockMgr.h"

#include "os/ose.h"

class BBMgr_Skip_Monahans_ECC : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_Monahans_ECC() override { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_Monahans_ECC>(p, 0); }

    void BlockNumTranslate(u32 logical, u32* phys) override { BlockNumTranslate(logical, phys, 0); }
    u32 NumBlocksProgGet() override {
        const u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
        return m_user_blocks < usable ? m_user_blocks : usable;
    }
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start) {
        SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), "BBMgr_Skip_Monahans_ECC");
    }
};

BB_SCHEME_REGISTER(0xC0, "Skip With Monahans ECC", "BBMgr_Skip_Monahans_ECC.cpp", BBMgr_Skip_Monahans_ECC)
