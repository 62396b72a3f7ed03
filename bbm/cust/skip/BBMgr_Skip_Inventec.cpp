#include "cust/skip/BBMgr_Skip_Inventec.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_Inventec";
constexpr u32 kLargePageSpareWords = 64;
constexpr u32 kReqGoodBlocks = 10;
}  // namespace

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() {
    dbgprintf("BBMgr_Skip_Inventec: dtor\n");
    if (m_pSpecialBBmark && m_flash_api_p) m_flash_api_p->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

BadBlockMgr* BBMgr_Skip_Inventec::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_Inventec>(p, 0);
}

void BBMgr_Skip_Inventec::Initialize() {
    BadBlockMgr::Initialize();
    if (m_spare_sz != kLargePageSpareWords)
        ErrorThrow(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    m_dwReqGoodStart = 0;
    m_dwReqGoodBlocks = kReqGoodBlocks;
    if (m_pSpecialBBmark) return;
    u16* t = static_cast<u16*>(Host()->MemAlloc(2 * m_spare_sz));
    m_pSpecialBBmark = t;
    if (!t) return;
    for (u32 i = 0; i < m_spare_sz; ++i) t[i] = 0;
    if (m_dev_word_size == 1) {
        t[5] = t[21] = t[37] = t[53] = 4;
    } else if (m_dev_word_size == 2) {
        t[0] = 1;
    } else {
        ErrorThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    t[m_spare_sz - 1] = 15;
}

void BBMgr_Skip_Inventec::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip_Inventec::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Skip_Inventec::NumBlocksProgGet() {
    return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max);
}

u32 BBMgr_Skip_Inventec::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_Inventec::ReportBadBlock(u16 socketMask, u32 block) {
    CheckInitialized(__LINE__);
    bool noneLeft = false;
    const u16 keep = custskip::FailInRequiredGoodArea(Host(), "BBMgr_Skip_Inventec", socketMask, block,
                                                      m_dwReqGoodStart, m_dwReqGoodBlocks, &noneLeft);
    if (keep) BadBlockMgr::ReportBadBlock(keep, block);
    return noneLeft ? 1 : 0;
}

BB_SCHEME_REGISTER(0x58, "Skip_Inventec", "BBMgr_Skip_Inventec.cpp", BBMgr_Skip_Inventec)
