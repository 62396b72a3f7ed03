// Scheme 0x4D "Samsung GBBM2.2 For PIA File": the six-block form of the
// GBBM design.  Same reserved-area layout, replacement and block maps as
// BBMgr_GBBM2, but six PCB blocks (four upward from the RBA start, two
// downward from the device end), an "XSRPARTI" partition table from the
// "Partition N ..." settings, and a 4-byte sector code in the spare groups
// of large pages.
//   0, 1: first two good RBA blocks - blank
//   2: third good RBA block         - "ULOCKPCH" (naming PCB 3), UBMP
//   3: fourth good RBA block        - blank
//   4: highest good block           - "LOCKPCHD" (naming itself), table, LBMP
//   5: second-highest good block    - blank
#pragma once

#include "BadBlockMgr.h"
#include "pcb/PcbRecords.h"
#include "RbaLayout.h"

class BBMgr_GBBM2_PIA_RFS121 : public BadBlockMgr {
public:
    static constexpr u32 kPcbBlocks = 6;

    BBMgr_GBBM2_PIA_RFS121(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                           u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                           u32 die_area_start, u32 die_data_start, u32 die_area_end,
                           u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_GBBM2_PIA_RFS121() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    virtual int PCBBufferGenerate();
    virtual int CalculateReplacementBlks();

    u32 PcbBlock(u32 k, u32 socket) const { return m_pcb_block[k % kPcbBlocks][socket % kMaxSockets]; }
    u32 PartitionCount() const { return m_partition_num; }

protected:
    void InitializePartInfo();
    void SetSpareAreaValues(u8* main, u8* spare, u8 kind);
    void SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8 kind);
    static void GetECC(const u8* data, u8* ecc) { PcbSpareLayout::Ecc4(data, ecc); }

private:
    void FreeBuffers();
    RbaLayout Layout() const;

    u8 m_bus_width;
    u32 m_usRBAStartNo = 0;
    u32 m_usRBABlkAmount = 0;
    u32 m_usUBAStartNo = 0;
    u32 ImageCount = 0;
    u32 m_UnlockedAreaStartBlk = 0;
    u32 m_pcb_block[kPcbBlocks][kMaxSockets] = {};
    u32 m_buf_size = 0;
    u8* m_buf[kPcbBufferKinds][kMaxSockets] = {};
    u8* m_blank = nullptr;
    u8* m_build[kMaxSockets] = {};
    PcbPartitionList m_parts;
    u8 m_partition_num = 0;
    PcbPartEntry* m_part_table = nullptr;
    const char* m_unlocked_name;
};
