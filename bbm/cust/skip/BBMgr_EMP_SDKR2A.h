// Scheme 0x92 "EMP File System for SDKR2A": the plain skip from block 0;
// blocks 0 and 1 hold the file system's boot structures and must be good,
// and the factory mark is judged on spare bytes 0, 1 and 5 together.
#pragma once

#include "cust/skip/MarkTableSkip.h"

class BBMgr_EMP_SDKR2A : public MarkTableSkip {
public:
    static constexpr u32 kMarkEntries = 9;

    using MarkTableSkip::MarkTableSkip;
    ~BBMgr_EMP_SDKR2A() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }

protected:
    const char* File() const override;
};
