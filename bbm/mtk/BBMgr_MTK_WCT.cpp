/*
 * Selects the older behaviour of the shared WCT base class by setting its members in the
 * constructor; the mapping itself is inherited.
 */
#include "mtk/BBMgr_MTK_WCT.h"

#include "os/ose.h"

BBMgr_MTK_WCT::BBMgr_MTK_WCT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                             u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                             u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                             u32 bb_mark_offset)
    : BBMgr_MtkWct(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                   dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                   bb_mark_offset) {
    // These assignments run after the base constructor has finished, so that constructor cannot
    // depend on them. With m_v306 false the base takes its non-V306 paths.
    m_v306 = false;
    m_trace = true;
    m_name = "BBMgr_MTK_WCT";
    m_file = "BBMgr_MTK_WCT.cpp";
    dbgprintf("BBMgr_MTK_WCT: ctor\n");
}

BBMgr_MTK_WCT::~BBMgr_MTK_WCT() { dbgprintf("BBMgr_MTK_WCT: dtor\n"); }

BadBlockMgr* BBMgr_MTK_WCT::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MTK_WCT>(p, 0); }

BB_SCHEME_REGISTER(0xB2, "MTK WCT/SE2/CS5 Style", "BBMgr_MTK_WCT.cpp", BBMgr_MTK_WCT)
