// Scheme 0xEA "MPF MECC": the i.MX35 table scheme with a four-byte Hamming
// code per 512 data bytes (MeccHamming) in place of the Reed-Solomon code:
// sector 0's data code at table-page bytes 519..522, sector 1's at
// 1047..1050.  Everything else (partitions, program range, maps, reading
// the tables back, the pre-programmed table block) is its twin's.
#pragma once

#include "bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_MPF_MECC : public TraitsScheme<BBMgr_MPF_MECC, BBMgr_GMPF_NFC_IMX35_BBT> {
public:
    using TraitsScheme::TraitsScheme;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const NfcBbtTraits& DefaultTraits();

    // The MeccHamming of page[offset] .. page[offset + 511] into ecc[0..3].
    static void ComputeECC_V1(unsigned char* page, unsigned char* ecc, int offset);
    // 2^k for k = 0..13 (0 outside).
    static int Power2(int k);

protected:
    void BuildTablePage(u32 s, u32 block, u8* buf) override;
};
