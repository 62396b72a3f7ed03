// Scheme 0x81 "NFC MPF": the generic multi-partition scheme with a 64-entry
// mark table of its own (spare bytes 0 and 53 on 8-bit devices, words 0 and
// 5 on 16-bit devices), offered for every page size, and bad blocks filled
// with zeros before the image.
#pragma once

#include "qmp/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    BBMgr_NFC_ECC_Multiple_Parition(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                    u32 blk_bad_max, u32 page_size, u32 spare_size,
                                    FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                    u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                    u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_NFC_ECC_Multiple_Parition() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static constexpr u32 kEntries = 64;

    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    bool FillBadBlocksWithZeros() override;

private:
    u16* m_pNfcBBmark = nullptr;  // heap, kEntries entries
};
