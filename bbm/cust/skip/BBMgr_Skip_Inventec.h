// Scheme 0x58 "Skip_Inventec": the plain skip from block 0 on large-page
// devices; a bad block among blocks 0 to 9 fails its socket as soon as the
// scan reports it, and the block is not stored.
#pragma once

#include "cust/skip/RequiredGoodSkip.h"

class BBMgr_Skip_Inventec : public RequiredGoodSkip {
public:
    using RequiredGoodSkip::RequiredGoodSkip;
    ~BBMgr_Skip_Inventec() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;

protected:
    const char* File() const override;
};
