// Scheme 0xCE "Datalight FlashFX Pro 3.3" (see BBMgrDatalight_v33.h).
#include "ffx/BBMgrDatalight_v33.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Datalight_v33.cpp";
// Reserve (D x 24) >> 10; the header in logical block U - 2 on the lower
// header block, naming the highest good block.
const FlashFX33Scheme::Variant kVariant{kFile, 24, 2, false};
}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : FlashFX33Scheme(kVariant, dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                      flash_api_p, dev_width, die_area_start, die_data_start, die_area_end, die_data_end,
                      dev_area_size, bb_mark_offset) {}

BBMgrDatalight_v33::~BBMgrDatalight_v33() { dbgprintf("BBMgrDatalight_v33: dtor\n"); }

BadBlockMgr* BBMgrDatalight_v33::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrDatalight_v33>(p, 0); }

BB_SCHEME_REGISTER(0xCE, "Datalight FlashFX Pro 3.3", "BBMgr_Datalight_v33.cpp", BBMgrDatalight_v33)
