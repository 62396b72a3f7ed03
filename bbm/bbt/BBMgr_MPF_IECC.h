// Scheme 0x101 "MPF IECC": the i.MX35 table scheme's partitions, checks,
// maps and mark table without any table of its own: every used partition
// is an ordinary one and the image's pages go to the devices unchanged.
// Blocks from "Internal ECC Starting Block #" on are expected with the
// device's on-chip ECC on.
#pragma once

#include "bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_MPF_IECC : public TraitsScheme<BBMgr_MPF_IECC, BBMgr_GMPF_NFC_IMX35_BBT> {
public:
    using TraitsScheme::TraitsScheme;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const NfcBbtTraits& DefaultTraits();

    // The image page, unchanged.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    int GetNumBlocksPreProg() override;
    int GetPreProgBlock(u32 index, u32* phys) override;
    // Table style is answered, but no table page is read or handed back.
    int BB_InitialHandleBBMark() override;
    int BB_TableAnalyzeResult(int i, u16** pages) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(u8* info) override;
    // 15 from "Internal ECC Starting Block #" on, else 0.
    int QueryExpOnChipECCState(int block) override;

    u32 IntEccStartBlock() const { return m_dwIntEccStartBlock; }

protected:
    void ReadOwnSettings() override;
    bool HasTablePartition() const override { return false; }

private:
    u32 m_dwIntEccStartBlock = 0;
};
