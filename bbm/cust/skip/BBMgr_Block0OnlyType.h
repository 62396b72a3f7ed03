// Scheme 0xD1 "Block 0 Only": the skip scheme with the program selection
// cut down to block 0; the count of logical blocks keeps no allowance for
// bad blocks.
#pragma once

#include "BBMgr_Skip.h"
#include "cust/skip/CustSkip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Block0OnlyType() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
};
