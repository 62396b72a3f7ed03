/*
 * Reuses the skip scheme's translation and block counts unchanged and replaces one hook,
 * NewImageDataNotify, with an empty one. Derived multi-partition schemes hold per-socket maps that
 * they build after the bad blocks are read, so new image data must not trigger work here. The
 * registration makes the class selectable on its own as well.
 */
#include "BBMgr_Qualcomm.h"

#include "os/ose.h"

BBMgr_Qualcomm::BBMgr_Qualcomm(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                               u32 blk_bad_max, u32 page_size, u32 spare_size,
                               FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                               u32 die_data_start, u32 die_area_end, u32 die_data_end,
                               u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                 flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                 die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Qualcomm>(p, 0);
}

// The multi-partition schemes rebuild their maps themselves; nothing here.
void BBMgr_Qualcomm::NewImageDataNotify() {}

BB_SCHEME_REGISTER(0x6, "Qualcomm MSM6100 style", "BBMgr_Qualcomm.cpp", BBMgr_Qualcomm)
