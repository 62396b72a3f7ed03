// Scheme 0x8B "Skip bad blocks MLC3": the plain skip from block 0 for
// multi-level-cell devices; while programming, a page whose image data
// (main and spare) is all 0xFF is left unprogrammed, so the device keeps it
// erased.  Verify and blank check see every page unchanged.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_Skip_MLC3 : public BadBlockMgr {
public:
    BBMgr_Skip_MLC3(CUST_SKIP_CTOR_PARAMS);
    ~BBMgr_Skip_MLC3() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

    // Added after the framework's operations: the skip from block start on.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    u8* m_pBlankPage;
};
