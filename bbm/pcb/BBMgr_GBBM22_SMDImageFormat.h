// Scheme 0x5F "GBBM v2.2 for SMD Image Format": the GBBM 2.2 record set.
//
// Same reserved-area layout, replacement and six PCB blocks as the six-block
// GBBM form; the 2.2 records, built per socket at every power-up:
//   kind 0  "ULOCKPCH" naming PCB 3      kind 4  LBMP, four 512-byte sectors
//   kind 1  "XSRPARTI" table             kind 5  "ULOCKPCH" naming PCB 2
//   kind 2  "LOCKPCHD" naming PCB 5      kind 6  EPIA record
//   kind 3  UBMP, four 512-byte sectors
// Pages of 2048 main bytes are served as sector pages: two 512-byte
// sources, each written twice, one spare group per sector with the
// complemented SmEcc512 code of that sector.
#pragma once

#include "BadBlockMgr.h"
#include "pcb/PcbRecords.h"
#include "RbaLayout.h"

class BBMgr_GBBM22_SMDImageFormat : public BadBlockMgr {
public:
    static constexpr u32 kPcbBlocks = 6;
    static constexpr u32 kKinds = 7;
    static constexpr u8 kEpiaKind = 6;
    static constexpr u32 kEpiaFieldBytes = 252;
    static constexpr u32 kMapSectors = 4;

    BBMgr_GBBM22_SMDImageFormat(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_GBBM22_SMDImageFormat() override;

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
    u32 ImageBlocks() const { return ImageCount; }
    // Map entries a socket may have: what the served map sectors hold.
    u32 MapCapacity() const;

protected:
    // For the same scheme registered under another class name: the debug
    // texts of construction and destruction name that class.
    BBMgr_GBBM22_SMDImageFormat(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                u32 dev_area_size, u32 bb_mark_offset, const char* className);

    void SetSpareAreaValues(u8* main, u8* spare, u8 kind);
    void SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8 kind);
    // The 2.2 block map: up to 127 entries per 512-byte sector, every
    // sector that fits the main area beginning FE FC 01 00.
    void WriteMap(u8* dst, u32 socket, u32 lo, u32 hi) const;
    u8* KindBuf(u8 kind, u32 socket) const { return m_kind[kind % kKinds][socket % kMaxSockets]; }

private:
    void FreeBuffers();
    RbaLayout Layout() const;
    void ReadEpiaText(const char* name, u32 at);
    // Sector page of socket s from sector a of kind ka and (when kb < kKinds)
    // sector b of kind kb; a blank second half otherwise.
    u8* SectorPage(u32 s, u8 ka, u32 a, u8 kb, u32 b);

    u8 m_bus_width;
    u32 m_usRBAStartNo = 0;
    u32 m_usRBABlkAmount = 0;
    u32 m_usUBAStartNo = 0;
    u32 ImageCount = 0;
    u32 m_UnlockedAreaStartBlk = 0;
    u32 m_pcb_block[kPcbBlocks][kMaxSockets] = {};
    u32 m_epia_id = 0;
    u32 m_epia_size = 0;
    u8 m_epia_text[512];
    u32 m_page_bytes = 0;
    u8* m_kind[kKinds][kMaxSockets] = {};  // carved from the host work buffer
    u8* m_blank = nullptr;
    u8* m_build[kMaxSockets] = {};
    PcbPartitionList m_parts;
    u32 m_part_count = 0;
    PcbPartEntry* m_part_table = nullptr;
    const char* m_unlocked_name;
    u32 m_unlocked_value = 13;
    const char* m_class_name;
};
