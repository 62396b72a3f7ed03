#include "cust/skip/BBMgr_Block0OnlyType.h"

#include "os/ose.h"

namespace {
constexpr int kRangeProgram = 1;
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

BadBlockMgr* BBMgr_Block0OnlyType::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Block0OnlyType>(p, 0);
}

void BBMgr_Block0OnlyType::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    api->SectorSelSet(kRangeProgram, 0, true);
    // Every other block leaves the selection, the last one included: with no
    // allowance in the block count, the last logical block of a socket with
    // a bad block would translate beyond the device and stop the job.
    for (u32 b = 1; b < m_dev_blocks; ++b) api->SectorSelSet(kRangeProgram, b, false);
    api->SectorSelApply();
}

void BBMgr_Block0OnlyType::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    // The count keeps no allowance for bad blocks, so the last logical
    // blocks of a device with bad blocks have no block on it.  Only block 0
    // is programmed; a read walks every counted block, and must pass over
    // those rather than end the job.
    SkipTranslate(logical, phys, start, 0, "BBMgr_Block0Only");
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (phys[s] >= m_dev_blocks) phys[s] = 0xFFFFFFFFu;
}

u32 BBMgr_Block0OnlyType::NumBlocksProgGet() { return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, 0); }

u32 BBMgr_Block0OnlyType::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_SCHEME_REGISTER(0xD1, "Block 0 Only", "BBMgr_Block0Only.cpp", BBMgr_Block0OnlyType)
