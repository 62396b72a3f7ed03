#include "qmp/BBMgr_SkipMPF_MLC.h"

#include <cstring>
#include <new>

#include "os/ose.h"
#include "qmp/BBMgr_HarmanMPF.h"

namespace {
const char kFile[] = "BBMgr_SkipMPF_MLC";
// The host's operation code of a program pass.
constexpr int kOpProgram = 3;
}  // namespace

const QmpTraits& BBMgr_SkipMPF_MLC::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on DUT%d \n");
    return t;
}

BBMgr_SkipMPF_MLC::BBMgr_SkipMPF_MLC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                     u32 blk_bad_max, u32 page_size, u32 spare_size,
                                     FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                     u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                     u32 dev_area_size, u32 bb_mark_offset)
    : TraitsScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                   flash_api_p, dev_width, die_area_start, die_data_start, die_area_end, die_data_end,
                   dev_area_size, bb_mark_offset) {
    // The whole page in bytes: on a 16-bit bus a page has twice as many bytes
    // as bus words, and a page is skipped only when all of them are erased.
    m_pFFPage = new (std::nothrow) unsigned char[m_page_sz_bytes ? m_page_sz_bytes : 1];
    if (!m_pFFPage) ErrorThrow(553, __LINE__, kFile, "Not Enough Available Memory for the erased page.");
    std::memset(m_pFFPage, 0xFF, m_page_sz_bytes);
}

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() {
    dbgprintf("BBMgr_SkipMPF_MLC: dtor\n");
    delete[] m_pFFPage;
    m_pFFPage = nullptr;
}

BadBlockMgr* BBMgr_SkipMPF_MLC::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SkipMPF_MLC>(p, 0);
}

void BBMgr_SkipMPF_MLC::BuildMarkTable() {
    BBMgr_HarmanMPF::BuildTable(Host(), m_pSpecialBBmark, m_spare_sz, m_page_size, m_dev_width, kFile);
}

void BBMgr_SkipMPF_MLC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                    ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    mode = DATA_MODE_SHARED;
    // Verify, blank check and the rest see the page as it is: an erased page
    // left out of the program pass still compares equal to the image.
    const int* op = Host()->CurDevOpGet();
    if (!op || *op != kOpProgram) return;
    if (std::memcmp(data[0], m_pFFPage, m_page_sz_bytes) != 0) return;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", int(block), int(page));
}

BB_SCHEME_REGISTER(0x99, "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC.cpp",
                   BBMgr_SkipMPF_MLC)
