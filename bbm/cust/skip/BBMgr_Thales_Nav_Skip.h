// Scheme 0x17 "Thales Navigation Skip": the plain skip from block 0 with its
// own copy of the translation; every page is the image's own.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_Thales_Nav_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Thales_Nav_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
};
