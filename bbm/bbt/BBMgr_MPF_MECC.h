// Scheme 0xEA "MPF MECC": the i.MX35 table scheme with a four-byte Hamming
// code per 512 data bytes (MeccHamming) in place of the Reed-Solomon code:
// sector 0's data code at table-page bytes 519..522, sector 1's at
// 1047..1050.  Everything else (partitions, program range, maps, reading
// the tables back, the pre-programmed table block) is its twin's.
#pragma once

#include "bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_MPF_MECC : public BBMgr_GMPF_NFC_IMX35_BBT {
public:
    BBMgr_MPF_MECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                   u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                   u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                   u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_MPF_MECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const NfcBbtTraits& Traits();

    // The MeccHamming of page[offset] .. page[offset + 511] into ecc[0..3].
    static void ComputeECC_V1(unsigned char* page, unsigned char* ecc, int offset);
    // 2^k for k = 0..13 (0 outside).
    static int Power2(int k);

protected:
    void BuildTablePage(u32 s, u32 block, u8* buf) override;
};
