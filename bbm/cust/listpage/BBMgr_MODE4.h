// Scheme 0x35 "Techsonic Mode4 style": the bad-block list page "NAND128MMODE4" in the
// first good block, the image one good block behind it.
#pragma once

#include "cust/listpage/ModeListSkip.h"

class BBMgr_MODE4 : public ModeListSkip {
public:
    using ModeListSkip::ModeListSkip;
    ~BBMgr_MODE4() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    const Format& Fmt() const override;
};
