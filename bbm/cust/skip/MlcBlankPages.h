// The skip schemes for multi-level-cell devices that leave a fixed set of
// pages of logical block 0 unprogrammed (the target keeps them erased):
// the plain skip from block 0, with the page set the only difference.
#pragma once

#include "cust/skip/CustSkip.h"

class MlcBlankPagesSkip : public BadBlockMgr {
public:
    MlcBlankPagesSkip(CUST_SKIP_CTOR_PARAMS, const char* file, const u32* blankPages, u32 numBlankPages);

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

    // Added after the framework's operations: the skip from block start on.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

private:
    const char* m_file;
    const u32* m_blankPages;
    u32 m_numBlankPages;
};
