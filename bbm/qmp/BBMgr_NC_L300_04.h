// Scheme 0xB6 "NComputing L300 0.4": the QMP v2.1 design whose partition 0
// is placed block for block (a block bad on a socket has no block there)
// and whose later partitions fail a socket with a bad block 7; its "BB Mark
// position" counts bus words on 16-bit devices.
#pragma once

#include "qmp/BBMgr_QualcommMPF_21.h"

class BBMgr_NC_L300_04 : public TraitsScheme<BBMgr_NC_L300_04, BBMgr_QmpV21Base> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_NC_L300_04() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

protected:
    void CheckPartitions() override;
    bool MapPartition(u32 s, u32 n, const QmpBadList& bad) override;
    u32 MarkEntryOf16BitPosition(u32 p) const override { return p; }
};
