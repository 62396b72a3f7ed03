// Scheme 0x10 "Samsung Windows CE style" (see BBMgr_SamMS.h).
#include "reloc/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>

#include "ecc/SmEcc512.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_SamMS.cpp";
// Spare bytes that take the table page's code.
constexpr u32 kEccAt = 8;
constexpr u32 kEccBytes = 3;
constexpr u32 kEccSector = 512;

void Put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
}  // namespace

BBMgr_SamMS::~BBMgr_SamMS() {
    FlashProgAPI* api = m_flash_api_p;
    if (api) {
        for (u32 s = 0; s < kMaxSockets; ++s)
            if (m_table[s]) api->MemFree(m_table[s]);
        if (m_page0) api->MemFree(m_page0);
        if (m_next) api->MemFree(m_next);
        if (m_spare0) api->MemFree(m_spare0);
    }
    dbgprintf("BBMgr_SamMS: dtor\n");
}

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_SamMS>(p, 2); }

void BBMgr_SamMS::Initialize() {
    FlashProgAPI* api = Host();
    // The layout below needs one logical block for the table and a table
    // block with room for the entries and their code; refuse early what
    // would otherwise run past the buffers.
    if (m_pages_per_block < 2) ErrorThrow(553, __LINE__, kFile, "Bad pBFFI");
    if (m_blk_bad_max + 1 > m_dev_blocks)
        ErrorThrow(553, __LINE__, kFile, "Maximum bad blocks leave no room for the BBFI block");
    if (m_dev_blocks > 0xFFFFu)
        ErrorThrow(553, __LINE__, kFile, "Device too large for the 16-bit BBFI table");
    if (u64(m_dev_blocks) + 1 > u64(ValuesPerPage()) * (m_pages_per_block - 1))
        ErrorThrow(553, __LINE__, kFile, "BBFI table does not fit the BBFI block");
    if (m_mainarea_sz_bytes < kEccSector || m_spare_bytes < kEccAt + kEccBytes)
        ErrorThrow(553, __LINE__, kFile, "Page too small for the BBFI table code");

    if (!m_page0) m_page0 = Alloc(m_page_sz_bytes);
    if (!m_next) m_next = Alloc(m_page_sz_bytes);
    if (!m_spare0) m_spare0 = Alloc(m_spare_bytes);
    // A short image leaves the rest of page 0 erased.
    std::memset(m_page0, 0xFF, m_page_sz_bytes);
    void* buf = m_page0;
    api->ImageDataGet(0, &buf, m_page_sz_bytes);
    if (buf != m_page0 && buf) std::memcpy(m_page0, buf, m_page_sz_bytes);
    std::memcpy(m_spare0, m_page0 + m_mainarea_sz_bytes, m_spare_bytes);

    m_table_bytes = (m_pages_per_block - 1) * m_page_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (!m_table[s]) m_table[s] = Alloc(m_table_bytes);
    BadBlockMgr::Initialize();
}

void BBMgr_SamMS::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (logical == BbfiLogical()) {
            phys[s] = m_bbfi[s];
            continue;
        }
        u32 p = logical;
        if (m_table[s] && logical < m_dev_blocks) {
            const u8* e = m_table[s] + EntryOffset(logical);
            const u32 v = u32(e[0]) | (u32(e[1]) << 8);
            if (v != 0xFFFFu) p = v;
        }
        phys[s] = p;
    }
}

u32 BBMgr_SamMS::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_blk_bad_max;
    return m_user_blocks < room ? m_user_blocks : room;
}

u32 BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SamMS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    if (block == BbfiLogical()) {
        if (m_table_bytes < m_page_sz_bytes) ErrorThrow(553, __LINE__, kFile, "Bad pBFFI");
        if (page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s)
            data[s] = page == 0 ? m_page0 : m_table[s] + (page - 1) * m_page_sz_bytes;
        return;
    }
    if (page + 1 < m_pages_per_block) {
        BadBlockMgr::PageDataGet(block, page + 1, mode, data, ipi);
        return;
    }
    if (page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    // The last page takes page 0 of the next image block, which may lie
    // beyond the window.
    if (ipi.num_blocks == 0 || block != ipi.first_block + ipi.num_blocks - 1) {
        BadBlockMgr::PageDataGet(block + 1, 0, mode, data, ipi);
        return;
    }
    mode = DATA_MODE_SHARED;
    std::memset(m_next, 0xFF, m_page_sz_bytes);
    const u64 off = u64(block + 1) * m_pages_per_block * m_page_sz_bytes;
    if (off <= 0xFFFFFFFFull) {
        void* buf = m_next;
        const u32 got = Host()->ImageDataGet(u32(off), &buf, m_page_sz_bytes);
        if (buf && buf != m_next) std::memcpy(m_next, buf, got < m_page_sz_bytes ? got : m_page_sz_bytes);
    }
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_next;
}

bool BBMgr_SamMS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    const u32 floor = BbfiLogical();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_table[s]) continue;
        m_bbfi[s] = m_count[s] = m_first[s] = 0;
        std::memset(m_table[s], 0xFF, m_table_bytes);
        u32 b = m_dev_blocks - 1;
        while (IsListedBad(s, b) && b >= floor) {
            ++m_count[s];
            if (b == 0) break;
            --b;
        }
        m_bbfi[s] = b;
        if (m_count[s] >= m_blk_bad_max) {
            if (FailTooMany(s)) noneLeft = true;
            continue;
        }
        u32 cand = m_bbfi[s] - 1;
        m_first[s] = cand;
        for (u32 j = 0; j < m_dev_blocks; ++j) {
            if (!IsListedBad(s, j)) continue;
            ++m_count[s];
            while (IsListedBad(s, cand) && m_count[s] <= m_blk_bad_max && cand > 0) {
                --cand;
                ++m_count[s];
            }
            Put16(m_table[s] + EntryOffset(j), u16(cand));
            if (cand > 0) --cand;
        }
        Put16(m_table[s], u16(m_count[s]));
        // The codes cover the finished pages, the count included.
        WriteSpares(s);
        if (m_count[s] >= m_blk_bad_max && FailTooMany(s)) noneLeft = true;
    }
    return noneLeft;
}

u32 BBMgr_SamMS::EntryOffset(u32 block) const {
    const u32 v = block + 1;
    const u32 q = v / ValuesPerPage();
    return q * m_page_sz_bytes + 2 * (v - q * ValuesPerPage());
}

void BBMgr_SamMS::WriteSpares(u32 s) {
    const u32 full = (m_dev_blocks + 1) / ValuesPerPage();
    for (u32 q = 0; q < full; ++q) {
        u8* page = m_table[s] + q * m_page_sz_bytes;
        u8* spare = page + m_mainarea_sz_bytes;
        std::memcpy(spare, m_spare0, m_spare_bytes);
        make_ecc_512(page);
        std::memcpy(spare + kEccAt, ecc_gen, kEccBytes);
    }
}

bool BBMgr_SamMS::FailTooMany(u32 s) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Number of bad blocks exceeds maximum on dut%d", int(SocketNumChange(s + 1)));
    return FailSocketBadBlocks(s, msg);
}

u8* BBMgr_SamMS::Alloc(u32 bytes) {
    u8* p = static_cast<u8*>(Host()->MemAlloc(bytes));
    if (!p) ErrorThrow(553, __LINE__, kFile, "Allocation of BBFI buffers failed.");
    return p;
}

BB_SCHEME_REGISTER(0x10, "Samsung Windows CE style", "BBMgr_SamMS.cpp", BBMgr_SamMS)
