// Scheme 0x48 "Techsonic Mode5 style": the bad-block list page "NAND002GMODE5" in the
// first good block, the image one good block behind it.
#pragma once

#include "cust/listpage/ModeListSkip.h"

class BBMgr_MODE5 : public ModeListSkip {
public:
    using ModeListSkip::ModeListSkip;
    ~BBMgr_MODE5() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    void Initialize() override;

protected:
    const Format& Fmt() const override;
};
