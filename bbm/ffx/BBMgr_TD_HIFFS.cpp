// Scheme 0xD6 "MTK_MTD_MP", the HIFFS relocation map (see BBMgr_TD_HIFFS.h).
#include "ffx/BBMgr_TD_HIFFS.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_TD_HIFFS.cpp";
const u8 kSignature[4] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr u32 kEntriesAt = 12;
constexpr u32 kClearAt = 492;
constexpr u32 kSumAt = 508;

void Put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
u32 Get32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
}  // namespace

BBMgr_TD_HIFFS::BBMgr_TD_HIFFS(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                               u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                               u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset) {
    dbgprintf("BBMgr_TD_HIFFS: ctor\n");
}

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS() {
    dbgprintf("BBMgr_TD_HIFFS: dtor\n");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        delete[] m_pMapPage1[s];
        delete[] m_pMapPage2[s];
        m_pMapPage1[s] = m_pMapPage2[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_TD_HIFFS::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_TD_HIFFS>(p, 0); }

void BBMgr_TD_HIFFS::Initialize() {
    dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pMapPage1[s]) m_pMapPage1[s] = new (std::nothrow) u8[m_page_sz_bytes];
        if (!m_pMapPage2[s]) m_pMapPage2[s] = new (std::nothrow) u8[m_page_sz_bytes];
        if (!m_pMapPage1[s] || !m_pMapPage2[s]) ErrorThrow(553, __LINE__, kFile, "Not enough memory for the map pages");
        std::memset(m_pMapPage1[s], 0xFF, m_page_sz_bytes);
        std::memset(m_pMapPage2[s], 0xFF, m_page_sz_bytes);
    }
    const u32 m = m_blk_bad_max;
    char text[200];
    if (m > kMaxBad) {
        std::snprintf(text, sizeof text,
                      "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n", int(m));
        api->EvtLogPost(text);
        ErrorThrow(553, __LINE__, kFile, "Too many bad block allowed");
    }
    // The two map blocks and the area must fit below the image's end and
    // inside the device, and the map inside one page.
    const u32 D = m_dev_blocks;
    const u32 N = NumBlocksProgGet();
    if (N < m + 2 || D < m + 2) ErrorThrow(553, __LINE__, kFile, "Too few blocks for the map blocks");
    if (m_mainarea_sz_bytes < kMapBytes) ErrorThrow(553, __LINE__, kFile, "Page too small for the map page");

    const u32 a = N - m;
    m_dwMapLogBlock1 = a - 1;
    m_dwMapLogBlock2 = a - 2;
    std::snprintf(text, sizeof text,
                  "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be "
                  "empty in your data file\n",
                  int(a - 1), int(a - 2));
    api->EvtLogPost(text);
    m_dwMapBaseBlock = D - m - 2;
    api->SectorSelSet(1, a - 1, true);
    api->SectorSelSet(1, a - 2, true);
    // The image's own blocks that lie in the reserved area would share
    // their physical blocks with the replacements: they are not programmed.
    u32 first = 0, last = 0, n = 0;
    for (u32 l = m_dwMapBaseBlock; l < N; ++l) {
        if (l == a - 1 || l == a - 2) continue;
        api->SectorSelSet(1, l, false);
        if (!n++) first = l;
        last = l;
    }
    api->SectorSelApply();
    if (n) {
        std::snprintf(text, sizeof text,
                      "The blocks #%d to #%d of the data file lie in the bad block reserved area and are not "
                      "programmed\n",
                      int(first), int(last));
        api->EvtLogPost(text);
    }
}

bool BBMgr_TD_HIFFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const u32 base = m_dwMapBaseBlock;
    BlockNumTranslate_Skip(base + 1, m_Map_PhyBlk_1, base);
    BlockNumTranslate_Skip(base, m_Map_PhyBlk_2, base);
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1],
              m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1],
              m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32 badAt = 0;
        if (!BuildMap(s, &badAt)) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "No free reserved block to replace bad block %u at dut%d", badAt, int(s));
            if (FailSocketBadBlocks(s, msg)) noneLeft = true;
        }
    }
    return noneLeft;
}

bool BBMgr_TD_HIFFS::BuildMap(u32 s, u32* badAt) {
    u8* p2 = m_pMapPage2[s];
    u8* p1 = m_pMapPage1[s];
    if (!p1 || !p2) ErrorThrow(553, __LINE__, kFile, "Not enough memory for the map pages");
    const u32 D = m_dev_blocks;
    const u32 m = m_blk_bad_max;
    const u32 base = m_dwMapBaseBlock;
    auto entry = [&](u32 block) -> u8* {
        return block >= base && block - base < kEntries ? p2 + kEntriesAt + 4u * (block - base) : nullptr;
    };

    std::memset(p2, 0xFF, m_page_sz_bytes);
    std::memcpy(p2, kSignature, sizeof kSignature);
    p2[4] = 1;
    std::memset(p2 + 5, 0, 7);
    for (u32 k = 0; k < kEntries; ++k) Put32(p2 + kEntriesAt + 4u * k, 0xFFFFFFFFu);
    for (u32 k = 0; k < m + 2 && k < kEntries; ++k) Put32(p2 + kEntriesAt + 4u * k, 0x00FFFFFFu);
    if (u8* e = entry(m_Map_PhyBlk_1[s])) e[0] = 0xFC;
    if (u8* e = entry(m_Map_PhyBlk_2[s])) e[0] = 0xFC;

    bool ok = true;
    BadBlkTable* t = m_bb_table[s];
    const u32 n = t ? m_bb_listed[s] : 0;
    // Replacements come from the highest block the map can describe.
    const u32 highest = base + kEntries - 1 < D - 1 ? base + kEntries - 1 : D - 1;
    u32 next = highest;
    for (u32 i = 0; i < n; ++i) {
        const u32 b = t[i].bad_block;
        t[i].repl_block = 0;
        if (b >= base) {
            t[i].repl_block = b;
            if (u8* e = entry(b)) e[0] = 0xF9;
            continue;
        }
        if (!ok) continue;
        u32 r = next;
        for (u32 j = n; j-- > 0;)
            if (t[j].bad_block == r && r > 0) --r;
        // With at most m bad blocks the area always has room; a socket that
        // would reach a map block or leave the area cannot be recorded.
        u8* e = entry(r);
        if (!e || r <= m_Map_PhyBlk_1[s]) {
            if (badAt) *badAt = b;
            ok = false;
            continue;
        }
        e[0] = u8(b);
        e[1] = u8(b >> 8);
        e[2] = u8(b >> 16);
        e[3] = 0;
        t[i].repl_block = r;
        next = r - 1;
    }

    std::memset(p2 + kClearAt, 0, kSumAt - kClearAt);
    u32 sum = 0;
    for (u32 w = 0; w < kSumAt / 4; ++w) sum += Get32(p2 + 4 * w);
    Put32(p2 + kSumAt, sum);

    std::memcpy(p1, p2, m_page_sz_bytes);
    p1[4] = 0;
    Put32(p1 + kSumAt, sum - 1);
    return ok;
}

void BBMgr_TD_HIFFS::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = logical;
        for (u32 i = 0; m_bb_table[s] && i < m_bb_listed[s]; ++i) {
            if (m_bb_table[s][i].bad_block != logical) continue;
            if (m_bb_table[s][i].repl_block) phys[s] = m_bb_table[s][i].repl_block;
            break;
        }
        if (logical == m_dwMapLogBlock1) phys[s] = m_Map_PhyBlk_1[s];
        if (logical == m_dwMapLogBlock2) phys[s] = m_Map_PhyBlk_2[s];
    }
}

u32 BBMgr_TD_HIFFS::NumBlocksProgGet() { return m_dev_blocks < m_user_blocks ? m_dev_blocks : m_user_blocks; }

u32 BBMgr_TD_HIFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_TD_HIFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (page != 0 || (block != m_dwMapLogBlock1 && block != m_dwMapLogBlock2)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = block == m_dwMapLogBlock1 ? m_pMapPage1[s] : m_pMapPage2[s];
}

BB_SCHEME_REGISTER(0xD6, "MTK_MTD_MP", "BBMgr_TD_HIFFS.cpp", BBMgr_TD_HIFFS)
