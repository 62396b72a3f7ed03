// Scheme 0x62 "Skip Bad Blocks for MLC": the plain skip from block 0 for multi-level-cell
// devices; pages 2 to 5, 126 and 127 of logical block 0 are left unprogrammed
// (erased) on every socket.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_Skip_MLC : public BadBlockMgr {
public:
    BBMgr_Skip_MLC(CUST_SKIP_CTOR_PARAMS);
    ~BBMgr_Skip_MLC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

    // Added after the framework's operations: the skip from block start on.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);
};
