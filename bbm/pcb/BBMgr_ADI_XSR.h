// Scheme 0xAC "XSR with ADI solution": the six PCB blocks, replacement rules
// and partition table of the six-block GBBM form, on a device laid out as
//   0 .. 7                  boot area: "BootCode SizeBlock" blocks of boot
//                           code placed by skipping bad blocks, the rest
//                           padding
//   8 .. unlocked start - 1 locked area, identity, bad blocks replaced from
//                           the top of the RBA
//   unlocked .. RBA - 1     unlocked area, identity, bad blocks replaced from
//                           the bottom of the RBA
//   RBA start ..            reserved block area: PCB blocks and replacements
// PCB indexes per socket:
//   0, 1: first two good RBA blocks - blank
//   2: third good RBA block         - "ULOCKPCH" (naming PCB 3), UBMP
//   3: fourth good RBA block        - blank
//   4: highest good block           - "LOCKPCHD" (naming PCB 5), table, LBMP
//   5: second-highest good block    - blank
// The partition table has version 0x00010000 and the large-page spare
// groups carry the rotated 3-byte sector code.
#pragma once

#include "BadBlockMgr.h"
#include "pcb/PcbRecords.h"
#include "RbaLayout.h"

class BBMgr_ADI_XSR : public BadBlockMgr {
public:
    static constexpr u32 kPcbBlocks = 6;
    static constexpr u32 kBootBlocks = 8;

    BBMgr_ADI_XSR(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                  u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                  u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                  u32 bb_mark_offset);
    ~BBMgr_ADI_XSR() override;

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
    u32 ImageBlocks() const { return ImageCount; }

protected:
    void InitializePartInfo();
    void SetSpareAreaValues(u8* main, u8* spare, u8 kind);
    void SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8 kind);
    static void GetECC(const u8* data, u8* ecc) { PcbSpareLayout::EccRot3(data, ecc); }

private:
    void FreeBuffers();
    RbaLayout Layout() const;
    u8* KindBuf(u8 kind, u32 socket) const;

    u8 m_bus_width;
    u32 m_usRBAStartNo = 0;
    u32 m_usRBABlkAmount = 0;
    u32 ImageCount = 0;
    u32 m_UnlockedAreaStartBlk = 0;
    u8 m_partition_num = 0;
    u32 m_dwBootLoaderBlks = 0;
    u32 m_pcb_block[kPcbBlocks][kMaxSockets] = {};
    u32 m_buf_size = 0;
    u8* m_buf[kPcbBufferKinds][kMaxSockets] = {};
    u8* m_empty_map = nullptr;
    u8* m_build[kMaxSockets] = {};
    u8* m_blank = nullptr;
    PcbPartitionList m_parts;
    PcbPartEntry* m_part_table = nullptr;
    const char* m_unlocked_name;
    const char* m_boot_name;
};
