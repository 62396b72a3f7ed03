#include "BBMgr_Skip.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip";
}

BBMgr_Skip::BBMgr_Skip(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                  flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                  die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip>(p, 0); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    // Only a socket still in the job can stop it: one that has failed or is
    // empty must not end the job of the others.
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Skip::NumBlocksProgGet() {
    // The last m_blk_bad_max blocks are the allowance for bad blocks.
    u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_user_blocks < usable ? m_user_blocks : usable;
}

u32 BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_SCHEME_REGISTER(0x1, "Skip Bad Blocks", "BBMgr_Skip.cpp", BBMgr_Skip)
