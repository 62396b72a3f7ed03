#include "cust/BBMgr_Skip_BBT.h"

#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_BBT";
const char kEnd[] = "Special partition end block";
}  // namespace

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() {
    // The scheme names itself by its skip base, before the base does so too.
    dbgprintf("BBMgr_Skip: dtor\n");
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api && m_pBlkMap[s]) api->MemFree(m_pBlkMap[s]);
        if (api && m_pMapPage[s]) api->MemFree(m_pMapPage[s]);
        m_pBlkMap[s] = m_pMapPage[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_Skip_BBT::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_BBT>(p, 0); }

void BBMgr_Skip_BBT::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_dwMapEntries = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    u32 end = m_dev_blocks;
    api->SFValueGet(kEnd, &end);
    // The block number is kept in 16 bits; a larger value would silently
    // become a small one and leave most of the image unprogrammed.
    if (end > 0xFFFFu) ErrorThrow(553, __LINE__, kFile, "the value of 'Special partition end block' is over range!");
    m_wSpecialPartEnd = u16(end);
    for (u32 b = m_wSpecialPartEnd; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
    api->SectorSelSet(1, 0, true);
    api->SectorSelApply();
    const u32 mapBytes = 2 * m_dwMapEntries + 2;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pBlkMap[s]) m_pBlkMap[s] = static_cast<u8*>(api->MemAlloc(mapBytes));
        if (!m_pMapPage[s]) m_pMapPage[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes + 100));
        if (!m_pBlkMap[s] || !m_pMapPage[s]) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
        std::memset(m_pBlkMap[s], 0xFF, mapBytes);
        std::memset(m_pMapPage[s], 0xFF, m_page_sz_bytes + 100);
    }
}

u32 BBMgr_Skip_BBT::NumBlocksProgGet() {
    const u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_user_blocks < usable ? m_user_blocks : usable;
}

u32 BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
    const bool none = BadBlockMgr::BadBlocksReadNotify();
    u32 phys[kMaxSockets];
    for (u32 i = 0; i < m_dwMapEntries; ++i) {
        BBMgr_Skip::BlockNumTranslate(i, phys, 0);
        for (u32 s = 0; s < kMaxSockets; ++s) {
            m_pBlkMap[s][2 * i] = u8(phys[s] >> 8);
            m_pBlkMap[s][2 * i + 1] = u8(phys[s]);
        }
    }
    return none;
}

void BBMgr_Skip_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block != 0) return;
    const u32 perPage = m_mainarea_sz_bytes / 2;
    const u32 n = m_dwMapEntries;
    const u32 full = perPage ? n / perPage : 0;
    const u32 rest = perPage ? n % perPage : 0;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* b = m_pMapPage[s];
        std::memset(b, 0xFF, m_page_sz_bytes);
        if (page < full) {
            std::memcpy(b, m_pBlkMap[s] + 2 * page * perPage, 2 * perPage);
        } else if (page == full) {
            // The map of the last page stops short by the device's bad
            // blocks: the targets read the logical blocks the image fills.
            const u32 listed = m_bb_listed[s];
            if (listed < rest) std::memcpy(b, m_pBlkMap[s] + 2 * full * perPage, 2 * (rest - listed));
        }
        data[s] = b;
    }
}

BB_SCHEME_REGISTER(0xF7, "Skip BBT", "BBMgr_Skip_BBT.cpp", BBMgr_Skip_BBT)
