// Scheme 0x2B "Qualcomm MSM EFS Skip": the EFS layout whose padding blocks
// continue the boot/code skip up to the device's file-system start (the
// padding blocks left over get no block and leave the erase range); a bad
// device file-system start block is skipped but counts against the padding.
#pragma once

#include "qmp/BBMgr_QualcommEFS.h"

class BBMgr_QualcommSkipEFS : public TraitsScheme<BBMgr_QualcommSkipEFS, BBMgr_EfsBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_QualcommSkipEFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    // The file name errors carry: all the scheme states to its base.
    static const char* DefaultTraits() { return "BBMgr_QualcommSkipEFS"; }

protected:
    bool MapsPadding() const override { return true; }
};
