#include "pskip/BBMgr_SG_BBT.h"

#include "os/ose.h"
#include "PskipCommon.h"
#include "pskip/SgBbtPage.h"

namespace {
const char kFile[] = "BBMgr_Skip_SG_BBT";
// The controller reads the factory mark of these devices at this spare column.
constexpr u32 kMarkColumn = 48;
}  // namespace

BBMgr_SG_BBT::BBMgr_SG_BBT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                           u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                           u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                           u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_dwMainBytes(m_mainarea_sz_bytes),
      m_dwPageBytes(m_page_sz_bytes),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_dwPhys{0, 0, 0, 0},
      m_pWorkBuf(nullptr) {
    if (m_page_size != 2048) ErrorThrow(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = kMarkColumn;
}

BBMgr_SG_BBT::~BBMgr_SG_BBT() {
    dbgprintf("BBMgr_SG_BBT: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
    m_pWorkBuf = nullptr;
}

BadBlockMgr* BBMgr_SG_BBT::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_SG_BBT>(p, 0); }

void BBMgr_SG_BBT::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    // The two table copies need two blocks besides the image, and the
    // bitmap page must hold every block of the device.
    if (m_dev_blocks < 3 || u64(m_dev_blocks) > u64(m_dwMainBytes) * 4 || m_spare_sz_bytes < 16)
        ErrorThrow(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);
    api->SectorSelSet(1, m_dev_blocks - 1, true);
    api->SectorSelSet(1, m_dev_blocks - 2, true);
    api->SectorSelApply();
    void* buf = nullptr;
    const u32 size = api->WorkBufGet(&buf);
    if (!buf || u64(size) < u64(sgbbt::kWorkPages) * m_dwPageBytes)
        ErrorThrow(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    m_pWorkBuf = static_cast<u8*>(buf);
}

void BBMgr_SG_BBT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_pWorkBuf) return;
    for (u32 s = 0; s < kMaxSockets; ++s)
        sgbbt::Reset(m_pWorkBuf + size_t(sgbbt::kPagesPerSocket) * s * m_dwPageBytes, m_dwPageBytes);
}

bool BBMgr_SG_BBT::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* map = m_dwBlockMap[s];
        if (!map) ErrorThrow(32, __LINE__, kFile, "assert failed: m_dwBlockMap[s] != NULL");
        pskip::FillUnmapped(map, m_dev_blocks);
        // The l-th good block from block 0; a socket whose bad blocks push
        // it past the device has no block for it.
        const u32 n = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
        for (u32 l = 0; l < n; ++l) pskip::MapSet(map, m_dev_blocks, l, SkipBlock(s, l, 0));
    }
    return sgbbt::FinishTables(*this, Host(), m_dwBlockMap, m_dev_blocks, m_pWorkBuf, m_dwPageBytes,
                               m_dwMainBytes);
}

void BBMgr_SG_BBT::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
        m_dwPhys[s] = phys[s];
    }
}

u32 BBMgr_SG_BBT::NumBlocksProgGet() { return m_dev_blocks; }
u32 BBMgr_SG_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SG_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    const bool table = m_pWorkBuf && page < 2 && (block == m_dev_blocks - 1 || block == m_dev_blocks - 2);
    if (!table) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    const u32 copy = block == m_dev_blocks - 1 ? 0 : 1;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = sgbbt::PageOf(m_pWorkBuf, m_dwPageBytes, s, copy, page);
}

void BBMgr_SG_BBT::NAND_m_Ecc1Calculate(const u8* data, u8* result, u32 length) {
    const u16 w = sgbbt::Ecc1(data, length);
    result[0] = u8(w >> 8);
    result[1] = u8(w);
}

u32 BBMgr_SG_BBT::SwapDWORD(u32 v, bool swap) {
    return swap ? ((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24)) : v;
}

BB_SCHEME_REGISTER(0xE3, "Skip_SG_BBT", "BBMgr_Skip_SG_BBT.cpp", BBMgr_SG_BBT)
