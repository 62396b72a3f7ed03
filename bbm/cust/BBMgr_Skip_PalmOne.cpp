#include "cust/BBMgr_Skip_PalmOne.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_PalmOne";
const char kNoMem[] = "No Enough memory allocated\n";
constexpr u8 kHead[4] = {0xCE, 0xFA, 0xAD, 0xBA};
constexpr u8 kTail[4] = {0xAF, 0xDE, 0xFE, 0xCA};

void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
}  // namespace

u32 BBMgr_Skip_PalmOne::crctab[256];

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() {
    dbgprintf("BBMgr_Skip_PalmOne: dtor\n");
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        void* bufs[] = {m_pBadBlkHi[s], m_pBadBlkLo[s], m_pBadBlkList[s], m_pListPage[s]};
        for (void* b : bufs)
            if (b && api) api->MemFree(b);
        m_pBadBlkHi[s] = m_pBadBlkLo[s] = m_pListPage[s] = nullptr;
        m_pBadBlkList[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_Skip_PalmOne::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_PalmOne>(p, 0); }

void BBMgr_Skip_PalmOne::Initialize() {
    FlashProgAPI* api = Host();
    // Bytes CE FA AD BA and AF DE FE CA in memory, whatever the host order.
    std::memcpy(&m_dwHeadMagic, kHead, 4);
    std::memcpy(&m_dwTailMagic, kTail, 4);
    // The page buffer and the CRC are counted in bytes: on a 16-bit device
    // the word counts would not describe the page, so it is not supported.
    if (m_dev_width != 8) ErrorThrow(553, __LINE__, kFile, "Skip PalmOne supports 8-bit devices only");
    // Every entry the checks may keep must fit in the main area of page 15
    // between the magic words and the count.
    if (12 + 4 * u64(m_blk_bad_max) > m_mainarea_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "Too many bad blocks allowed for the bad block list page");
    const u32 pageBytes = m_mainarea_sz_bytes + m_spare_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pBadBlkHi[s]) m_pBadBlkHi[s] = static_cast<u8*>(api->MemAlloc(m_dev_blocks));
        if (!m_pBadBlkLo[s]) m_pBadBlkLo[s] = static_cast<u8*>(api->MemAlloc(m_dev_blocks));
        // One 32-bit entry per block (not per two blocks): a device whose
        // list holds more than half its blocks must not overrun it.
        if (!m_pBadBlkList[s]) m_pBadBlkList[s] = static_cast<u32*>(api->MemAlloc(4 * m_dev_blocks));
        if (!m_pListPage[s]) m_pListPage[s] = static_cast<u8*>(api->MemAlloc(pageBytes));
        if (!m_pBadBlkHi[s] || !m_pBadBlkLo[s] || !m_pBadBlkList[s] || !m_pListPage[s])
            ErrorThrow(553, __LINE__, kFile, kNoMem);
        std::memset(m_pListPage[s], 0xFF, pageBytes);
        std::memset(m_pBadBlkList[s], 0xFF, 4 * size_t(m_dev_blocks));
        m_dwListCount[s] = 0;
    }
    m_bb_mark_offset = m_page_size == 2048 ? 0 : 5;
    BadBlockMgr::Initialize();
}

u32 BBMgr_Skip_PalmOne::NumBlocksProgGet() {
    const u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_user_blocks < usable ? m_user_blocks : usable;
}

u32 BBMgr_Skip_PalmOne::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_PalmOne::BlockNumTranslate(u32 logical, u32* phys) {
    SkipTranslate(logical, phys, 0, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

bool BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
    const bool none = BadBlockMgr::BadBlocksReadNotify();
    MapBlocks();
    return none;
}

void BBMgr_Skip_PalmOne::MapBlocks() {
    FlashProgAPI* api = Host();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const BadBlkTable* list = m_bb_table[s];
        const u32 n = list ? m_bb_listed[s] : 0;
        u32 early = 0;
        for (u32 k = 0; k < n; ++k) {
            const u32 b = list[k].bad_block;
            if (b < 4) {
                if (early >= 2) {
                    char msg[64];
                    std::snprintf(msg, sizeof msg, "Too many early bad blocks on Skt%d", int(s));
                    api->EvtLogPost(msg);
                    api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1);
                }
                ++early;
            }
            m_pBadBlkLo[s][k] = u8(b);
            m_pBadBlkHi[s][k] = u8(b >> 8);
        }
        for (u32 k = 0; k < n; ++k) m_pBadBlkList[s][k] = u32(m_pBadBlkLo[s][k]) | u32(m_pBadBlkHi[s][k]) << 8;
        m_dwListCount[s] = n;
    }
}

u32 BBMgr_Skip_PalmOne::CrcOffset() const {
    // Spare byte 0 is the factory mark of the large-page devices: the CRC
    // goes one byte further there.
    if (m_page_size == 2048) return m_mainarea_sz_bytes + 1;
    return m_mainarea_sz_bytes & ~3u;
}

void BBMgr_Skip_PalmOne::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block != 0 || page != kListPage) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    const u32 pageBytes = m_mainarea_sz_bytes + m_spare_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* p = m_pListPage[s];
        if (!p) ErrorThrow(32, __LINE__, kFile, "assert failed: m_pListPage");
        std::memset(p, 0xFF, pageBytes);
        const u32 n = m_dwListCount[s];
        std::memcpy(p, &m_dwHeadMagic, 4);
        Put32(p + 4, n);
        for (u32 k = 0; k < n; ++k) Put32(p + 8 + 4 * k, m_pBadBlkList[s][k] & 0xFFFFu);
        std::memcpy(p + 8 + 4 * n, &m_dwTailMagic, 4);
        crc32_init();
        Put32(p + CrcOffset(), calc_crc(p, m_mainarea_sz_bytes));
        data[s] = p;
    }
}

void BBMgr_Skip_PalmOne::crc32_init() {
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        crctab[i] = c;
    }
}

u32 BBMgr_Skip_PalmOne::calc_crc(const u8* bytes, u32 length) {
    if (!bytes || length < 4) return 0xFFFFFFFFu;
    u32 r = ~(u32(bytes[0]) << 24 | u32(bytes[1]) << 16 | u32(bytes[2]) << 8 | u32(bytes[3]));
    for (u32 i = 4; i < length; ++i) r = ((r << 8) | bytes[i]) ^ crctab[r >> 24];
    return ~r;
}

u32 BBMgr_Skip_PalmOne::EndianSwap(u32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

u16 BBMgr_Skip_PalmOne::EndianSwap(u16 v) { return u16((v >> 8) | (v << 8)); }

BB_SCHEME_REGISTER(0x27, "Skip PalmOne", "BBMgr_Skip_PalmOne.cpp", BBMgr_Skip_PalmOne)
