// Scheme 0x3C "Skip with Specail Bad Block Mark": the plain skip from
// block 0, with the factory bad-block mark judged by a table built from
// "Bad Block Marker Offset" and "Bad Block Mark Masks".
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_Skip_BBMark : public BadBlockMgr {
public:
    static constexpr u32 kMarkEntries = 32;

    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_BBMark() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

    // Added after the framework's operations: the skip from block start on.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    u16* m_pSpecialBBmark = nullptr;
};
