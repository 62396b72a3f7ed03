#include "cust/skip/BBMgr_Skip_MLC.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MLC";
// Pages of logical block 0 the target keeps erased.
const u32 kBlankPages[] = {2, 3, 4, 5, 126, 127};
}  // namespace

BBMgr_Skip_MLC::BBMgr_Skip_MLC(CUST_SKIP_CTOR_PARAMS) : BadBlockMgr(CUST_SKIP_CTOR_ARGS) {}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MLC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MLC>(p, 0); }

void BBMgr_Skip_MLC::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip_MLC::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Skip_MLC::NumBlocksProgGet() { return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max); }

u32 BBMgr_Skip_MLC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MLC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block != 0) return;
    for (u32 p : kBlankPages)
        if (p == page) {
            for (u32 s = 0; s < kMaxSockets; ++s) data[s] = nullptr;
            return;
        }
}

BB_SCHEME_REGISTER(0x62, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC.cpp", BBMgr_Skip_MLC)
