#include "cust/skip/BBMgr_Skip_RGB.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_RGB";
constexpr u32 kLargePageSpareWords = 64;
}  // namespace

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() {
    dbgprintf("BBMgr_Skip_RGB: dtor\n");
    if (m_pSpecialBBmark && m_flash_api_p) m_flash_api_p->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_RGB>(p, 0);
}

void BBMgr_Skip_RGB::Initialize() {
    BadBlockMgr::Initialize();
    if (m_spare_sz != kLargePageSpareWords)
        ErrorThrow(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    // The framework has read the same two settings already; here they are
    // mandatory.
    FlashProgAPI* api = Host();
    if (!api->SFValueGet(m_spec_func_needed_good_blk_start, &m_dwReqGoodStart))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Start block'");
    if (!api->SFValueGet(m_spec_func_needed_good_blk_size, &m_dwReqGoodBlocks))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Number of blocks'");
    if (m_pSpecialBBmark) return;
    u16* t = static_cast<u16*>(api->MemAlloc(2 * m_spare_sz));
    m_pSpecialBBmark = t;
    if (!t) return;
    for (u32 i = 0; i < m_spare_sz; ++i) t[i] = 0;
    if (m_dev_word_size == 1) {
        t[5] = 3;
    } else if (m_dev_word_size == 2) {
        t[0] = 1;
    } else {
        ErrorThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    t[m_spare_sz - 1] = 15;
}

void BBMgr_Skip_RGB::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip_RGB::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Skip_RGB::NumBlocksProgGet() {
    return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max);
}

u32 BBMgr_Skip_RGB::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_RGB::ReportBadBlock(u16 socketMask, u32 block) {
    CheckInitialized(__LINE__);
    bool noneLeft = false;
    const u16 keep = custskip::FailInRequiredGoodArea(Host(), "BBMgr_Skip_RGB", socketMask, block,
                                                      m_dwReqGoodStart, m_dwReqGoodBlocks, &noneLeft);
    if (keep) BadBlockMgr::ReportBadBlock(keep, block);
    return noneLeft ? 1 : 0;
}

BB_SCHEME_REGISTER(0x5E, "Skip with Required Good Blocks", "BBMgr_Skip_RGB.cpp", BBMgr_Skip_RGB)
