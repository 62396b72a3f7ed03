// Scheme 0xFC "Generic MPF NFC IMX25 BBT": the older form of the i.MX35
// table scheme.  The tables are always written; the top four blocks of the
// last used partition are reserved for them and mapped together onto that
// socket's highest good blocks; the main table and mirror are written with
// the image windows (no pre-programmed block) and their other pages stay
// erased; diagnostics go to the debug output.
#pragma once

#include "bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public TraitsScheme<BBMgr_GMPF_NFC_IMX25_BBT, BBMgr_GMPF_NFC_IMX35_BBT> {
public:
    using TraitsScheme::TraitsScheme;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const NfcBbtTraits& DefaultTraits();
    static constexpr u32 kTableBlocks = 4;

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    int GetNumBlocksPreProg() override;
    int GetPreProgBlock(u32 index, u32* phys) override;
    int BB_TableAnalyzeResult(int i, u16** pages) override;
    bool MapBlocks() override;

    // The same code as ComputeNFC_ECC_IMX35, with its debug line.
    static void ComputeNFC_ECC_IMX25(unsigned char* page, unsigned char* ecc, int offset);
    // Packs 2n parity symbols into inverted bytes at out[519] on.
    int calc_spare(int n, unsigned int* parity, unsigned char* out);

protected:
    void ReadOwnSettings() override {}
    bool HasTablePartition() const override { return true; }
    u32 TableBlocksSelected(u32) const override { return kTableBlocks; }
    void CheckTablePartition() override;
    void BuildMarkTable() override;
    bool MapTablePartition(u32 s, u32 t, const QmpBadList& bad) override;
    void BuildTablePage(u32 s, u32 block, u8* buf) override;
    void OwnTableBlockBad(u32 s, u32 block, int i) override;
    void PrintAfterMap() override {}
};
