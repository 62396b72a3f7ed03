// Scheme 0x5E "Skip with Required Good Blocks": the plain skip from block 0
// on large-page devices; a bad block inside the area given by the two
// required-good-area settings fails its socket as soon as the scan reports
// it, and the block is not stored.
#pragma once

#include "cust/skip/RequiredGoodSkip.h"

class BBMgr_Skip_RGB : public RequiredGoodSkip {
public:
    using RequiredGoodSkip::RequiredGoodSkip;
    ~BBMgr_Skip_RGB() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;

protected:
    const char* File() const override;
};
