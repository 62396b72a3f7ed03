/*
 * Presents the image with one extra logical block appended, the mark block, whose pages are
 * generated here instead of being read from the image. Initialize fixes its logical number,
 * allocates the page buffers and selects it for programming; translation then pins it to the
 * device's last block while the rest goes through BBMgr_Skip. BadBlocksReadNotify must run before
 * the list page is requested, because it raises m_bSetBBTable, which switches that page from image
 * data to the bad-block table of each socket.
 */
#include "mtk/BBMgr_MTK6516.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_MTK6516.cpp";
constexpr u32 kMarkLen = 41;
}  // namespace

const char BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

BBMgr_MTK6516::~BBMgr_MTK6516() {
    for (auto& p : m_list) {
        if (p && m_flash_api_p) m_flash_api_p->MemFree(p);
        p = nullptr;
    }
    if (m_shared && m_flash_api_p) m_flash_api_p->MemFree(m_shared);
    m_shared = nullptr;
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MTK6516>(p, 0); }

u8* BBMgr_MTK6516::Alloc(u32 bytes) {
    u8* p = static_cast<u8*>(Host()->MemAlloc(bytes));
    // ErrorThrow has to leave the function here, since the memset below writes through p.
    if (!p) ErrorThrow(553, __LINE__, kFile, "Out of memory");
    std::memset(p, 0, bytes);
    return p;
}

void BBMgr_MTK6516::Initialize() {
    BBMgr_Skip::Initialize();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
    m_bSetBBTable = 0;
    u32 pos = 0;
    if (!Host()->SFValueGet("BB: mark position", &pos)) pos = 0;
    // The code value selects 24; a missing setting gives 0. The position counts 16-bit words into
    // the spare area, so 24 on a 2048-byte main area means byte 2096.
    m_mark_pos = pos == kDefaultPositionCode ? 24u : pos;
    // The mark byte and the list must lie in the page.
    if (u64(m_mainarea_sz_bytes / 2) * 2 + u64(m_mark_pos) * 2 >= m_page_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "BB: mark position is beyond the spare area");
    // The list page needs four bytes for each possible bad block. The text needs 42 bytes, not 41,
    // because the 16-bit exchange also touches the byte after the terminating zero.
    if (u64(m_blk_bad_max) * 4u > m_page_sz_bytes || m_page_sz_bytes < kMarkLen + 1)
        ErrorThrow(552, __LINE__, kFile, "Page too small for the mark block");
    // NumBlocksProgGet already includes the extra block, so this is the number just behind the
    // image: 1000 skip-mapped blocks give mark block 1000.
    m_mark_block = NumBlocksProgGet() - 1;
    // Buffers left by an earlier Initialize are released first, so a repeated call does not leak
    // them.
    for (auto& p : m_list) {
        if (p) m_flash_api_p->MemFree(p);
        p = Alloc(m_page_sz_bytes);
    }
    if (m_shared) m_flash_api_p->MemFree(m_shared);
    m_shared = Alloc(m_page_sz_bytes);
    Host()->SectorSelSet(1, m_mark_block, true);
    Host()->SectorSelApply();
}

u32 BBMgr_MTK6516::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

u32 BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_MTK6516::NeedBBMStyleErase() { return true; }

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (m_initialized && logical == m_mark_block) {
        // The target finds the mark block at the device's end, good or bad.
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dev_blocks - 1;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    bool failed = BBMgr_Skip::BadBlocksReadNotify();
    // The mark block is fixed on the last block: a socket whose bad blocks
    // push the image's last block onto it would get both written there.
    const unsigned active = LM_Phapi::ActiveDUTMaskGet();
    // SkipBlock gives the physical place of the image's last block, which must stay below the
    // device's last block. With 1024 blocks, 1022 passes and 1023 fails the socket. The test on
    // m_mark_block keeps m_mark_block - 1 from wrapping when there is no image block.
    for (u32 s = 0; s < kMaxSockets && !failed && m_mark_block > 0; ++s) {
        if (!(active & (1u << s)) || SkipBlock(s, m_mark_block - 1, 0) < m_dev_blocks - 1) continue;
        char msg[96];
        std::snprintf(msg, sizeof msg, "Too many bad blocks on Skt%d for the mark block", int(SocketNumChange(s + 1)));
        failed = FailSocketBadBlocks(s, msg);
    }
    dbgprintf("MARK = %s\n", MARK);
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", int(m_bSetBBTable));
    return failed;
}

void BBMgr_MTK6516::SwapBuff(unsigned char* buf, unsigned long bytes) {
    if (!buf) return;
    for (unsigned long i = 0; i + 1 < bytes; i += 2) {
        const unsigned char t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

// With 64 pages the text goes on pages 0, 1, 60 and 62. Adding to p instead of subtracting from n
// avoids wrapping on very small blocks.
bool BBMgr_MTK6516::IsTextPage(u32 page) const {
    const u64 p = page, n = m_pages_per_block;
    return p == 0 || p == 1 || p + 4 == n || p + 2 == n;
}

void BBMgr_MTK6516::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!m_initialized || block != m_mark_block) {
        BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    if (page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (page + 1 == m_pages_per_block) {
        // The list page: the image's until the lists of this power-up stand.
        if (!m_bSetBBTable) {
            BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
            return;
        }
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* b = m_list[s];
            std::memset(b, 0, m_page_sz_bytes);
            // Each entry is stored with its high byte first, so block 0x123 becomes 00 00 01 23.
            // Unused entries stay zero, and the second condition stops the list at the end of the
            // page.
            for (u32 i = 0; i < m_bb_listed[s] && 4u * i + 4u <= m_page_sz_bytes; ++i) {
                const u32 v = m_bb_table[s][i].bad_block;
                b[4 * i] = u8(v >> 24);
                b[4 * i + 1] = u8(v >> 16);
                b[4 * i + 2] = u8(v >> 8);
                b[4 * i + 3] = u8(v);
            }
            data[s] = b;
        }
        mode = DATA_MODE_PER_SOCKET;
        return;
    }
    std::memset(m_shared, 0xFF, m_page_sz_bytes);
    if (IsTextPage(page)) {
        std::memcpy(m_shared, MARK, kMarkLen);
        // On a 16-bit bus each word carries its first character in its low
        // byte: the text exchanged in pairs, with the whole word its
        // terminating zero belongs to.
        if (m_dev_width == 16) SwapBuff(m_shared, kMarkLen + 1);
        m_shared[2 * (m_mainarea_sz_bytes / 2 + m_mark_pos)] = 0x00;
    }
    mode = DATA_MODE_SHARED;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_shared;
}

BB_SCHEME_REGISTER(0xEE, "MTK Android Nand Writer 6516", "BBMgr_MTK6516.cpp", BBMgr_MTK6516)
