#include "reloc/NrTableScheme.h"

#include <cstdio>
#include <cstring>

#include "ecc/Bch16Ecc.h"
#include "ecc/MonahansEcc6.h"
#include "ecc/SmEcc256.h"
#include "os/ose.h"

namespace {
const char kFile[] = "NrTableScheme";
}

NrTableScheme::~NrTableScheme() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_repl_block[s]) m_flash_api_p->MemFree(m_repl_block[s]);
        if (m_table_page[s]) m_flash_api_p->MemFree(m_table_page[s]);
        m_repl_block[s] = nullptr;
        m_table_page[s] = nullptr;
    }
}

void NrTableScheme::CheckLargePage() {
    if (m_spare_sz * m_dev_word_size != 64)
        ErrorThrow(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
}

void NrTableScheme::CheckTableFits() {
    // The count, R entries and at least the image tail must fit the main area.
    if (u64(m_reserved_blocks) * 4 + 4 >= m_mainarea_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "No Enough space for the BB table\n");
}

void NrTableScheme::RequireSpare(u32 lastByte, const char* what) {
    // lastByte is a byte position of the page with spare that the code of
    // the table page writes or reads; beyond the page it would run over the
    // buffer.
    if (lastByte >= m_page_sz_bytes) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "Page too small for the %s of the BB table page", what);
        ErrorThrow(553, __LINE__, kFile, msg);
    }
}

void NrTableScheme::CheckReserveBesideImage() {
    if (m_reserve_checked_by_owner) return;
    FlashProgAPI* api = Host();
    const u32 n = NumBlocksProgGet();
    u32 first = 0, last = 0;
    bool any = false;
    for (u32 b = 0; b < n; ++b) {
        if (!api->SectorSelGet(1, b)) continue;
        if (!any) first = b;
        last = b;
        any = true;
    }
    if (any) CheckReserveClear(first, last);
}

void NrTableScheme::CheckReserveClear(u32 first, u32 last) const {
    // Replacements are the good blocks counted down from E - 1; for a bad
    // block above the reserve the count also takes in the reserve's own bad
    // blocks and can run below E - R.  A reserve at or below the image's
    // last block would therefore put a replacement on an image block, and
    // that block would end up holding two blocks' data.
    if (!m_reserved_blocks || first > last) return;
    const u32 low = m_reserve_end - m_reserved_blocks, high = m_reserve_end - 1;
    if (low <= last && high >= first)
        ErrorThrowF(553, __LINE__, kFile,
                    "the value of 'MON: Next Block of Reserved Area' (%u) puts reserved blocks %u..%u over image "
                    "blocks %u..%u",
                    unsigned(m_reserve_end), unsigned(low), unsigned(high), unsigned(first), unsigned(last));
}

void NrTableScheme::ReleaseTopBlocksAndAllocate() {
    FlashProgAPI* api = Host();
    // The device's top R blocks are the reserve: the image never lands there.
    for (u32 b = m_dev_blocks - m_reserved_blocks; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
    api->SectorSelApply();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // At least one entry, so that R = 0 still gets a valid buffer.
        const u32 n = m_reserved_blocks ? m_reserved_blocks : 1;
        m_repl_block[s] = static_cast<u32*>(api->MemAlloc(4 * n));
        if (!m_repl_block[s]) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
        m_table_page[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!m_table_page[s]) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
        std::memset(m_table_page[s], 0xFF, m_page_sz_bytes);
        m_table_valid[s] = false;
    }
}

void NrTableScheme::Initialize() {
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", ClassName(), int(m_dev_word_size));
    BadBlockMgr::Initialize();
    AfterBaseInitialize();
    CheckLargePage();
    FlashProgAPI* api = Host();
    m_reserved_blocks = 16;
    if (!api->SFValueGet("MON: Number of Reserved blocks", &m_reserved_blocks))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'MON: Number of Reserved blocks'");
    if (m_reserved_blocks > m_dev_blocks)
        ErrorThrow(553, __LINE__, kFile, "the value of 'MON: Number of Reserved blocks' is over range!");
    CheckTableFits();
    dbgprintf("Number of Reserved blocks=#%d\n", int(m_reserved_blocks));
    u32 v = 0;
    if (api->SFValueGet(m_spec_func_spare_area_type, &v) && v) {
        m_update_ecc = 1;
        dbgprintf("Need to Update ECC field\n");
    }
    AfterSpareArea();
    v = 0;
    if (api->SFValueGet("MON: Force filling FF to reserved bad block tables", &v) && v == 1) m_force_ff = 1;
    v = m_dev_blocks;
    if (api->SFValueGet("MON: Next Block of Reserved Area", &v)) {
        // Replacements are taken below E: an E beyond the device, or below
        // the reserve size, would hand out blocks that do not exist.
        if (v > m_dev_blocks || v < m_reserved_blocks)
            ErrorThrow(553, __LINE__, kFile, "the value of 'MON: Next Block of Reserved Area' is over range!");
        m_reserve_end = v;
        CheckReserveBesideImage();
    }
    ReleaseTopBlocksAndAllocate();
    if (m_update_ecc) CheckTableSpareFits();
}

long long NrTableScheme::DownwardsFrom(u32 socket, u32 k, u32 end) const {
    const u32 n = m_bb_listed[socket];
    const BadBlkTable* t = m_bb_table[socket];
    long long c = (long long)end - k;
    for (;;) {
        u32 m = 0;
        for (u32 i = 0; i < n; ++i)
            if ((long long)t[i].bad_block >= c && t[i].bad_block < end) ++m;
        const long long c2 = (long long)end - k - m;
        if (c2 == c) break;
        c = c2;
    }
    return c < 0 ? -1 : c;
}

long long NrTableScheme::UpwardsFrom(u32 socket, u32 k, u32 start) const {
    const u32 n = m_bb_listed[socket];
    const BadBlkTable* t = m_bb_table[socket];
    long long c = (long long)start + k - 1;
    for (;;) {
        u32 m = 0;
        for (u32 i = 0; i < n; ++i)
            if (t[i].bad_block >= start && (long long)t[i].bad_block <= c) ++m;
        const long long c2 = (long long)start + k - 1 + m;
        if (c2 == c) break;
        c = c2;
    }
    return c;
}

u32 NrTableScheme::ComputeReplacement(u32 socket, u32 j) const {
    const BadBlkTable* t = m_bb_table[socket];
    const u32 n = m_bb_listed[socket];
    u32 k = 0;  // rank of the bad block among the socket's list
    for (u32 i = 0; i < n; ++i)
        if (t[i].bad_block <= t[j].bad_block) ++k;
    const long long r = m_reserve_down ? DownwardsFrom(socket, k, m_reserve_end)
                                       : UpwardsFrom(socket, k, m_reserve_start);
    // No block there: all ones, which the translation refuses (error 40).
    return (r < 0 || r > 0xFFFFFFFFll) ? 0xFFFFFFFFu : u32(r);
}

u32 NrTableScheme::ReplacementOf(u32 socket, u32 j) const {
    if (socket >= kMaxSockets || !m_table_valid[socket] || j >= m_bb_listed[socket] ||
        j >= m_reserved_blocks)
        return 0xFFFFFFFFu;
    return m_repl_block[socket][j];
}

void NrTableScheme::BuildTablePage(u32 s) {
    u8* p = m_table_page[s];
    std::memset(p, 0xFF, m_page_sz_bytes);
    const u32 n = m_bb_listed[s];
    auto put16 = [&](u32 pos, u32 v) {
        p[BufPos(pos)] = u8(v);
        p[BufPos(pos + 1)] = u8(v >> 8);
    };
    p[BufPos(0)] = 0x4E;  // 'N'
    p[BufPos(1)] = 0x52;  // 'R'
    put16(2, n);
    const long long reserveLow = (long long)m_reserve_end - m_reserved_blocks;
    for (u32 j = 0; j < n; ++j) {
        const u32 b = m_bb_table[s][j].bad_block;
        put16(4 + 4 * j, b);
        put16(6 + 4 * j, (long long)b >= reserveLow ? 0xFFFFu : m_repl_block[s][j]);
    }
}

bool NrTableScheme::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        ErrorThrow(553, __LINE__, kFile, "Not Supportted A\n");
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_table_valid[s] = false;
        const u32 n = m_bb_listed[s];
        if (n > m_reserved_blocks) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %u, on DUT%u, max allowed is %u \n",
                          unsigned(n), unsigned(SocketNumChange(s + 1)), unsigned(m_reserved_blocks));
            if (FailSocketBadBlocks(s, msg)) noneLeft = true;
            continue;
        }
        for (u32 j = 0; j < n; ++j) {
            m_repl_block[s][j] = ComputeReplacement(s, j);
            m_bb_table[s][j].repl_block = m_repl_block[s][j];
        }
        BuildTablePage(s);
        m_table_valid[s] = true;
    }
    return noneLeft;
}

void NrTableScheme::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void NrTableScheme::BlockNumTranslate(u32 logical, u32* phys, u32 /*start*/) {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = logical;
        // A socket that failed the reserve check is out of the job and has
        // no valid replacements: it keeps the logical block.
        if (!m_table_valid[s]) continue;
        const u32 n = m_bb_listed[s];
        for (u32 j = 0; j < n; ++j) {
            if (m_bb_table[s][j].bad_block == logical) {
                phys[s] = m_repl_block[s][j];
                break;
            }
        }
    }
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (phys[s] >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
}

u32 NrTableScheme::NumBlocksProgGet() {
    const u32 usable = m_dev_blocks - m_reserved_blocks;
    return m_user_blocks < usable ? m_user_blocks : usable;
}

u32 NrTableScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void NrTableScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    const u32 P = m_pages_per_block;
    if (block >= NumBlocksProgGet() || page >= P) ErrorThrow(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block != 0 || page + 24 < P) return;
    if (page == P - 1) {
        const u8* img = data[0];
        const u32 tail = 4 + 4 * m_reserved_blocks;
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* t = m_table_page[s];
            if (!t) ErrorThrow(32, __LINE__, kFile, "assert failed: m_table_page != NULL");
            std::memcpy(t + tail, img + tail, m_page_sz_bytes - tail);
            if (m_update_ecc) UpdateTableSpare(t);
            data[s] = t;
        }
        return;
    }
    if (ForceFF()) {
        mode = DATA_MODE_SHARED;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = nullptr;
    }
}

// ---------------------------------------------------------------------------
// spare-area codes of the table page

void NrTableScheme::CheckMonahansEcc6Fits() {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    if (sectors) RequireSpare(m_mainarea_sz_bytes + 40 + 6 * sectors - 1, "ECC");
}

void NrTableScheme::PutMonahansEcc6(u8* page) {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    for (u32 i = 0; i < sectors; ++i) {
        u8 code[6];
        ecc::ECC_Monahans_6BYTE(page + 512 * i, code, u8(m_dev_word_size));
        for (u32 k = 0; k < 6; ++k) page[BufPos(m_mainarea_sz_bytes + 40 + 6 * i + k)] = code[k];
    }
}

void NrTableScheme::PutAtmelEcc(u8* page) {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    for (u32 i = 0; i < sectors; ++i) {
        u8 code[6];
        for (u32 h = 0; h < 2; ++h) {
            u8 half[256];
            const u8* src = page + 512 * i + 256 * h;
            for (u32 k = 0; k < 256; k += 2) {
                half[k] = src[k + 1];
                half[k + 1] = src[k];
            }
            ecc::SmartMediaEcc21(half, &code[3 * h], &code[3 * h + 1], &code[3 * h + 2]);
        }
        for (u32 k = 0; k < 6; ++k) {
            const u32 raw = m_mainarea_sz_bytes + 40 + 6 * i + k;
            page[m_ecc_byte_swap ? raw : BufPos(raw)] = code[k];
        }
    }
}

void NrTableScheme::CheckInternalEccGapFits() {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    if (sectors) RequireSpare(m_mainarea_sz_bytes + 16 * sectors - 1, "ECC room");
}

void NrTableScheme::PutInternalEccGap(u8* page) {
    const u32 sectors = m_mainarea_sz_bytes / 512;
    for (u32 i = 0; i < sectors; ++i) std::memset(page + m_mainarea_sz_bytes + 8 + 16 * i, 0xFF, 8);
}

void NrTableScheme::CheckBootRomBchFits() {
    RequireSpare(ecc::kBootRomDataBytes - 1, "BCH data");
    RequireSpare(m_mainarea_sz_bytes + 61, "BCH code");
}

void NrTableScheme::PutBootRomBch(u8* page, bool layoutOrder) {
    u8 check[ecc::kBootRomCheckBytes];
    if (layoutOrder && m_dev_word_size == 2) {
        FlashProgAPI* api = Host();
        u8* copy = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!copy) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
        for (u32 k = 0; k + 1 < m_page_sz_bytes; k += 2) {
            copy[k] = page[k + 1];
            copy[k + 1] = page[k];
        }
        ecc::CalBootRomEcc(copy, check);
        api->MemFree(copy);
    } else {
        ecc::CalBootRomEcc(page, check);
    }
    for (u32 m = 0; m < ecc::kBootRomCheckBytes; ++m)
        page[BufPos(m_mainarea_sz_bytes + 32 + m)] = check[ecc::kBootRomCheckBytes - 1 - m];
}
