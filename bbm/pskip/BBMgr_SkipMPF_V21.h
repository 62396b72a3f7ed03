// Scheme 0xD7 "Skip with Partition V21 style": the partition skip of up to
// 28 "SMP Partition ..." partitions with the 64-entry mark table, where a
// special range of logical blocks ("SWP: Special Range Start Block" to
// "SWP: Special Range End Block") is laid out in pairs of neighbouring good
// blocks.
#pragma once

#include "pskip/PartitionSkip.h"

class BBMgr_SkipMPF_V21 : public PartitionSkip {
public:
    using PartitionSkip::PartitionSkip;
    ~BBMgr_SkipMPF_V21() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    bool MapBlocks() override;
    bool IsPartitionUsed(u32 j) const { return m_part.IsPartitionUsed(j); }
    const SmpPartition& Partitions() const { return m_part; }
    u32 SpecialRangeStart() const { return m_dwSpecialRangeStart; }
    u32 SpecialRangeEnd() const { return m_dwSpecialRangeEnd; }

protected:
    const char* File() const override;
    SmpPartition& Part() override { return m_part; }

private:
    // Beyond a 2048-block device: no pairing unless the job names a range.
    static constexpr u32 kDefaultRangeStart = 509;
    static constexpr u32 kDefaultRangeEnd = 3708;

    SmpPartition m_part{28};
    u16* m_pSpecialBBmark = nullptr;
    u32 m_dwSpecialRangeStart = kDefaultRangeStart;
    u32 m_dwSpecialRangeEnd = kDefaultRangeEnd;
};
