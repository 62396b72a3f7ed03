// Scheme 0xFE "Skip with Check image ECC": the skip scheme from block 0,
// except that logical block 0 always lands on physical block 0, good or
// bad; a bad block 0 therefore does not fail the socket.  The erase covers
// only the blocks the translation maps.
#pragma once

#include "BBMgr_Skip.h"
#include "cust/skip/CustSkip.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_with_Check_image_ECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override { return true; }

    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override;
};
