// Scheme 0x42 "Skip with Partition style": up to 28 partitions given in
// pages ("SMP Partition ..."); inside each, every socket skips its own bad
// blocks; blocks outside the partitions and each partition's spare tail
// leave the program range.  Hands StdNand a 64-entry bad-block mark table.
#pragma once

#include "BBMgr_Skip.h"
#include "SmpPartition.h"

class BBMgr_SkipMPF : public BBMgr_Skip {
public:
    BBMgr_SkipMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                  u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                  u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                  u32 bb_mark_offset);
    ~BBMgr_SkipMPF() override;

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

protected:
    SmpPartition m_part;
    u16* m_pSpecialBBmark;
    u32* m_dwBlockMap[4];
};
