/*
 * Selects the V306 behaviour of the shared WCT base class through one flag and supplies the names
 * the base uses; no mapping logic is added here.
 */
#include "mtk/BBMgr_MTK_WCT_V306.h"

BBMgr_MTK_WCT_V306::BBMgr_MTK_WCT_V306(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_MtkWct(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                   dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                   bb_mark_offset) {
    // The flag is set once the base constructor is done, so code in that constructor does not see
    // it. m_trace is not touched and keeps the base's value.
    m_v306 = true;
    m_name = "BBMgr_MTK_WCT_V306";
    m_file = "BBMgr_MTK_WCT_V306.cpp";
}

// This scheme prints nothing of its own when it goes.
BBMgr_MTK_WCT_V306::~BBMgr_MTK_WCT_V306() = default;

BadBlockMgr* BBMgr_MTK_WCT_V306::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MTK_WCT_V306>(p, 0); }

BB_SCHEME_REGISTER(0xB9, "MTK WCT/SE2/CS5 Style V306", "BBMgr_MTK_WCT_V306.cpp", BBMgr_MTK_WCT_V306)
