// Scheme 0x95 "Skip with Partition style" (no OMAP boot): the partition
// skip of up to 16 "SMP Partition ..." partitions; blocks outside the
// partitions and the spare tail of partition 1 keep the job's selection;
// no mark table.  A selected spare block that a socket's bad blocks push
// past partition 1's End is never programmed over what follows: that
// socket fails.
#pragma once

#include "BBMgr_Skip.h"
#include "SmpPartition.h"

class BBMgr_SkipMPF_No_OMAP : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_SkipMPF_No_OMAP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

    bool MapBlocks();
    const SmpPartition& Partitions() const { return m_part; }

private:
    SmpPartition m_part{16};
    u32* m_dwBlockMap[4]{nullptr, nullptr, nullptr, nullptr};
};
