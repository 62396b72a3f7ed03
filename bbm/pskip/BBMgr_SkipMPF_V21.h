// Scheme 0xD7 "Skip with Partition V21 style": the partition skip of up to
// 28 "SMP Partition ..." partitions with the 64-entry mark table, where a
// special range of logical blocks ("SWP: Special Range Start Block" to
// "SWP: Special Range End Block") is laid out in pairs of neighbouring good
// blocks.
#pragma once

#include "BBMgr_Skip.h"
#include "SmpPartition.h"

class BBMgr_SkipMPF_V21 : public BBMgr_Skip {
public:
    BBMgr_SkipMPF_V21(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                      u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                      u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                      u32 bb_mark_offset);
    ~BBMgr_SkipMPF_V21() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    bool MapBlocks();
    bool IsPartitionUsed(u32 j) const { return m_part.IsPartitionUsed(j); }
    const SmpPartition& Partitions() const { return m_part; }
    u32 SpecialRangeStart() const { return m_dwSpecialRangeStart; }
    u32 SpecialRangeEnd() const { return m_dwSpecialRangeEnd; }

private:
    SmpPartition m_part;
    u16* m_pSpecialBBmark;
    u32* m_dwBlockMap[4];
    u32 m_dwSpecialRangeStart;
    u32 m_dwSpecialRangeEnd;
};
