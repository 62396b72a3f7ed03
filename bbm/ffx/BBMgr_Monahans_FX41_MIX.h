// Scheme 0xEC "Monahans_FX41_MIX": a device whose front blocks are managed by
// the Monahans boot code and whose remaining blocks hold a FlashFX 4.1 file
// system.  The scheme owns two complete schemes, built through the registry:
//
//   logical 0 .. M - 1        the Monahans scheme (0x6C), built with this
//                             scheme's whole geometry, same block numbers;
//   logical M .. D - R - 1    the FlashFX 4.1 scheme (0xD2), built with
//                             D - R - M device and U - R - M user blocks;
//                             its block numbers are ours less M;
//   logical D - R .. D - 1    the Monahans reserve: requests stop the job.
//
// Power-up reports reach all three table sets (ours only for the framework
// checks).  Every page comes from the Monahans scheme with our block numbers
// (image pages, and its table page in block 0), except page 0 of the two
// FlashFX map blocks, which is the FlashFX scheme's map page with the first
// eight spare bytes set to FF FF 8A 0C 13 0F BB BB.  On-chip ECC is expected
// only in the FlashFX part.
//
// Settings: "MONFX41_MIX: Monahans blocks" (M, default 6) and "MON: Number
// of Reserved blocks" (R, default M - 1; the Monahans scheme requires it).
// Only 2048-byte pages.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Monahans_FX41_MIX() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    int ReportBadBlock(u16 socketMask, u32 block) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    int QueryExpOnChipECCState(int block) override;

    // Builds the registered scheme with that unique number from the record;
    // ends the job (553) when there is none or it cannot be built.
    BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int uniqueId);

    // Read access for diagnostics.
    BadBlockMgr* MonahansPart() const { return m_monahans_bbm; }
    BadBlockMgr* FlashFxPart() const { return m_fx41_bbm; }
    u32 MonahansBlocks() const { return m_monahans_blocks; }
    u32 ReservedBlocks() const { return m_reserved_blocks; }

private:
    // Our logical block of the first FlashFX map block: M + nF - 2.
    u32 FirstMapBlock();
    BB_SCHEME_PARAMS Record(u32 devBlocks, u32 userBlocks) const;

    BadBlockMgr* m_monahans_bbm = nullptr;
    BadBlockMgr* m_fx41_bbm = nullptr;
    u32 m_monahans_blocks = 0;
    u32 m_reserved_blocks = 0;
};
