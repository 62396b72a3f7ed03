#include "BBMgr_Skip.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip";
}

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
