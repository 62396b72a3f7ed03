// Scheme 0xFB "Skip BCH24-EC": the skip scheme from block 0 under its own
// name and number; the image's pages carry their codes already.
#pragma once

#include "BBMgr_Skip.h"
#include "cust/skip/CustSkip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_BCH24EC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
