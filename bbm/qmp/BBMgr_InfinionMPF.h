// Scheme 0x88 "Infinion Multiple Partitions style": the QMP partition
// placement with the partition settings "IMP Partition %d Start", "IMP
// Partition %d End" and "IMP Partition %d Length", and a fixed mark table
// for large pages: spare word 0 and the two words the device keeps its
// second mark in (52 and 53 on 8-bit devices, 26 and 27 on 16-bit ones).
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_InfinionMPF : public TraitsScheme<BBMgr_InfinionMPF, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_InfinionMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // Table storage: room for the 8-bit form's 55 entries.
    static constexpr u32 kTableBytes = 110;
    static constexpr u32 kEntries8 = 55;
    static constexpr u32 kEntries16 = 29;

    // Small pages (at most 512 main-area words) keep StdNand's own check.
    bool HasSpecialBBmark() override;

protected:
    void BuildMarkTable() override;
};
