#include "cust/skip/RequiredGoodSkip.h"

#include "os/ose.h"

namespace {
constexpr u32 kLargePageSpareWords = 64;
}  // namespace

void RequiredGoodSkip::InitLargePage() {
    BadBlockMgr::Initialize();
    if (m_spare_sz != kLargePageSpareWords)
        ErrorThrow(553, __LINE__, File(), "Only Large page devices supportted by this BBM now");
}

void RequiredGoodSkip::BuildMarkTable(std::initializer_list<u32> x8Words, u16 x8Mark) {
    if (m_pSpecialBBmark) return;
    u16* t = static_cast<u16*>(Host()->MemAlloc(2 * m_spare_sz));
    m_pSpecialBBmark = t;
    if (!t) return;
    for (u32 i = 0; i < m_spare_sz; ++i) t[i] = 0;
    if (m_dev_word_size == 1) {
        for (u32 w : x8Words) t[w] = x8Mark;
    } else if (m_dev_word_size == 2) {
        t[0] = 1;
    } else {
        ErrorThrow(553, __LINE__, File(), "device data width specified niether 16 nor 8!?");
    }
    t[m_spare_sz - 1] = 15;
}

int RequiredGoodSkip::ReportBadBlock(u16 socketMask, u32 block) {
    CheckInitialized(__LINE__);
    bool noneLeft = false;
    const u16 keep = custskip::FailInRequiredGoodArea(Host(), File(), socketMask, block, m_dwReqGoodStart,
                                                      m_dwReqGoodBlocks, &noneLeft);
    if (keep) BadBlockMgr::ReportBadBlock(keep, block);
    return noneLeft ? 1 : 0;
}
