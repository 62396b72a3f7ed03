// Scheme 0x62 "Skip Bad Blocks for MLC": the plain skip from block 0 for multi-level-cell
// devices; pages 2 to 5, 126 and 127 of logical block 0 are left unprogrammed
// (erased) on every socket.
#pragma once

#include "cust/skip/MlcBlankPages.h"

class BBMgr_Skip_MLC : public MlcBlankPagesSkip {
public:
    BBMgr_Skip_MLC(CUST_SKIP_CTOR_PARAMS);
    ~BBMgr_Skip_MLC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
