#include "cust/skip/BBMgr_Skip_MLC3.h"

#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MLC3";
constexpr int kOpProgram = 3;
}  // namespace

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(CUST_SKIP_CTOR_PARAMS) : BadBlockMgr(CUST_SKIP_CTOR_ARGS), m_pBlankPage(nullptr) {
    m_pBlankPage = new (std::nothrow) u8[m_page_sz_bytes ? m_page_sz_bytes : 1];
    if (!m_pBlankPage) ErrorThrow(553, __LINE__, kFile, "Not enough memory for the blank page");
    std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() {
    dbgprintf("BBMgr_Skip_MLC3: dtor\n");
    delete[] m_pBlankPage;
    m_pBlankPage = nullptr;
}

BadBlockMgr* BBMgr_Skip_MLC3::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MLC3>(p, 0); }

void BBMgr_Skip_MLC3::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip_MLC3::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Skip_MLC3::NumBlocksProgGet() { return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max); }

u32 BBMgr_Skip_MLC3::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MLC3::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    const int* op = Host()->CurDevOpGet();
    if (!op || *op != kOpProgram || !data[0]) return;
    if (std::memcmp(data[0], m_pBlankPage, m_page_sz_bytes) != 0) return;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", int(block), int(page));
}

BB_SCHEME_REGISTER(0x8B, "Skip bad blocks MLC3", "BBMgr_Skip_MLC3.cpp", BBMgr_Skip_MLC3)
