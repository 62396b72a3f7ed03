// Scheme 0x95 "Skip with Partition style" (no OMAP boot): the partition
// skip of up to 16 "SMP Partition ..." partitions; blocks outside the
// partitions and the spare tail of partition 1 keep the job's selection;
// no mark table.  A selected spare block that a socket's bad blocks push
// past partition 1's End is never programmed over what follows: that
// socket fails.
#pragma once

#include "pskip/PartitionSkip.h"

class BBMgr_SkipMPF_No_OMAP : public PartitionSkip {
public:
    using PartitionSkip::PartitionSkip;
    ~BBMgr_SkipMPF_No_OMAP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;

    const SmpPartition& Partitions() const { return m_part; }

protected:
    const char* File() const override;
    SmpPartition& Part() override { return m_part; }

private:
    SmpPartition m_part{16};
};
