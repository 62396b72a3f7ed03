// Scheme 0x96 "Magellan Navigation large blocks": the plain skip from
// block 0 on 8-bit devices, with the factory bad-block mark read from spare
// byte 5 alone.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_Magellan_Nav_Skip : public BadBlockMgr {
public:
    static constexpr u32 kMarkEntries = 64;

    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Magellan_Nav_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

protected:
    u16* m_pSpecialBBmark = nullptr;
};
