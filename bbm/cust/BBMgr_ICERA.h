// Scheme 0x98 "BBM ICERA": the ICERA header-copy design (IceraHeaderCopy)
// with one 16-bit code word per 528-byte fragment of the header and bitmap
// pages.
#pragma once

#include "cust/IceraHeaderCopy.h"

class BBMgr_ICERA : public IceraHeaderCopy {
public:
    BBMgr_ICERA(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start, u32 die_data_start,
                u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_ICERA() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    // The fragment word: the row parity of the bytes with an odd number of
    // one bits (their indexes XORed) times 16, plus four column bits of the
    // XOR of all bytes.  length: a multiple of 4 (528 here).
    static u16 mphalnand_ECCCalculate(const u8* bytes, u32 length);

protected:
    u32 CodeBytes() const override { return 2; }
    void CodePage(u8* page) override;
    bool TablePageCodeOk(int index, u32 s) override;
};
