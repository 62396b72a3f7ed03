// The partition skips (the page-based SMP partition model): every device
// block is in the program range, and logical blocks go through per-socket
// maps that are rebuilt from the bad-block tables once these are read.
// Each scheme holds its partition model, with the number of slots it
// supports, and lays out its partitions in Initialize.
#pragma once

#include "BBMgr_Skip.h"
#include "SmpPartition.h"

class PartitionSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    // Gives the maps back, after the scheme's destructor.
    ~PartitionSkip() override;

    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;

    // Rebuilds the maps; true when the sockets failed on the way were the
    // last ones in the job.
    virtual bool MapBlocks();

protected:
    // The scheme's file name, as its error reports give it, and its model.
    virtual const char* File() const = 0;
    virtual SmpPartition& Part() = 0;

    // The maps, once, each reporting a failed allocation at the caller's line.
    void AllocMaps(FlashProgAPI* api, u16 line);
    // MapBlocks with an optional range laid out in pairs of neighbouring
    // good blocks.
    bool MapPartitions(const SmpPartition::PairRange* pairs);

    u32* m_dwBlockMap[4]{nullptr, nullptr, nullptr, nullptr};
};
