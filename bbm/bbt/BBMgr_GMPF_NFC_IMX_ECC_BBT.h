// Scheme 0xAD "Generic MPF NFC_IMX_ECC & BBT" (also built for 0x10E
// "Generic MPF IMX27 BBT"): the QMP partitions of the i.MX35 table scheme,
// but the table page comes from the image.  The image's last block carries
// a template page (it begins with "Bbt0", 0x01, 0xFF); each socket gets a
// copy of it with a contiguous two-bit-per-block bitmap in bytes 0..S-1
// (S = main-area bus words / 4), the signature at S and the i.MX boot
// Hamming codes of the bitmap and of "Bbt" behind it.  At power-up the
// tables are read back from page 0 of the top four blocks.
#pragma once

#include "bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public TraitsScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT, BBMgr_GMPF_NFC_IMX35_BBT> {
public:
    using TraitsScheme::TraitsScheme;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const NfcBbtTraits& DefaultTraits();

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    int GetPreProgBlock(u32 index, u32* phys) override;
    int BB_TableAnalyzeResult(int i, u16** pages) override;
    bool MapBlocks() override;

    static const u8 kSignature[6];  // "Bbt0", 0x01, 0xFF
    // Bitmap bytes of the table page: S.
    u32 BitmapBytes() const { return m_page_size / 4u; }

    // Table page as read back (device byte order), bitmap of bitmapBytes
    // bytes followed by the signature.  False without the signature (or a
    // page too short for it).  Otherwise calls bad(block, ctx) for every 00
    // field of a block below devBlocks.
    static bool ParseTablePage(const u8* page, u32 pageBytes, u32 bitmapBytes, u32 mainBytes, u32 devBlocks,
                               void (*bad)(u32 block, void* ctx), void* ctx);
    // Turns a copy of the template into socket s's table page: bitmap,
    // signature, bad blocks, byte order, codes.
    void BuildFromTemplate(u32 s, u8* buf);

protected:
    void ReadOwnSettings() override;
    u32 TableBlocksSelected(u32) const override { return 0; }
    void CheckTablePartition() override;
    bool MapTablePartition(u32 s, u32 t, const QmpBadList& bad) override;
    void OwnTableBlockBad(u32 s, u32 block, int i) override;
    void PrintAfterMap() override;

private:
    void ReadDebug();
};
