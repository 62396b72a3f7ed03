// Scheme 0xD9 "Qualcomm Multiple Partition style" (the OMAP form; 0x1A is
// the other scheme of that name): the QMP partition placement with the mark
// table from "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad
// Block Mark Masks" whose length follows the main area: 16 entries for 512
// bytes, 64 for 2048, 224 for 4096.
#pragma once

#include "QmpPartition.h"

class BBMgr_Skip_MPF_OMAP : public BBMgr_QmpBase {
public:
    BBMgr_Skip_MPF_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                        u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                        u32 die_area_start, u32 die_data_start, u32 die_area_end,
                        u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Skip_MPF_OMAP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // Entries of the table for a main area of mainBytes bytes and spareWords
    // spare bus words: the OMAP length of the main area, never more than the
    // spare area has words (StdNand reads one bus word per entry); main
    // areas of other sizes get one entry per spare word.
    static u32 TableEntries(u32 mainBytes, u32 spareWords);

protected:
    void BuildMarkTable() override;
};
