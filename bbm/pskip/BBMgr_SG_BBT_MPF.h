// Scheme 0xF4 "Skip_SG_BBT_MPF": the SG bad-block table (two copies per
// socket in the two highest good blocks, SgBbtPage) with the image placed by
// the QMP partitions ("QMP Partition %d Start/End/Length/Attribute")
// instead of one skip over the whole device.
#pragma once

#include "BBMgr_Skip.h"
#include "QmpPartition.h"

class BBMgr_SG_BBT_MPF : public BBMgr_Skip {
public:
    BBMgr_SG_BBT_MPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                     u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                     u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                     u32 bb_mark_offset);
    ~BBMgr_SG_BBT_MPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    bool IsPartitionUsed(u32 j) const { return m_qmp.IsPartitionUsed(j); }
    const QmpPartition& Partitions() const { return m_qmp; }

private:
    u32 m_dwMainBytes;
    u32 m_dwPageBytes;
    QmpPartition m_qmp;
    u32 m_dwPhys[4];
    u8* m_pWorkBuf;
    char m_msg[100];
};
