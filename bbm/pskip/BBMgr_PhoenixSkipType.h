// Scheme 0xCB "Mixed style Multiple Partition" (Phoenix): two fixed
// partitions with a compact logical numbering.  Logical blocks 0..3 are the
// boot partition's image blocks in physical blocks 0..7; logical blocks 4 on
// are the file-system partition's ("Phoenix FileSystem Partition Length"
// blocks) in physical blocks 8 to the device's end.  Each socket skips its
// own bad blocks inside each partition.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
public:
    BBMgr_PhoenixSkipType(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                          u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                          u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                          u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_PhoenixSkipType() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

    u32 PartitionMaxBB(u32 j) const { return j < 2 ? m_dwPartitionMaxBB[j] : 0; }

private:
    u32 m_dwPartitionStartBlock[2];
    u32 m_dwPartitionEndBlock[2];
    u32 m_dwPartitionLength[2];
    u32 m_dwPartitionMaxBB[2];
    u32 m_dwPartitionBadBlks[4][2];
    u32* m_dwBlockMap[4];
};
