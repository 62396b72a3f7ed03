// Scheme 0xB6 "NComputing L300 0.4": the QMP v2.1 design whose partition 0
// is placed block for block (a block bad on a socket has no block there)
// and whose later partitions fail a socket with a bad block 7; its "BB Mark
// position" counts bus words on 16-bit devices.
#pragma once

#include "qmp/BBMgr_QualcommMPF_21.h"

class BBMgr_NC_L300_04 : public BBMgr_QmpV21Base {
public:
    BBMgr_NC_L300_04(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                     u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                     u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                     u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_NC_L300_04() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    bool MapBlocks() override;

protected:
    void CheckPartitions() override;
    u32 MarkEntryOf16BitPosition(u32 p) const override { return p; }
};
