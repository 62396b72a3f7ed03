// Scheme 0xF0 "BBM ICERA 4bit ECC": the ICERA header-copy design
// (IceraHeaderCopy) with a 52-bit BCH remainder (t = 4 over GF(2^13) with
// x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1) in 8 spare bytes per
// 528-byte fragment of the header and bitmap pages.
#pragma once

#include "cust/IceraHeaderCopy.h"

class BBMgr_ICERA_4bitECC : public IceraHeaderCopy {
public:
    static constexpr u32 kParityBytes = 8;
    // The last fragment of a page ends before its own code.
    static constexpr u32 kLastFragmentBytes = 520;

    BBMgr_ICERA_4bitECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                        u32 bb_mark_offset);
    ~BBMgr_ICERA_4bitECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    // The code of one fragment: remainder bits 0-31 and 32-51 as two
    // little-endian 32-bit values (bit i = coefficient of x^(51-i); data
    // bytes in order, each least significant bit first).  At most the first
    // 8139 bits of the data count.
    static void CalculateParity(const u8* data, u32 length, u8* out);
    // Puts the codes of every fragment into a page in device byte order.
    void Calculate4bitECC(u8* page);

protected:
    u32 CodeBytes() const override { return kParityBytes; }
    void CodePage(u8* page) override { Calculate4bitECC(page); }
    bool TablePageCodeOk(int index, u32 s) override;
};
