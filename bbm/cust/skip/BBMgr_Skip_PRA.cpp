#include "cust/skip/BBMgr_Skip_PRA.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_PrivateArea";
constexpr u32 kLargePageSpareWords = 64;
}  // namespace

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_PRA>(p, 0); }

void BBMgr_Skip_PRA::Initialize() {
    BadBlockMgr::Initialize();
    if (m_spare_sz != kLargePageSpareWords)
        ErrorThrow(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    if (!Host()->SFValueGet("Blocks of Private Area", &m_dwPrivateAreaBlocks))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
    // The private area must leave the allowance for bad blocks at the top of
    // the device; a larger allowance than the device leaves no room at all.
    const u32 room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    if (room < m_dwPrivateAreaBlocks)
        ErrorThrow(553, __LINE__, kFile, "the value of 'Blocks of Private Area' is over range!");
}

void BBMgr_Skip_PRA::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip_PRA::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Skip_PRA::NumBlocksProgGet() {
    return m_user_blocks < m_dwPrivateAreaBlocks ? m_user_blocks : m_dwPrivateAreaBlocks;
}

u32 BBMgr_Skip_PRA::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_SCHEME_REGISTER(0x6B, "Skip Bad Blocks within PrivateArea", "BBMgr_Skip_PrivateArea.cpp", BBMgr_Skip_PRA)
