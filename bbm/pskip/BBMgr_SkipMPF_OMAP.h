// Scheme 0x78 "Skip with Partition style" (OMAP boot): the partition skip
// of up to 16 "SMP Partition ..." partitions, where partition 1 is a boot
// partition whose blocks all receive copies of the image's first block.
// Blocks outside the partitions keep the job's selection; no mark table.
#pragma once

#include "BBMgr_Skip.h"
#include "SmpPartition.h"

class BBMgr_SkipMPF_OMAP : public BBMgr_Skip {
public:
    BBMgr_SkipMPF_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                       u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                       u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                       u32 bb_mark_offset);
    ~BBMgr_SkipMPF_OMAP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    bool MapBlocks();
    const SmpPartition& Partitions() const { return m_part; }

private:
    SmpPartition m_part;
    u32* m_dwBlockMap[4];
    u32 m_dwPageBytes;  // main + spare bytes of a page
    u8* m_pWorkBuf;     // the host's work buffer: the image's first block
};
