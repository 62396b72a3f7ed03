// Scheme 0xA0 "Multi-Partition w NFC an BBT": the QMP partitions, each
// skipped per socket, and the socket's bad-block table page (BbtBitmap,
// "Bbt0", the i.MX controller's Reed-Solomon code of sector 0) as page 0 of
// every logical block from the start of the last used partition on.  The
// tables are never read back: the factory marks decide.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "QmpPartition.h"

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_Qualcomm {
public:
    BBMgr_NFC_GMPF_LinBBT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                          u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                          u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                          u32 bb_mark_offset);
    ~BBMgr_NFC_GMPF_LinBBT() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 block, u32* phys) override;
    void BlockNumTranslate(u32 l, u32* phys, u32 start) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    // Read-back compares with the image: the table pages are never read.
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool FillBadBlocksWithZeros() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    bool MapBlocks();
    bool IsPartitionUsed(u32 p) const { return m_qmp.IsPartitionUsed(p); }
    u32 BbtStartBlock() const { return m_BbtStartBlock; }

    static constexpr int kMarkEntries = 64;
    static constexpr u32 kBitmapBytes = 512;  // sector 0's data: 2048 blocks

private:
    void BuildTablePage(u32 s, u8* buf);

    QmpPartition m_qmp;
    u16* m_pSpecialBBmark = nullptr;  // heap
    u32 m_BbtStartBlock = 0;
    u8* m_pPageBuffer[kMaxSockets] = {};
};
