// Scheme 0x1A "Qualcomm Multiple Partition style": up to 16 partitions from
// the QMP partition settings, each skipped per socket on its own; blocks
// that hold no image data leave the program range; the mark table comes
// from "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block
// Mark Masks".  Base of the QMP schemes with a main-area mark and with BRCM
// ECC.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_QualcommMPF : public TraitsScheme<BBMgr_QualcommMPF, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_QualcommMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();
};
