// Scheme 0x38 "Qualcomm MSM6280 EFS style": the MSM6100 EFS layout with one
// check: a socket's bad blocks must fit the allowance and the padding; a bad
// device file-system start block is skipped like any other.
#pragma once

#include "qmp/BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
    ~BBMgr_Qualcomm6280EFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    const char* CheckSocket(u32 s, char* text) override;
};
