#include "cust/BBMgr_PantechH9_Skip.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_PantechH9_Skip";

// Layout of the logical system block.
constexpr u32 kOfsVersion = 0x000;
constexpr u32 kOfsParams = 0x200;
constexpr u32 kOfsDrive[3] = {0x210, 0x2B4, 0x358};
constexpr u32 kOfsRecord[3] = {0xA00, 0x1200, 0x1A00};
constexpr u32 kOfsVersionEnd = 0x3E00;
// Drive parameters (start, length in 1/16 block): drive 0 from block 1
// for 383 blocks, drive 1 from 384 for 640, drive 2 from 1024 for 1024.
constexpr u32 kDriveParams[3][3] = {
    {0x00010001u, 16u, 6128u}, {0x00010001u, 6144u, 10240u}, {0x00010001u, 16384u, 16384u}};
// Limits of the three size settings.
constexpr u32 kSizeMax[3] = {384, 640, 1023};
// First block of each partition.
constexpr u32 kPartStart[3] = {0, 384, 1024};

// Field x^10 + x^3 + 1; the generator (x + a^0) ... (x + a^5) as the
// logarithms of its coefficients of x^5 .. x^0.
constexpr u32 kFieldPoly = 0x409;
constexpr u32 kGenLog[6] = {966, 303, 603, 308, 976, 15};

void Put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

u32 Get32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

u8 Reverse8(u8 b) {
    u8 r = 0;
    for (int i = 0; i < 8; ++i) r = u8(r | (((b >> i) & 1u) << (7 - i)));
    return r;
}
}  // namespace

const char* const BBMgr_PantechH9_Skip::m_sBootDMSSSize = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData1Size = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData2Size = "Pantech_Skip: Data 2 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_nand_nfs_id = "OKNFS1S0";
const char* const BBMgr_PantechH9_Skip::m_OKNFS_SYS_VER = "OKNFS_SYS_FAT_100S";

BBMgr_PantechH9_Skip::BBMgr_PantechH9_Skip(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                           u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                           u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                           u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_dwPantechPartEnd{},
      m_dwPantechPartBlocks{},
      m_dwBlockMap{},
      m_pSysBlock{},
      m_pSysBlockImage{},
      m_pCurSysBlock(nullptr),
      m_GfAlog{},
      m_GfLog{} {
    init_gf_table();
}

BBMgr_PantechH9_Skip::~BBMgr_PantechH9_Skip() {
    dbgprintf("BBMgr_PantechH9_Skip: dtor\n");
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api && m_dwBlockMap[s]) api->MemFree(m_dwBlockMap[s]);
        if (api && m_pSysBlock[s]) api->MemFree(m_pSysBlock[s]);
        if (api && m_pSysBlockImage[s]) api->MemFree(m_pSysBlockImage[s]);
        m_dwBlockMap[s] = nullptr;
        m_pSysBlock[s] = nullptr;
        m_pSysBlockImage[s] = nullptr;
    }
    m_pCurSysBlock = nullptr;
}

BadBlockMgr* BBMgr_PantechH9_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_PantechH9_Skip>(p, 0);
}

u32 BBMgr_PantechH9_Skip::SwapEndian(u32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

u32 BBMgr_PantechH9_Skip::getLogicalPartion(u32 block) {
    // The target's file system files the first block of data 1 (384) and
    // of data 2 (1024) under the drive below it; the records must read as
    // it expects them.
    if (block > kPartStart[2]) return 2;
    if (block > kPartStart[1]) return 1;
    return 0;
}

void BBMgr_PantechH9_Skip::init_gf_table() {
    u32 a = 1;
    for (u32 i = 0; i < 1023; ++i) {
        m_GfAlog[i] = a;
        a <<= 1;
        if (a & 0x400u) a ^= kFieldPoly;
    }
    for (u32 i = 1023; i < 2047; ++i) m_GfAlog[i] = m_GfAlog[i - 1023];
    for (u32 v = 0; v < 1024; ++v) m_GfLog[v] = 0;
    for (u32 i = 1023; i-- > 0;) m_GfLog[m_GfAlog[i]] = i;  // the smallest exponent wins
}

void BBMgr_PantechH9_Skip::ecc_gen_ecc(const u8* in, u8* out) const {
    for (u32 g = 0; g < 130; ++g) {
        out[4 * g] = in[4 * g + 3];
        out[4 * g + 1] = in[4 * g + 2];
        out[4 * g + 2] = in[4 * g + 1];
        out[4 * g + 3] = in[4 * g];
    }
    u32 q[6] = {0, 0, 0, 0, 0, 0};
    for (u32 k = 0; k < 520; ++k) {
        const u32 sym = u32(Reverse8(out[k])) << 2;
        const u32 f = sym ^ q[0];
        for (u32 i = 0; i < 5; ++i) q[i] = (f ? m_GfAlog[m_GfLog[f] + kGenLog[i]] : 0u) ^ q[i + 1];
        q[5] = f ? m_GfAlog[m_GfLog[f] + kGenLog[5]] : 0u;
    }
    // Four 0 bits, then bits 0 .. 9 of q0, q1, ..., q5, most significant
    // bit of each byte first.
    u64 bits = 0;
    for (u32 j = 0; j < 6; ++j)
        for (u32 b = 0; b < 10; ++b) bits |= u64((q[j] >> b) & 1u) << (59 - (10 * j + b));
    for (u32 k = 0; k < 8; ++k) out[520 + k] = u8(bits >> (56 - 8 * k));
}

void BBMgr_PantechH9_Skip::ConvertPage(const u8* logical, u32 page, u8* out) const {
    u8 scratch[kPhysPage];
    std::memset(scratch, 0xFF, sizeof scratch);
    for (u32 k = 0; k < 4; ++k) std::memcpy(scratch + kSector * k, logical + 512 * k, 512);
    if (page < 2) {
        // The first two pages carry logical bytes 2000 .. 2003 in sector
        // 0's spare; page columns 2048 .. 2051 stay erased.
        std::memcpy(scratch + 512, logical + 2000, 4);
        std::memset(scratch + 2048, 0xFF, 4);
    }
    for (u32 k = 0; k < 4; ++k) ecc_gen_ecc(scratch + kSector * k, out + kSector * k);
}

void BBMgr_PantechH9_Skip::Initialize() {
    FlashProgAPI* api = Host();
    static const char* const kTooLarge[3] = {"Too many bytes in Boot and DMSS Code", "Data 1 Size too large",
                                             "Data 2 Size too large"};
    const char* const names[3] = {m_sBootDMSSSize, m_sData1Size, m_sData2Size};
    for (u32 i = 0; i < kParts; ++i) {
        // An absent size is an empty partition.
        u32 v = 0;
        if (!api->SFValueGet(names[i], &v)) v = 0;
        if (v > kSizeMax[i]) ErrorThrow(553, __LINE__, kFile, kTooLarge[i]);
        m_dwPantechPartBlocks[i] = v;
    }
    // The partitions and the system block are laid out for 2048 blocks of
    // at least 8 pages of 2048 + 64 bytes; the maps and pages handed out
    // would not fit another device.
    if (m_dev_blocks < kDeviceBlocks || m_pages_per_block < kSysPages || m_mainarea_sz_bytes != 2048 ||
        m_page_sz_bytes != kPhysPage)
        ErrorThrowF(553, __LINE__, kFile,
                    "Pantech Bad Block Management needs %u blocks of %u pages of 2048 + 64 bytes.",
                    unsigned(kDeviceBlocks), unsigned(kSysPages));
    m_dwPantechPartEnd[0] = 384;
    m_dwPantechPartEnd[1] = 1024;
    m_dwPantechPartEnd[2] = 2047;

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_dwBlockMap[s]) m_dwBlockMap[s] = static_cast<u32*>(api->MemAlloc(4 * m_dev_blocks));
        if (!m_dwBlockMap[s]) ErrorThrow(32, __LINE__, kFile, "assert failed: m_dwBlockMap");
        for (u32 b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kNoBlock;
    }

    for (u32 i = 0; i < kParts; ++i)
        for (u32 b = kPartStart[i] + m_dwPantechPartBlocks[i]; b < (i + 1 < kParts ? kPartStart[i + 1] : 2047u); ++b)
            api->SectorSelSet(1, b, false);
    api->SectorSelSet(1, 0, true);
    api->SectorSelApply();

    BadBlockMgr::Initialize();
    dbgprintf("Initialize Function Out\n");
}

u32 BBMgr_PantechH9_Skip::NumBlocksProgGet() {
    // An allowance beyond the device leaves no room rather than wrapping.
    const u32 room = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
    return m_user_blocks < room ? m_user_blocks : room;
}

u32 BBMgr_PantechH9_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_PantechH9_Skip::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 p = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : kNoBlock;
        if (p == kNoBlock) ErrorThrow(553, __LINE__, kFile, "A bad block (unused) padding sector is being translated.");
        phys[s] = p;
    }
}

bool BBMgr_PantechH9_Skip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    CheckInitialized(__LINE__);
    BMPBufferGenerate();
    return false;
}

void BBMgr_PantechH9_Skip::BMPBufferGenerate() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        init_system_block(s);
        fill_h9_system_parameters(s);
        MapBlocks(s);
        gen_nand_system_block_image(s);
    }
}

void BBMgr_PantechH9_Skip::init_system_block(u32 s) {
    FlashProgAPI* api = Host();
    if (!m_pSysBlock[s] && !m_pSysBlockImage[s]) {
        m_pSysBlock[s] = static_cast<u8*>(api->MemAlloc(kSysBytes));
        m_pSysBlockImage[s] = static_cast<u8*>(api->MemAlloc(kSysImageBytes));
    }
    if (!m_pSysBlock[s] || !m_pSysBlockImage[s]) ErrorThrow(32, __LINE__, kFile, "assert failed: m_pSysBlock");
    std::memset(m_pSysBlock[s], 0xFF, kSysBytes);
    std::memset(m_pSysBlockImage[s], 0xFF, kSysImageBytes);
    m_pCurSysBlock = m_pSysBlock[s];
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(u32 s) {
    u8* b = m_pSysBlock[s];
    const size_t verLen = std::strlen(m_OKNFS_SYS_VER) + 1;
    std::memcpy(b + kOfsVersion, m_OKNFS_SYS_VER, verLen);
    std::memcpy(b + kOfsVersionEnd, m_OKNFS_SYS_VER, verLen);
    Put32(b + kOfsParams, 3);
    Put32(b + kOfsParams + 4, 13);
    Put32(b + kOfsParams + 8, 11);
    for (u32 d = 0; d < kParts; ++d) {
        for (u32 k = 0; k < 3; ++k) Put32(b + kOfsDrive[d] + 4 * k, kDriveParams[d][k]);
        u8* r = b + kOfsRecord[d];
        std::memcpy(r, m_nand_nfs_id, 8);
        Put32(r + 8, 0);
        std::memcpy(r + kRecordBytes - 8, m_nand_nfs_id, 8);
    }
}

void BBMgr_PantechH9_Skip::add_bad_block(u32 drive, u32 block) {
    dbgprintf("add_bad_block drive = %d, bad_block = %d\n", int(drive), int(block));
    u8* r = m_pCurSysBlock + kOfsRecord[drive];
    const u32 count = Get32(r + 8);
    // The record holds 507 entries before its closing signature.
    if (count >= kRecordEntries) ErrorThrow(553, __LINE__, kFile, "Too many bad blocks for the drive record.");
    Put32(r + 12 + 4 * count, block * 16);
    Put32(r + 8, count + 1);
}

void BBMgr_PantechH9_Skip::MapBlocks(u32 s) {
    dbgprintf("MapBlocks Function In Socket Count = %d\n", int(s));
    u32* map = m_dwBlockMap[s];
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
    m_pCurSysBlock = m_pSysBlock[s];
    const u32 n = NumBlocksProgGet();
    for (u32 part = 0; part < kParts; ++part) {
        const u32 first = kPartStart[part];
        const u32 end = part == 2 ? n : first + m_dwPantechPartBlocks[part];
        u32 j = first;
        for (u32 i = first; i < end; ++i) {
            while (j < m_dev_blocks && IsListedBad(s, j)) {
                add_bad_block(getLogicalPartion(j), j);
                ++j;
            }
            // The framework keeps a socket's bad blocks below the reserve
            // at the device end; a walk past the device is refused anyway.
            if (j >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
            map[i] = j;
            ++j;
        }
        if (part < 2 && j > kPartStart[part + 1])
            ErrorThrow(553, __LINE__, kFile, "Device Block in block map exceeds device FS start.");
    }
}

void BBMgr_PantechH9_Skip::gen_nand_system_block_image(u32 s) {
    for (u32 p = 0; p < kSysPages; ++p)
        ConvertPage(m_pSysBlock[s] + kLogicalPage * p, p, m_pSysBlockImage[s] + kPhysPage * p);
}

void BBMgr_PantechH9_Skip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", int(block), int(page));
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block != 0 || page >= kSysPages) return;
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (!m_pSysBlockImage[s]) ErrorThrow(32, __LINE__, kFile, "assert failed: m_pSysBlockImage");
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        data[s] = m_pSysBlockImage[s] + kPhysPage * page;
        dbgprintf("\n\n\n SKT num = %d\n\n", int(s));
        char line[16 * 3 + 16];
        for (u32 off = 0; off < kPhysPage; off += 16) {
            int n = std::snprintf(line, sizeof line, "%08X :", unsigned(off));
            for (u32 i = 0; i < 16 && n > 0 && size_t(n) < sizeof line; ++i)
                n += std::snprintf(line + n, sizeof line - size_t(n), "%02X ", unsigned(data[s][off + i]));
            dbgprintf("%s\n", line);
        }
    }
}

BB_SCHEME_REGISTER(0x76, "Pantech Bad Block Management", "BBMgr_PantechH9_Skip.cpp", BBMgr_PantechH9_Skip)
