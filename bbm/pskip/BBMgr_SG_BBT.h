// Scheme 0xE3 "Skip_SG_BBT": the image by plain skipping, and per socket a
// two-copy bad-block table (SgBbtPage) in pages 0 and 1 of the device's two
// highest good blocks.  Devices with 2048 main-area bus words per page only.
#pragma once

#include "pskip/SgBbtSkip.h"

class BBMgr_SG_BBT : public SgBbtSkip {
public:
    BBMgr_SG_BBT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                 u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                 u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                 u32 bb_mark_offset);
    ~BBMgr_SG_BBT() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using SgBbtSkip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;

    // The 16-bit code word of `length` (256) bytes, stored big-endian at result.
    static void NAND_m_Ecc1Calculate(const u8* data, u8* result, u32 length);
    static u32 SwapDWORD(u32 value, bool swap);

protected:
    const char* File() const override;

private:
    u32* m_dwBlockMap[4]{nullptr, nullptr, nullptr, nullptr};
};
