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
    BBMgr_SkipMPF_No_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                          u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                          u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                          u32 dev_area_size, u32 bb_mark_offset);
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
    SmpPartition m_part;
    u32* m_dwBlockMap[4];
};
