// Scheme 0x42 "Skip with Partition style": up to 28 partitions given in
// pages ("SMP Partition ..."); inside each, every socket skips its own bad
// blocks; blocks outside the partitions and each partition's spare tail
// leave the program range.  Hands StdNand a 64-entry bad-block mark table.
#pragma once

#include "pskip/PartitionSkip.h"

class BBMgr_SkipMPF : public PartitionSkip {
public:
    using PartitionSkip::PartitionSkip;
    ~BBMgr_SkipMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    bool IsPartitionUsed(u32 j) const { return m_part.IsPartitionUsed(j); }
    const SmpPartition& Partitions() const { return m_part; }

protected:
    const char* File() const override;
    SmpPartition& Part() override { return m_part; }

    SmpPartition m_part{28};
    u16* m_pSpecialBBmark = nullptr;
};
