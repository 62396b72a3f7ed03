// Scheme 0x1A "Qualcomm Multiple Partition style": up to 16 partitions from
// the QMP partition settings, each skipped per socket on its own; blocks
// that hold no image data leave the program range; the mark table comes
// from "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block
// Mark Masks".  Base of the QMP schemes with a main-area mark and with BRCM
// ECC.
#pragma once

#include "QmpPartition.h"

class BBMgr_QualcommMPF : public BBMgr_QmpBase {
public:
    BBMgr_QualcommMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                      u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                      u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                      u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_QualcommMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();
};
