// Scheme 0xBE "Harman Multiple Partition style": the QMP partition placement
// with a 64-entry mark table from "Special BB Mark Valid", "Bad Block Marker
// Offset" and "Bad Block Mark Masks", whatever the page size.
#pragma once

#include "QmpPartition.h"

class BBMgr_HarmanMPF : public BBMgr_QmpBase {
public:
    BBMgr_HarmanMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                    u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                    u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                    u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_HarmanMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    static constexpr u32 kTableEntries = 64;

    // The entries of the fixed-length table on a device with spareWords
    // spare bus words: StdNand reads one bus word per entry, so a spare area
    // of fewer words ends the table at its last word.  Beyond it the table
    // holds only skip codes, so the verdict is the same.
    static u32 TableEntries(u32 fixed, u32 spareWords) { return spareWords < fixed ? spareWords : fixed; }

protected:
    void BuildMarkTable() override;
};
