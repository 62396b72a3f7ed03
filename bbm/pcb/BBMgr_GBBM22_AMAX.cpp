#include "pcb/BBMgr_GBBM22_AMAX.h"

namespace {
const char kFile[] = "BBMgr_GBBM22_AMAX";
}  // namespace

BBMgr_GBBM22_AMAX::BBMgr_GBBM22_AMAX(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                     u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                     u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                     u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GBBM22_SMDImageFormat(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                                  flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                                  die_data_end, dev_area_size, bb_mark_offset, kFile) {}

BadBlockMgr* BBMgr_GBBM22_AMAX::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_GBBM22_AMAX>(p, 0); }

void BBMgr_GBBM22_AMAX::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block > NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    // Every pass starts at page 0 of block 0: build the records afresh from
    // the tables as they stand (the answer about remaining sockets is not
    // wanted here; failed sockets are out of the job already).
    if (block == 0 && page == 0) PCBBufferGenerate();
    BBMgr_GBBM22_SMDImageFormat::PageDataGet(block, page, mode, data, ipi);
}

BB_SCHEME_REGISTER(0x70, "AMAX GBBM v2.2", "BBMgr_GBBM22_AMAX.cpp", BBMgr_GBBM22_AMAX)
