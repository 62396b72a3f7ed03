// Scheme 0x92 "EMP File System for SDKR2A": the plain skip from block 0;
// blocks 0 and 1 hold the file system's boot structures and must be good,
// and the factory mark is judged on spare bytes 0, 1 and 5 together.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_EMP_SDKR2A : public BadBlockMgr {
public:
    static constexpr u32 kMarkEntries = 9;

    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_EMP_SDKR2A() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

protected:
    u16* m_pSpecialBBmark = nullptr;
};
