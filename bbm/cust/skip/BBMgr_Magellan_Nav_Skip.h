// Scheme 0x96 "Magellan Navigation large blocks": the plain skip from
// block 0 on 8-bit devices, with the factory bad-block mark read from spare
// byte 5 alone.
#pragma once

#include "cust/skip/MarkTableSkip.h"

class BBMgr_Magellan_Nav_Skip : public MarkTableSkip {
public:
    static constexpr u32 kMarkEntries = 64;

    using MarkTableSkip::MarkTableSkip;
    ~BBMgr_Magellan_Nav_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    bool HasSpecialBBmark() override { return true; }

protected:
    const char* File() const override;
};
