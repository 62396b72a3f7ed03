#include "cust/skip/MlcBlankPages.h"

MlcBlankPagesSkip::MlcBlankPagesSkip(CUST_SKIP_CTOR_PARAMS, const char* file, const u32* blankPages,
                                     u32 numBlankPages)
    : BadBlockMgr(CUST_SKIP_CTOR_ARGS), m_file(file), m_blankPages(blankPages), m_numBlankPages(numBlankPages) {}

void MlcBlankPagesSkip::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void MlcBlankPagesSkip::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), m_file);
}

u32 MlcBlankPagesSkip::NumBlocksProgGet() { return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max); }

u32 MlcBlankPagesSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void MlcBlankPagesSkip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block != 0) return;
    for (u32 i = 0; i < m_numBlankPages; ++i)
        if (m_blankPages[i] == page) {
            for (u32 s = 0; s < kMaxSockets; ++s) data[s] = nullptr;
            return;
        }
}
