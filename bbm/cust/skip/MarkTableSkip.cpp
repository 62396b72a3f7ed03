#include "cust/skip/MarkTableSkip.h"

MarkTableSkip::~MarkTableSkip() {
    if (m_pSpecialBBmark && m_flash_api_p) m_flash_api_p->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
}

void MarkTableSkip::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void MarkTableSkip::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), File());
}

u32 MarkTableSkip::NumBlocksProgGet() { return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max); }

u32 MarkTableSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }
