// Scheme 0x78 "Skip with Partition style" (OMAP boot): the partition skip
// of up to 16 "SMP Partition ..." partitions, where partition 1 is a boot
// partition whose blocks all receive copies of the image's first block.
// Blocks outside the partitions keep the job's selection; no mark table.
#pragma once

#include "pskip/PartitionSkip.h"

class BBMgr_SkipMPF_OMAP : public PartitionSkip {
public:
    using PartitionSkip::PartitionSkip;
    ~BBMgr_SkipMPF_OMAP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

    const SmpPartition& Partitions() const { return m_part; }

protected:
    const char* File() const override;
    SmpPartition& Part() override { return m_part; }

private:
    SmpPartition m_part{16};
    u32 m_dwPageBytes = m_page_size * m_dev_word_size + m_spare_sz * m_dev_word_size;  // main + spare bytes of a page
    u8* m_pWorkBuf = nullptr;     // the host's work buffer: the image's first block
};
