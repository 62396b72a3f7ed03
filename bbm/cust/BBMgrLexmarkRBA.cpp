#include "cust/BBMgrLexmarkRBA.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Lexmark_RBA";
const char kNoMem[] = "No Enough memory allocated\n";
constexpr u32 kSector = 512;
constexpr u32 kSlice = 16;
// Header fields that travel from the assembled header page to page 0.
struct Span {
    u32 from, to;  // inclusive
};
constexpr Span kHeaderSpans[] = {{68, 79}, {104, 111}, {132, 135}};

// The CRC-16/MCRF4XX table of the reflected polynomial 0x8408.
struct CrcTable {
    u16 v[256];
};
constexpr CrcTable MakeCrcTable() {
    CrcTable t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 r = i;
        for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ 0x8408u : r >> 1;
        t.v[i] = u16(r);
    }
    return t;
}
constexpr CrcTable crctbl = MakeCrcTable();

int Parity8(u32 v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return int(v & 1u);
}
}  // namespace

void GenerateECCandCRC_512(const unsigned char* data, unsigned int* ecc, unsigned char* crc) {
    u32 even = 0, odd = 0, all = 0;
    u16 c = 0xFFFF;
    for (u32 i = 0; i < kSector; ++i) {
        const u8 d = data[i];
        all ^= d;
        c = u16((c >> 8) ^ crctbl.v[(c ^ d) & 0xFFu]);
        if (!Parity8(d)) continue;
        for (u32 k = 0; k < 9; ++k) {
            if ((i >> k) & 1u)
                odd ^= 1u << (k + 3);
            else
                even ^= 1u << (k + 3);
        }
    }
    even |= u32(Parity8(all & 0x0F)) << 2 | u32(Parity8(all & 0x33)) << 1 | u32(Parity8(all & 0x55));
    odd |= u32(Parity8(all & 0xF0)) << 2 | u32(Parity8(all & 0xCC)) << 1 | u32(Parity8(all & 0xAA));
    if (ecc) *ecc = (even << 16) | odd;
    if (crc) *crc = u8(c);
}

BBMgrLexmarkRBA::BBMgrLexmarkRBA(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                 u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                 u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_dwReservedBlocks(blk_bad_max),
      m_dwNextReservedBlock(dev_blocks),
      m_dwSwapMode(2),
      m_pTableHeader{},
      m_pReplBlock{},
      m_dwManufacturerId(0),
      m_dwDeviceId(0),
      m_dwTableAddress(0),
      m_iTableFound{-1, -1, -1, -1},
      m_BadBlockInfo_p(nullptr),
      m_pPageBuffer{},
      m_dwMaxErrBitsPerBlock(0xFFFFFFFFu),
      m_dwNoErrAreaStart(0),
      m_dwNoErrAreaBlocks(0) {
    dbgprintf("BBMgrLexmarkRBA: ctor\n");
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA() {
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api && m_pTableHeader[s]) api->MemFree(m_pTableHeader[s]);
        if (api && m_pReplBlock[s]) api->MemFree(m_pReplBlock[s]);
        if (api && m_pPageBuffer[s]) api->MemFree(m_pPageBuffer[s]);
        m_pTableHeader[s] = nullptr;
        m_pReplBlock[s] = nullptr;
        m_pPageBuffer[s] = nullptr;
    }
    if (api && m_BadBlockInfo_p) api->MemFree(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
    dbgprintf("BBMgrLexmarkRBA: dtor\n");
}

BadBlockMgr* BBMgrLexmarkRBA::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrLexmarkRBA>(p, 0); }

void BBMgrLexmarkRBA::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_dwManufacturerId = 255;
    m_dwDeviceId = 255;
    if (!api->SFValueGet("Lex: Manufactory ID", &m_dwManufacturerId))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Lex: Manufactory ID'");
    if (!api->SFValueGet("Lex: Device ID", &m_dwDeviceId))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Lex: Device ID'");
    m_dwReservedBlocks = m_blk_bad_max;
    if (!api->SFValueGet("Lex: Number of Reserved blocks", &m_dwReservedBlocks))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Lex: Number of Reserved blocks'");
    // The read-back looks at 64 entry slots only: a larger reserve could
    // hold replacements that the next power-up no longer knows of, and the
    // blocks behind them would be taken for good ones.
    if (m_dev_blocks < m_dwReservedBlocks || m_dwReservedBlocks > kTableSlots)
        ErrorThrow(553, __LINE__, kFile, "the value of 'Lex: Number of Reserved blocks' is over range!");
    m_dwNextReservedBlock = m_dev_blocks;
    api->SFValueGet("Lex: Next Block of Reserved Area", &m_dwNextReservedBlock);
    // Replacements are numbered down from this block: they must stay on the
    // device and above the blocks the image itself programs, or one block
    // would carry two blocks' data.
    if (m_dwNextReservedBlock > m_dev_blocks ||
        u64(m_dwNextReservedBlock) < u64(NumBlocksProgGet()) + m_dwReservedBlocks)
        ErrorThrow(553, __LINE__, kFile, "the value of 'Lex: Next Block of Reserved Area' is over range!");
    api->SFValueGet("Lex: Data Swap Mode", &m_dwSwapMode);
    m_dwMaxErrBitsPerBlock = 0xFFFFFFFFu;
    m_dwNoErrAreaStart = 0;
    m_dwNoErrAreaBlocks = 0;
    api->SFValueGet("Max Error Bits Per Block", &m_dwMaxErrBitsPerBlock);
    api->SFValueGet("No Error Bits Area: Start Block", &m_dwNoErrAreaStart);
    api->SFValueGet("No Error Bits Area: Num Blocks", &m_dwNoErrAreaBlocks);

    char msg[200];
    std::snprintf(msg, sizeof msg, "Only #%d error-bits allowed at maximum per block\n", int(m_dwMaxErrBitsPerBlock));
    MgrLogMsg(msg, 200);
    std::snprintf(msg, sizeof msg, "#%d Block(s) from #%d DO NOT allow error-bits\n", int(m_dwNoErrAreaBlocks),
                  int(m_dwNoErrAreaStart));
    MgrLogMsg(msg, 200);

    // The table lives at a fixed page of block 0, known only for these two
    // page sizes; on any other device there would be no table to write or
    // to read back.
    if (m_mainarea_sz_bytes == 512)
        m_dwTableAddress = 15360;
    else if (m_mainarea_sz_bytes == 2048)
        m_dwTableAddress = 130048;
    else
        ErrorThrow(553, __LINE__, kFile, "Lexmark RBA table needs 512 or 2048 main-area bytes per page");
    if (m_pages_per_block <= TablePage())
        ErrorThrow(553, __LINE__, kFile, "Lexmark RBA table page lies beyond the block");
    if (m_spare_sz_bytes < (m_mainarea_sz_bytes == 512 ? kSlice : 3 * kSlice))
        ErrorThrow(553, __LINE__, kFile, "Lexmark RBA table pages need a larger spare area");

    for (u32 b = m_dev_blocks - m_dwReservedBlocks; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
    api->SectorSelApply();

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pReplBlock[s])
            m_pReplBlock[s] = static_cast<u32*>(api->MemAlloc((m_dwReservedBlocks ? m_dwReservedBlocks : 1) * 4));
        if (!m_pTableHeader[s]) m_pTableHeader[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!m_pReplBlock[s] || !m_pTableHeader[s]) ErrorThrow(553, __LINE__, kFile, kNoMem);
        if (!m_pPageBuffer[s]) m_pPageBuffer[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        std::memset(m_pTableHeader[s], 0xFF, m_page_sz_bytes);
    }
    if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<u8*>(api->MemAlloc(m_dev_blocks));
    if (!m_BadBlockInfo_p) ErrorThrow(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
}

u32 BBMgrLexmarkRBA::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_dwReservedBlocks;
    return m_user_blocks < room ? m_user_blocks : room;
}

u32 BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrLexmarkRBA::PutField(u8* p, u32 v) const {
    const u8 b0 = u8(v), b1 = u8(v >> 8), b2 = u8(v >> 16), b3 = u8(v >> 24);
    if (m_dwSwapMode == 2) {
        p[0] = b0, p[1] = b1, p[2] = b2, p[3] = b3;
    } else if (m_dwSwapMode == 1) {
        p[0] = b2, p[1] = b3, p[2] = b0, p[3] = b1;
    } else {
        p[0] = b3, p[1] = b2, p[2] = b1, p[3] = b0;
    }
}

u32 BBMgrLexmarkRBA::GetField(const u8* p) const {
    if (m_dwSwapMode == 2) return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    if (m_dwSwapMode == 1) return u32(p[2]) | u32(p[3]) << 8 | u32(p[0]) << 16 | u32(p[1]) << 24;
    return u32(p[3]) | u32(p[2]) << 8 | u32(p[1]) << 16 | u32(p[0]) << 24;
}

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
    for (auto& f : m_iTableFound) f = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& block, int& page) {
    if (index != 0) return 0;
    block = 0;
    page = int(TablePage());
    return 1;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, u16** pages) {
    if (index != 0) return 0;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(active & (1u << s))) continue;
        u8* t = m_pTableHeader[s];
        if (!t || !m_BadBlockInfo_p) ErrorThrow(32, __LINE__, kFile, "assert failed: m_pTableHeader");
        std::memset(t, 0xFF, m_page_sz_bytes);
        if (pages && pages[s]) {
            BBTable_Flexmemcpy(t, reinterpret_cast<u8*>(pages[s]), m_mainarea_sz + m_spare_sz, 0);
            BBMgr_SwapEndian(t, 0, nullptr, 0);
        }
        for (u32 k = 0; k < kTableSlots; ++k) {
            const u32 bad = GetField(t + EntryOffset() + 4 * k) >> 16;
            if (bad == 0xFFFF) continue;
            // A slot naming a block this device does not have is not one of
            // ours: it must not reach past the bad-block map.
            if (bad >= m_dev_blocks) continue;
            m_BadBlockInfo_p[bad] |= u8(1u << s);
        }
        m_iTableFound[s] = 0;
    }
    return 1;
}

bool BBMgrLexmarkRBA::BB_GetBadBlockInfo(u8* info) {
    if (!info || !m_BadBlockInfo_p) return false;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s)
        if ((active & (1u << s)) && m_iTableFound[s] == -1) return false;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

bool BBMgrLexmarkRBA::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    FlashProgAPI* api = Host();
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = m_bb_listed[s];
        if (n > m_dwReservedBlocks) {
            char msg[120];
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(n),
                          int(4 - s), int(m_dwReservedBlocks));
            api->EvtLogPost(msg);
            if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1)) noneLeft = true;
            continue;
        }
        const BadBlkTable* list = m_bb_table[s];
        for (u32 i = 0; i < n; ++i) {
            u32 rank = 0;
            for (u32 j = 0; j < n; ++j)
                if (list[j].bad_block <= list[i].bad_block) ++rank;
            m_pReplBlock[s][i] = m_dwNextReservedBlock - rank;
        }
        u8* t = m_pTableHeader[s];
        std::memset(t, 0xFF, m_page_sz_bytes);
        PutField(t + 68, m_dwManufacturerId + (m_dwDeviceId << 8));
        PutField(t + 72, m_mainarea_sz * m_pages_per_block);
        PutField(t + 76, m_dev_blocks * m_mainarea_sz * m_pages_per_block);
        PutField(t + 104, m_blk_bad_max);
        PutField(t + 108, m_dwTableAddress);
        PutField(t + 132, m_mainarea_sz_bytes);
        for (u32 i = 0; i < n; ++i)
            PutField(t + kEntriesAt + 4 * i, (list[i].bad_block << 16) | (m_pReplBlock[s][i] & 0xFFFFu));
    }
    return noneLeft;
}

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32* phys, u32) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = m_bb_listed[s] <= m_dwReservedBlocks ? m_bb_listed[s] : 0;
        const BadBlkTable* list = m_bb_table[s];
        u32 b = logical;
        // Each step moves to a replacement; more steps than entries means
        // the replacements chase each other round a ring of bad blocks and
        // no good block is left for this one.
        for (u32 steps = 0;; ++steps) {
            u32 i = 0;
            while (i < n && list[i].bad_block != b) ++i;
            if (i == n) break;
            if (steps == n) ErrorThrow(40, __LINE__, kFile, nullptr);
            b = m_pReplBlock[s][i];
        }
        if (b >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
        phys[s] = b;
    }
}

void BBMgrLexmarkRBA::SealSector(u8* page, u32 sector, u32 slice) const {
    u8 in[kSector];
    for (u32 g = 0; g < kSector / 4; ++g)
        for (u32 i = 0; i < 4; ++i) in[4 * g + i] = page[sector + 4 * g + 3 - i];
    unsigned int e = 0;
    unsigned char c = 0;
    GenerateECCandCRC_512(in, &e, &c);
    u8* sp = page + m_mainarea_sz_bytes + slice;
    sp[0] = 0x00;
    sp[1] = sp[2] = sp[3] = c;
    for (u32 k = 0; k < 3; ++k)
        for (u32 i = 0; i < 4; ++i) sp[4 + 4 * k + i] = u8(e >> (8 * i));
}

void BBMgrLexmarkRBA::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block != 0 || (page != 0 && page != TablePage())) return;
    FlashProgAPI* api = Host();
    const u8* image = data[0];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pPageBuffer[s]) m_pPageBuffer[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!m_pPageBuffer[s]) ErrorThrow(553, __LINE__, kFile, kNoMem);
        u8* b = m_pPageBuffer[s];
        const u8* t = m_pTableHeader[s];
        std::memcpy(b, image, m_page_sz_bytes);
        if (page == 0) {
            for (const Span& sp : kHeaderSpans) std::memcpy(b + sp.from, t + sp.from, sp.to - sp.from + 1);
            SealSector(b, 0, 0);
        } else {
            const u32 n = m_bb_listed[s] <= m_dwReservedBlocks ? m_bb_listed[s] : 0;
            std::memcpy(b + EntryOffset(), t + kEntriesAt, 4 * n);
            if (m_mainarea_sz_bytes == 512)
                SealSector(b, 0, 0);
            else
                SealSector(b, 1024, 32);
        }
        data[s] = b;
    }
    mode = DATA_MODE_PER_SOCKET;
}

void BBMgrLexmarkRBA::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGetRead(block, page, data, ipi);
}

u32 BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int block) {
    const int64_t from = int32_t(m_dwNoErrAreaStart);
    const int64_t to = from + int32_t(m_dwNoErrAreaBlocks);
    return (block >= from && block < to) ? 0u : 0xFFFFFFFFu;
}

u32 BBMgrLexmarkRBA::TotallyErrorBitsAllowedInBlock(int) { return m_dwMaxErrBitsPerBlock; }

BB_SCHEME_REGISTER(0xDE, "Lexmark RBA style", "BBMgr_Lexmark_RBA.cpp", BBMgrLexmarkRBA)
