// Scheme 0xD5 "MTK_MTD_MP": a packed image of up to 32 partitions.  In the
// image the partitions' data follow one another without padding; on the
// device each partition starts at the physical block its setting gives,
// and within a partition blocks are placed by skipping bad blocks.  Nothing
// is written beside the image.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    static constexpr u32 kPartitions = 32;
    static constexpr u32 kUnused = 0xFFFFFFFFu;

    BBMgr_MTK_MTD_MP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                     u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                     u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                     u32 bb_mark_offset);
    ~BBMgr_MTK_MTD_MP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    // Read access for diagnostics and tests.
    u32 PhysStart(u32 i) const { return i < kPartitions ? m_phys_start[i] : kUnused; }
    u32 DataStart(u32 i) const { return i < kPartitions ? m_data_start[i] : 0; }
    u32 DataBlocks(u32 i) const { return i < kPartitions ? m_data_blocks[i] : 0; }

private:
    // The first used partition whose image range holds the logical block;
    // kPartitions when none does.
    u32 PartitionOf(u32 logical) const;

    u32 m_phys_start[kPartitions];
    u32 m_data_start[kPartitions];
    u32 m_data_blocks[kPartitions];
};
