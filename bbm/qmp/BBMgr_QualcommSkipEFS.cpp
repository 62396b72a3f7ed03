#include "qmp/BBMgr_QualcommSkipEFS.h"

#include <cstdio>

#include "os/ose.h"

BBMgr_QualcommSkipEFS::BBMgr_QualcommSkipEFS(u32 dev_blocks, u32 user_blocks,
                                             u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                                             u32 spare_size, FlashProgAPI* flash_api_p,
                                             u8 dev_width, u32 die_area_start, u32 die_data_start,
                                             u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                                             u32 bb_mark_offset)
    : BBMgr_EfsBase("BBMgr_QualcommSkipEFS", dev_blocks, user_blocks, pages_per_block, blk_bad_max,
                    page_size, spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                    die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

BadBlockMgr* BBMgr_QualcommSkipEFS::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QualcommSkipEFS>(p, 0);
}

const char* BBMgr_QualcommSkipEFS::CheckSocket(u32 s, char* text) {
    const int n = int(SocketNumChange(s + 1));
    if (m_bb_listed[s] > m_blk_bad_max) {
        std::snprintf(text, 128, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(m_bb_listed[s]), n,
                      int(m_blk_bad_max));
        return text;
    }
    if (BadUpTo(s, m_dwDeviceFSStartBlock) > m_dwFSPadding) {
        std::snprintf(text, 128,
                      "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n",
                      int(m_dwFSPadding), n);
        return text;
    }
    return nullptr;
}

BB_SCHEME_REGISTER(0x2B, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS.cpp", BBMgr_QualcommSkipEFS)
