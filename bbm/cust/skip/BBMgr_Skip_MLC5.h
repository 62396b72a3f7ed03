// Scheme 0xBA "Skip bad blocks MLC5": the plain skip from block 0 for multi-level-cell
// devices; pages 4 to 9, 126 and 127 of logical block 0 are left unprogrammed
// (erased) on every socket.
#pragma once

#include "cust/skip/MlcBlankPages.h"

class BBMgr_Skip_MLC5 : public MlcBlankPagesSkip {
public:
    BBMgr_Skip_MLC5(CUST_SKIP_CTOR_PARAMS);
    ~BBMgr_Skip_MLC5() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
