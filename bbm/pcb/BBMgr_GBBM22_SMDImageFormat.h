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

#include "pcb/PcbScheme.h"

class BBMgr_GBBM22_SMDImageFormat : public PcbScheme {
public:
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
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

    // Map entries a socket may have: what the served map sectors hold.
    u32 MapCapacity() const override;

protected:
    // For the same scheme registered under another class name: the debug
    // texts of construction and destruction name that class.
    BBMgr_GBBM22_SMDImageFormat(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                u32 dev_area_size, u32 bb_mark_offset, const char* className);

    const Plan& PlanOf() const override;
    // Sector pages of 2048 main bytes and four 16-byte spare groups.
    bool LargePagesFit() const override;
    void ReadSchemeSettings() override;
    void MakePartTable() override;
    // Kinds 5 (the second unlocked header) and 6 (EPIA) past the shared ones.
    void WriteRecord(u8 kind, u32 socket, u8* page) override;
    // The 2.2 block map: up to 127 entries per 512-byte sector, every
    // sector that fits the main area beginning FE FC 01 00.
    void WriteMap(u8* dst, u32 socket, u32 lo, u32 hi) const override;

private:
    void ReadEpiaText(const char* name, u32 at);
    // Sector page of socket s from sector a of kind ka and (when kb < kKinds)
    // sector b of kind kb; a blank second half otherwise.
    u8* SectorPage(u32 s, u8 ka, u32 a, u8 kb, u32 b);

    u32 m_epia_id = 0;
    u32 m_epia_size = 0;
    u8 m_epia_text[512];
    const char* m_class_name;
};
