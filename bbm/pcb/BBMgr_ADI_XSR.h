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

#include "pcb/PcbScheme.h"

class BBMgr_ADI_XSR : public PcbScheme {
public:
    static constexpr u32 kBootBlocks = 8;

    using PcbScheme::PcbScheme;
    ~BBMgr_ADI_XSR() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

protected:
    const Plan& PlanOf() const override;
    void ReadReservedArea(u32 unlocked, u32 rbaCount) override;
    void SelectPcbBlocks() override;
    // Kind 5: an empty map (the map head alone), the second half of the map
    // pages of large devices.
    void WriteRecord(u8 kind, u32 socket, u8* page) override;
    u32 SectorCode(const u8* sector, u8* code) const override;
    void InitializePartInfo();

private:
    u32 m_dwBootLoaderBlks = 0;
};
