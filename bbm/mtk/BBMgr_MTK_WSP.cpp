#include "mtk/BBMgr_MTK_WSP.h"

#include <cstdio>
#include <cstring>

#include "ecc/MtkEcc.h"
#include "os/ose.h"
#include "RbaLayout.h"

namespace {
const char kFile[] = "BBMgr_MTK_WSP.cpp";
constexpr u32 kNoBlock = 0xFFFFFFFFu;
// Pages of a table block: the next free reserve block, the bit mask, then
// the bad-block table.
constexpr u32 kNextFreePage = 0, kBitMaskPage = 3, kBbtFirstPage = 4;
// Where the next free reserve block stands in page 0.
constexpr u32 kNextFreeAt = 12;
// The page code: eight 256-byte chunks of the first 2048 main bytes, P1 and
// P0 at bytes 8 .. 11 and 12 .. 15 of each chunk pair's 16-byte spare slice.
constexpr u32 kCodeChunks = 8, kChunkBytes = 256;
constexpr u32 kCodeAt[kCodeChunks] = {8, 12, 24, 28, 40, 44, 56, 60};
u32 CeilDiv(u32 a, u32 b) { return u32((u64(a) + b - 1) / b); }
}  // namespace

BBMgr_MTK_WSP::BBMgr_MTK_WSP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                             u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                             u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_width(dev_width),
      m_unlocked_name(RbaLayout::kUnlockedStartName),
      m_bbt_size_name("Bad Block Table Size"),
      m_bitmask_size_name("Bit Mask Table Size") {
    dbgprintf("BBMgr_MTK_WSP::ctor\n");
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() {
    dbgprintf("BBMgr_MTK_WSP: dtor\n");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        Free(m_bbt[s]);
        Free(m_bitmask[s]);
        Free(m_page_buf[s]);
    }
}

BadBlockMgr* BBMgr_MTK_WSP::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MTK_WSP>(p, 0); }

u8* BBMgr_MTK_WSP::Alloc(u32 bytes, int fill) {
    u8* p = static_cast<u8*>(Host()->MemAlloc(bytes ? bytes : 1));
    if (!p) ErrorThrow(553, __LINE__, kFile, "Out of memory");
    std::memset(p, fill, bytes ? bytes : 1);
    return p;
}

void BBMgr_MTK_WSP::Free(u8*& p) {
    if (p && m_flash_api_p) m_flash_api_p->MemFree(p);
    p = nullptr;
}

void BBMgr_MTK_WSP::Initialize() {
    u32 v = 0;
    SFValueGetPrivate(m_bbt_size_name, &v, __LINE__, kFile);
    m_usBBTSize = v;
    v = 0;
    SFValueGetPrivate(m_bitmask_size_name, &v, __LINE__, kFile);
    m_usBitMaskSize = v;
    dbgprintf("m_usBBTSize = %d\n", int(m_usBBTSize));
    dbgprintf("m_usBitMaskSize = %d\n", int(m_usBitMaskSize));

    // The reserved area: the table entries plus the two table blocks, at
    // the device end.
    m_unlocked_start = 0;
    const u64 reserve = u64(m_usBBTSize) + 2u;
    m_rba_count = reserve > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(reserve);
    m_rba_start = reserve <= m_dev_blocks ? u32(m_dev_blocks - reserve) : 0u;
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();

    RbaLayout l;
    l.dev_blocks = m_dev_blocks;
    l.user_blocks = m_user_blocks;
    l.uba_start = m_unlocked_start;
    l.unlocked_start = m_unlocked_start;
    l.rba_start = m_rba_start;
    l.rba_count = m_rba_count;
    if (const char* err = l.Check()) ErrorThrow(553, __LINE__, kFile, err);
    // The tables must lie in their pages: the bit mask in page 3's main
    // area, the bad-block table in pages 4 .. of the block.
    if (m_usBitMaskSize > m_mainarea_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "Bit Mask Table Size exceeds a page");
    if (m_pages_per_block < kBbtFirstPage + CeilDiv(m_usBBTSize, m_mainarea_sz_bytes / 2) ||
        m_pages_per_block <= kBitMaskPage)
        ErrorThrow(553, __LINE__, kFile, "Bad Block Table Size exceeds a block");

    m_page_bytes = m_page_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        Free(m_bbt[s]);
        Free(m_bitmask[s]);
        Free(m_page_buf[s]);
        m_bbt[s] = Alloc(m_usBBTSize, 0xFF);
        m_bitmask[s] = Alloc(m_usBitMaskSize, 0xFF);
        m_page_buf[s] = Alloc(m_page_bytes, 0xFF);
        m_next_free[s] = m_rba_start;
        m_table_blk[s][0] = m_table_blk[s][1] = kNoBlock;
    }
    m_tables_ready = false;
    m_translated = m_user_blocks - m_unlocked_start;

    // Logical blocks without image data or a defined place (the reserved
    // area's, and those between the image and the reserved area) are not
    // programmed; the two table blocks are.
    const u32 from = m_translated < m_rba_start ? m_translated : m_rba_start;
    for (u32 b = from; b + 2 < m_dev_blocks; ++b) Host()->SectorSelSet(1, b, false);
    Host()->SectorSelSet(1, m_dev_blocks - 2, true);
    Host()->SectorSelSet(1, m_dev_blocks - 1, true);
    Host()->SectorSelApply();
}

u32 BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumWordsProgPerPageGet(u32 block, u32) {
    // The table blocks always carry their spare code.
    const bool spare = m_prog_spare || block >= m_translated || IsTableBlock(block);
    return m_page_size + (spare ? m_spare_sz : 0u);
}

u32 BBMgr_MTK_WSP::NumWordsReadPerPageGet(u32, u32) {
    return m_page_size + (m_prog_spare == 1 ? m_spare_sz : 0u);
}

void BBMgr_MTK_WSP::NewImageDataNotify() {}

void BBMgr_MTK_WSP::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= NumBlocksProgGet()) ErrorThrow(40, __LINE__, kFile, nullptr);
    // The table blocks first: with an image as large as the device their
    // logical numbers lie below the translated count too.
    if (IsTableBlock(logical)) {
        const u32 k = m_dev_blocks - 1 - logical;
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_table_blk[s][k];
        return;
    }
    if (logical >= m_translated) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = kNoBlock;
        return;
    }
    u64 p = u64(logical) + m_unlocked_start;
    if (m_rba_start <= p) p += m_rba_count;
    if (p >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "effective block number exceeds device size");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = u32(p);
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].bad_block == p) {
                phys[s] = m_bb_table[s][i].repl_block;
                break;
            }
    }
}

bool BBMgr_MTK_WSP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return CalculateReplacementBlks();
}

bool BBMgr_MTK_WSP::CalculateReplacementBlks() {
    bool noneLeft = false;
    char msg[96];
    for (u32 s = 0; s < kMaxSockets && !noneLeft; ++s) {
        m_next_free[s] = m_rba_start;
        m_table_blk[s][0] = m_table_blk[s][1] = kNoBlock;
        std::memset(m_bitmask[s], 0xFF, m_usBitMaskSize ? m_usBitMaskSize : 1);
        std::memset(m_bbt[s], 0xFF, m_usBBTSize ? m_usBBTSize : 1);
        // A socket the framework's checks took out has no tables to build.
        if (Host()->SocketStateGet(u16(SocketNumChange(s + 1))) != 1) continue;
        if (m_bb_found[s] > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "Reserved block array too small, need:%d blocks on DUT%d \n",
                          int(m_bb_found[s]), int(s + 1));
            noneLeft = FailSocketBadBlocks(s, msg);
            continue;
        }
        const u32 n = m_bb_listed[s];
        // The two table blocks: the highest good blocks.
        u32 found = 0;
        for (u32 b = m_dev_blocks; b-- > 0 && found < 2;)
            if (!IsListedBad(s, b)) m_table_blk[s][found++] = b;
        // Replacements upward from the reserved area's first block.
        u32 cursor = m_rba_start, below = 0;
        for (u32 i = 0; i < n; ++i) {
            BadBlkTable& e = m_bb_table[s][i];
            if (e.bad_block < m_rba_start) {
                while (cursor < m_dev_blocks && IsListedBad(s, cursor)) ++cursor;
                e.repl_block = cursor++;
                if (e.bad_block / 8 < m_usBitMaskSize)
                    m_bitmask[s][e.bad_block / 8] = u8(m_bitmask[s][e.bad_block / 8] & ~(1u << (e.bad_block % 8)));
                ++below;
            } else {
                e.repl_block = e.bad_block;
            }
        }
        m_next_free[s] = cursor;
        // The replacements must stay below the table blocks, and the table
        // must hold every bad block below the reserved area.
        const bool fits = found == 2 && u64(cursor) < u64(m_table_blk[s][1]) + 1u &&
                          u64(below) * 2u <= m_usBBTSize;
        if (!fits) {
            std::snprintf(msg, sizeof msg, "Bad block Table overflow : %d bad blocks on DUT%d \n", int(n),
                          int(s + 1));
            noneLeft = FailSocketBadBlocks(s, msg);
            continue;
        }
        u32 at = 0;
        for (u32 i = 0; i < n; ++i) {
            const u32 b = m_bb_table[s][i].bad_block;
            if (b >= m_rba_start) continue;
            m_bbt[s][at++] = u8(b);
            m_bbt[s][at++] = u8(b >> 8);
        }
    }
    m_tables_ready = true;
    return noneLeft;
}

void BBMgr_MTK_WSP::ChunkCode(const u8* chunk, u16& p1, u16& p0) {
    // mtk_ecc256_v2 gives (~P0 << 12) | ~P1, 11 bits each, high byte first.
    u8 e[3];
    ecc::mtk_ecc256_v2(chunk, e);
    const u32 v = (u32(e[0]) << 16) | (u32(e[1]) << 8) | e[2];
    p1 = u16(~v & 0x7FFu);
    p0 = u16(~(v >> 12) & 0x7FFu);
}

void BBMgr_MTK_WSP::UpdateECCLargeBlk(u8* page) const {
    // The code covers the first 2048 main bytes and needs a 64-byte spare.
    if (m_mainarea_sz_bytes < kCodeChunks * kChunkBytes || m_spare_sz_bytes < 64) return;
    u8* spare = page + m_mainarea_sz_bytes;
    for (u32 c = 0; c < kCodeChunks; ++c) {
        u16 p1, p0;
        ChunkCode(page + c * kChunkBytes, p1, p0);
        spare[kCodeAt[c]] = u8(p1);
        spare[kCodeAt[c] + 1] = u8(p1 >> 8);
        spare[kCodeAt[c] + 2] = u8(p0);
        spare[kCodeAt[c] + 3] = u8(p0 >> 8);
    }
}

void BBMgr_MTK_WSP::BuildTablePage(u32 s, u32 page, const u8* image) {
    u8* buf = m_page_buf[s];
    std::memset(buf, 0xFF, m_page_bytes);
    std::memcpy(buf, image, m_page_bytes);
    if (m_width == 16) BBMgr_SwapEndian(buf, m_page_bytes, nullptr, 16);
    if (page == kNextFreePage) {
        buf[kNextFreeAt] = u8(m_next_free[s]);
        buf[kNextFreeAt + 1] = u8(m_next_free[s] >> 8);
    } else if (page == kBitMaskPage) {
        std::memcpy(buf, m_bitmask[s], m_usBitMaskSize);
    } else {
        const u32 half = m_mainarea_sz_bytes / 2;
        const u32 from = (page - kBbtFirstPage) * half;
        const u32 n = m_usBBTSize - from < half ? m_usBBTSize - from : half;
        std::memcpy(buf, m_bbt[s] + from, n);
    }
    if (m_page_size > 512) UpdateECCLargeBlk(buf);
    if (m_width == 16) BBMgr_SwapEndian(buf, m_page_bytes, nullptr, 16);
}

void BBMgr_MTK_WSP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (!IsTableBlock(block)) return;
    const u32 bbtPages = CeilDiv(m_usBBTSize, m_mainarea_sz_bytes / 2);
    const bool built = page == kNextFreePage || page == kBitMaskPage ||
                       (page >= kBbtFirstPage && page < kBbtFirstPage + bbtPages);
    if (!built) return;
    if (page == kBitMaskPage) dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", int(block), int(page));
    if (page >= kBbtFirstPage) dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", int(block), int(page));
    const u8* image = data[0];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        BuildTablePage(s, page, image);
        data[s] = m_page_buf[s];
    }
    mode = DATA_MODE_PER_SOCKET;
}

BB_SCHEME_REGISTER(0x94, "WSP NAND Training", "BBMgr_MTK_WSP.cpp", BBMgr_MTK_WSP)
