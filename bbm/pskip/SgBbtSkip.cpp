#include "pskip/SgBbtSkip.h"

#include "pskip/SgBbtPage.h"

namespace {
constexpr u32 kPageWords = 2048;
constexpr u32 kMarkColumn = 48;
}  // namespace

void SgBbtSkip::CheckPageSize(const char* file) {
    if (m_page_size != kPageWords) ErrorThrow(553, __LINE__, file, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = kMarkColumn;
}

void SgBbtSkip::CheckTableRoom() {
    if (m_dev_blocks < 3 || u64(m_dev_blocks) > u64(m_dwMainBytes) * 4 || m_spare_sz_bytes < 16)
        ErrorThrow(553, __LINE__, File(), "Not supported NAND GEOMETRY ");
}

void SgBbtSkip::TakeTableBlocks(FlashProgAPI* api) {
    api->SectorSelSet(1, m_dev_blocks - 1, true);
    api->SectorSelSet(1, m_dev_blocks - 2, true);
    api->SectorSelApply();
    void* buf = nullptr;
    const u32 size = api->WorkBufGet(&buf);
    if (!buf || u64(size) < u64(sgbbt::kWorkPages) * m_dwPageBytes)
        ErrorThrow(545, __LINE__, File(), "Work Space not large enough, check Database !!!");
    m_pWorkBuf = static_cast<u8*>(buf);
}

void SgBbtSkip::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_pWorkBuf) return;
    for (u32 s = 0; s < kMaxSockets; ++s)
        sgbbt::Reset(m_pWorkBuf + size_t(sgbbt::kPagesPerSocket) * s * m_dwPageBytes, m_dwPageBytes);
}

u32 SgBbtSkip::NumBlocksProgGet() { return m_dev_blocks; }
u32 SgBbtSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void SgBbtSkip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    const bool table = m_pWorkBuf && page < 2 && (block == m_dev_blocks - 1 || block == m_dev_blocks - 2);
    if (!table) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (!data) ErrorThrow(32, __LINE__, File(), "assert failed: data != NULL");
    const u32 copy = block == m_dev_blocks - 1 ? 0 : 1;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = sgbbt::PageOf(m_pWorkBuf, m_dwPageBytes, s, copy, page);
}
