#include "pskip/BBMgr_Skip_Partition_Table.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ecc/Bch8Ecc.h"
#include "os/ose.h"
#include "PskipCommon.h"

namespace {

const char kFile[] = "BBMgr_Skip_Partition_Table";

// The map-page layout is fixed whatever the settings.
constexpr u32 kMainBytes = 4096;
constexpr u32 kSectorBytes = 512;
constexpr u32 kSectors = 8;
constexpr u32 kSpareSlice = 16;      // spare bytes per sector
constexpr u32 kEccInput = 515;       // sector + first 3 bytes of its slice
constexpr u32 kMapBlocks = 8;        // table blocks carrying map pages
constexpr u32 kGroups = 236;         // groups of 16 logical blocks in the map
constexpr u32 kLastGroup = kGroups - 1;
constexpr u32 kFixedFirst = 64;      // the 24 fixed entries: logical 64 + 2n
constexpr u32 kFixedEntries = 24;
constexpr u32 kGroupEntries = 8;

// Field offsets in the main area.
constexpr u32 kFixedAt = 12;
constexpr u32 kGroupEvenAt = 1208;
constexpr u32 kGroupOddAt = 16;
constexpr u32 kPairAt = 1804;
constexpr u32 kFreeCountAt = 2256;
constexpr u32 kFreeListAt = 2260;
constexpr u32 kGoodAt = 3284;
constexpr u32 kLostAt = 3288;
// The free-area list must end before the good-block count.
constexpr u32 kMaxFreePairs = (kGoodAt - kFreeListAt) / 4;

// Defaults of the settings.
constexpr u32 kDefTableStart = 64;
constexpr u32 kDefTableLength = 3776;
constexpr u32 kDefDataStart = 112;
constexpr u32 kDefFree = 208;

}  // namespace

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                       u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                       FlashProgAPI* flash_api_p, u8 dev_width,
                                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr},
      m_dwDevPartitionSt{0, kDefTableStart},
      m_dwDevPartitionLen{0, kDefTableLength},
      m_dwDataPartitionStart(kDefDataStart),
      m_dwFreeBlockNum(kDefFree),
      m_dwGoodBlocks{0, 0, 0, 0},
      m_dwLostBlocks{0, 0, 0, 0},
      m_dwFreeMapped{0, 0, 0, 0} {}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
    for (auto& b : m_pPageBuf) pskip::FreeHost(api, b);
}

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_Partition_Table>(p, 0);
}

void BBMgr_Skip_Partition_Table::Initialize() {
    FlashProgAPI* api = Host();
    // The fields and parity positions of the map pages exist only on this
    // page layout.
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSectors * kSpareSlice)
        ErrorThrow(553, __LINE__, kFile,
                   "Skip in Partitions with Table needs 4096-byte pages with 16 spare bytes per sector");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pPageBuf[s]) {
            m_pPageBuf[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
            if (!m_pPageBuf[s]) ErrorThrow(553, __LINE__, kFile, "Not enough memory for the map pages");
        }
        if (!m_dwBlockMap[s]) m_dwBlockMap[s] = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);
    }
    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    m_dwDevPartitionSt[1] = kDefTableStart;
    m_dwDevPartitionLen[1] = kDefTableLength;
    m_dwDataPartitionStart = kDefDataStart;
    m_dwFreeBlockNum = kDefFree;
    api->SFValueGet("SPWT:Table Partition Start Block", &m_dwDevPartitionSt[1]);
    api->SFValueGet("SPWT:Table Partition Block Number", &m_dwDevPartitionLen[1]);
    api->SFValueGet("SPWT:Data Partition Start Block", &m_dwDataPartitionStart);
    api->SFValueGet("SPWT:Free Block Numer", &m_dwFreeBlockNum);
    for (u32 i = 0; i < 2; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = "
                      "0x%X\n",
                      int(i), unsigned(m_dwDevPartitionSt[i]), unsigned(m_dwDevPartitionLen[i]),
                      unsigned(m_dwFreeBlockNum), unsigned(m_dwDataPartitionStart));
        api->EvtLogPost(line);
    }
    // The table partition runs from its start to the free area; its blocks
    // that must map, and the free area itself, have to fit that, and the
    // free-area list has to fit its place in the map page.
    const u64 tableStart = m_dwDevPartitionSt[1];
    if (m_dwFreeBlockNum > m_dev_blocks || tableStart > m_dev_blocks - m_dwFreeBlockNum ||
        tableStart + m_dwDevPartitionLen[1] > m_dev_blocks - m_dwFreeBlockNum)
        ErrorThrow(553, __LINE__, kFile, "SPWT partitions exceed device size.");
    if ((u64(m_dwFreeBlockNum) + 1) / 2 > kMaxFreePairs)
        ErrorThrow(553, __LINE__, kFile, "SPWT:Free Block Numer too large for the map page.");

    for (u64 b = u64(m_dwDevPartitionSt[0]) + m_dwDevPartitionLen[0]; b < tableStart; ++b)
        api->SectorSelSet(1, u32(b), false);
    api->SectorSelApply();
    BadBlockMgr::Initialize();
}

u32 BBMgr_Skip_Partition_Table::MapEntry(u32 s, u32 logical) const {
    return (s < kMaxSockets && m_dwBlockMap[s] && logical < m_dev_blocks) ? m_dwBlockMap[s][logical]
                                                                          : pskip::kUnmapped;
}

bool BBMgr_Skip_Partition_Table::MapBlocks() {
    FlashProgAPI* api = Host();
    bool noneLeft = false;
    const u32 ts = m_dwDevPartitionSt[1];
    const u32 freeStart = m_dev_blocks - m_dwFreeBlockNum;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* map = m_dwBlockMap[s];
        if (!map) ErrorThrow(32, __LINE__, kFile, "assert failed: m_dwBlockMap[s] != NULL");
        pskip::FillUnmapped(map, m_dev_blocks);
        m_dwFreeMapped[s] = 0;
        const pskip::BadList bad(*this, s);

        // Partition 0 from block 0, then the table partition from its start.
        u64 p = m_dwDevPartitionSt[0];
        for (u64 l = 0; l < ts; l += 2) {
            p = pskip::NextGoodPair(bad, p);
            pskip::MapSet(map, m_dev_blocks, l, p);
            pskip::MapSet(map, m_dev_blocks, l + 1, p + 1);
            p += 2;
        }
        p = ts;
        for (u64 l = ts; l < freeStart; l += 2) {
            p = pskip::NextGoodPair(bad, p);
            pskip::MapSet(map, m_dev_blocks, l, p);
            pskip::MapSet(map, m_dev_blocks, l + 1, p + 1);
            p += 2;
        }
        bool fits = true;
        if (m_dwDevPartitionLen[1] != 0) {
            const u32 last = ts + m_dwDevPartitionLen[1] - 1;
            const u32 at = map[last];
            if (at == pskip::kUnmapped || at >= m_dev_blocks) {
                fits = false;
                dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", int(last), int(m_dev_blocks), int(at));
                dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", int(last + 1));
                char msg[100];
                std::snprintf(msg, sizeof msg, "Not enough blocks in partition %d on DUT%d \n", 1,
                              int(SocketNumChange(s + 1)));
                if (pskip::FailSocket(api, s, msg)) noneLeft = true;
            }
        }
        // The free area follows the table partition on the device.
        if (fits) {
            for (u64 l = freeStart; l < m_dev_blocks; l += 2) {
                p = pskip::NextGoodPair(bad, p);
                pskip::MapSet(map, m_dev_blocks, l, p);
                pskip::MapSet(map, m_dev_blocks, l + 1, p + 1);
                if (p >= m_dev_blocks) break;
                p += 2;
                ++m_dwFreeMapped[s];
            }
        }
    }
    return noneLeft;
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    const u32 ts = m_dwDevPartitionSt[1];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const pskip::BadList bad(*this, s);
        u32 lost = 0;
        for (u32 i = 0; i < bad.Count(); ++i) {
            const u32 b = bad.At(i);
            if (b >= ts) lost += 2;
            // Both blocks of a pair bad: the pair is lost once.
            if ((b & 1u) == 0 && i + 1 < bad.Count() && bad.At(i + 1) == b + 1) ++i;
        }
        m_dwLostBlocks[s] = lost;
        const u32 room = m_dev_blocks - ts;
        m_dwGoodBlocks[s] = room > lost ? room - lost : 0;
    }
    // A table partition that fits no socket leaves nothing to program.
    return noneLeft;
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = MapEntry(s, logical);
}

u32 BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
    const u32 n = m_dwFreeBlockNum <= m_dev_blocks ? m_dev_blocks - m_dwFreeBlockNum : 0;
    return m_user_blocks < n ? m_user_blocks : n;
}

u32 BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_Partition_Table::UpdateInfo(u8* field, u32 value) {
    field[0] = u8(value);
    field[1] = u8(value >> 8);
    field[2] = 0;
    field[3] = 0;
}

void BBMgr_Skip_Partition_Table::Swap2BEdian(u8* buf, u32 length) {
    for (u32 i = 0; i + 1 < length; i += 2) {
        const u8 t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

void BBMgr_Skip_Partition_Table::Swap3BEdian(u8* buf, u32 length) {
    for (u32 i = 0; i + 2 < length; i += 3) {
        const u8 t = buf[i];
        buf[i] = buf[i + 2];
        buf[i + 2] = t;
    }
}

void BBMgr_Skip_Partition_Table::Ecc_13B_BCH(unsigned char* data, unsigned char* parity, int length) {
    ecc::Ecc_13B_BCH(data, parity, length);
}

void BBMgr_Skip_Partition_Table::Encode(u8* page, u32 sector) const {
    u8 msg[kEccInput];
    u8* slice = page + m_mainarea_sz_bytes + sector * kSpareSlice;
    std::memcpy(msg, page + sector * kSectorBytes, kSectorBytes);
    std::memcpy(msg + kSectorBytes, slice, kEccInput - kSectorBytes);
    Ecc_13B_BCH(msg, slice + 3, int(kEccInput));
}

void BBMgr_Skip_Partition_Table::Patch(u32 s, u8* page, u32 block, u32 pageNo, u32 q) const {
    const u64 groupFirst = u64(m_dwDataPartitionStart) + 16u * u64(q);
    auto entry = [&](u64 logical) { return logical < m_dev_blocks ? MapEntry(s, u32(logical)) : pskip::kUnmapped; };
    if (pageNo & 1u) {
        for (u32 m = 0; m < kGroupEntries; ++m) UpdateInfo(page + kGroupOddAt + 4 * m, entry(groupFirst + 2 * m));
        Encode(page, 0);
        return;
    }
    for (u32 n = 0; n < kFixedEntries; ++n) UpdateInfo(page + kFixedAt + 4 * n, entry(kFixedFirst + 2 * n));
    for (u32 m = 0; m < kGroupEntries; ++m) UpdateInfo(page + kGroupEvenAt + 4 * m, entry(groupFirst + 2 * m));
    UpdateInfo(page + kPairAt, entry(2u * (block / 2u)));
    const bool last = q == kLastGroup;
    if (last) {
        UpdateInfo(page + kFreeCountAt, m_dwFreeMapped[s]);
        const u64 freeStart = u64(m_dev_blocks) - m_dwFreeBlockNum;
        for (u32 m = 0; m < m_dwFreeMapped[s] && m < kMaxFreePairs; ++m)
            UpdateInfo(page + kFreeListAt + 4 * m, entry(freeStart + 2 * m));
    }
    UpdateInfo(page + kGoodAt, m_dwGoodBlocks[s]);
    UpdateInfo(page + kLostAt, m_dwLostBlocks[s]);
    if (last) {
        for (u32 i = 0; i < kSectors; ++i) Encode(page, i);
    } else {
        for (u32 i : {0u, 2u, 3u, 6u}) Encode(page, i);
    }
}

void BBMgr_Skip_Partition_Table::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                             ImagePageInfo& ipi) {
    const u32 ts = m_dwDevPartitionSt[1];
    const u32 half = m_pages_per_block / 2;
    const bool tableBlock = block >= ts && u64(block) < u64(ts) + kMapBlocks;
    const u32 pair = tableBlock ? (block - ts) / 2 : 0;
    // Pair 3 carries map groups only while they stay below the last one.
    const bool beyondMap = tableBlock && pair == 3 && (3 * u64(half) >= kGroups || page / 2 >= kGroups - 3 * half);
    if (!tableBlock || beyondMap || page >= m_pages_per_block || !m_pPageBuf[0]) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    u8* img[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    DATA_MODE_E m = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, m, img, ipi);
    const u32 q = pair * half + page / 2;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memcpy(m_pPageBuf[s], img[0], m_page_sz_bytes);
        Patch(s, m_pPageBuf[s], block, page, q);
        data[s] = m_pPageBuf[s];
    }
}

void BBMgr_Skip_Partition_Table::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    // Read-back pages land at their own image position.
    BadBlockMgr::PageDataGetRead(block, page, data, ipi);
}

BB_SCHEME_REGISTER(0xB7, "Skip in Partitions with Table", "BBMgr_Skip_Partition_Table.cpp",
                   BBMgr_Skip_Partition_Table)
