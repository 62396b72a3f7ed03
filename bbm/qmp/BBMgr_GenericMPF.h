// Scheme 0x74 "Generic Multiple Partition": the QMP partition model whose
// program range holds exactly the image blocks of the used partitions, in
// any order, with the fixed mark table of spare words 0 and 5 for small
// pages.  Base of "X-Loader Skip" and "NFC MPF".
#pragma once

#include "QmpPartition.h"

class BBMgr_GenericMPF : public BBMgr_QmpBase {
public:
    BBMgr_GenericMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                     u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                     u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                     u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_GenericMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // Only pages of at most 512 main-area words use the scheme's table.
    bool HasSpecialBBmark() override;

protected:
    BBMgr_GenericMPF(const QmpTraits& traits, u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                     u32 blk_bad_max, u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p,
                     u8 dev_width, u32 die_area_start, u32 die_data_start, u32 die_area_end,
                     u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    void BuildMarkTable() override;
    void CheckPartitions() override;
};
