// Scheme 0x70 "AMAX GBBM v2.2": the GBBM 2.2 record set of
// BBMgr_GBBM22_SMDImageFormat, rebuilt at every request of page 0 of
// logical block 0, so each pass over the device writes records made from
// the current bad-block tables.  Its construction and destruction traces
// (printed by the base) name this class.
#pragma once

#include "pcb/BBMgr_GBBM22_SMDImageFormat.h"

class BBMgr_GBBM22_AMAX : public BBMgr_GBBM22_SMDImageFormat {
public:
    BBMgr_GBBM22_AMAX(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                      u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                      u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                      u32 bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
};
