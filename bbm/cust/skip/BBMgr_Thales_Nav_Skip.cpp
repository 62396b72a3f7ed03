#include "cust/skip/BBMgr_Thales_Nav_Skip.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Thales_Nav_Skip";
}

BBMgr_Thales_Nav_Skip::~BBMgr_Thales_Nav_Skip() { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }

BadBlockMgr* BBMgr_Thales_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Thales_Nav_Skip>(p, 0);
}

void BBMgr_Thales_Nav_Skip::BlockNumTranslate(u32 logical, u32* phys) {
    SkipTranslate(logical, phys, 0, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Thales_Nav_Skip::NumBlocksProgGet() {
    return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max);
}

u32 BBMgr_Thales_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_SCHEME_REGISTER(0x17, "Thales Navigation Skip", "BBMgr_Thales_Nav_Skip.cpp", BBMgr_Thales_Nav_Skip)
