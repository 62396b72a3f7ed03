#include "pcb/BBMgr_GBBM2_PIA_RFS121.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "os/ose.h"
#include "pcb/SixBlockPcbPages.h"

namespace {
const char kFile[] = "BBMgr_GBBM2_PIA_RFS121";
const char kFormatName[] = "Partition Table Format start size";
constexpr u32 kSector = 512;
constexpr u32 kGroup = 16;
constexpr u32 kGroupsAt = 4 * kSector;
constexpr u32 kLargePageBytes = kGroupsAt + 4 * kGroup;
}  // namespace

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                               u32 blk_bad_max, u32 page_size, u32 spare_size,
                                               FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                               u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                               u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                  flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                  die_data_end, dev_area_size, bb_mark_offset),
      m_bus_width(dev_width),
      m_unlocked_name(RbaLayout::kUnlockedStartName) {
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() {
    dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n");
    FreeBuffers();
}

BadBlockMgr* BBMgr_GBBM2_PIA_RFS121::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GBBM2_PIA_RFS121>(p, 0);
}

void BBMgr_GBBM2_PIA_RFS121::FreeBuffers() {
    for (auto& kind : m_buf)
        for (auto& b : kind) {
            delete[] b;
            b = nullptr;
        }
    for (auto& b : m_build) {
        delete[] b;
        b = nullptr;
    }
    delete[] m_blank;
    m_blank = nullptr;
    delete[] m_part_table;
    m_part_table = nullptr;
}

RbaLayout BBMgr_GBBM2_PIA_RFS121::Layout() const {
    RbaLayout l;
    l.dev_blocks = m_dev_blocks;
    l.user_blocks = m_user_blocks;
    l.uba_start = m_usUBAStartNo;
    l.unlocked_start = m_UnlockedAreaStartBlk;
    l.rba_start = m_usRBAStartNo;
    l.rba_count = m_usRBABlkAmount;
    return l;
}

void BBMgr_GBBM2_PIA_RFS121::InitializePartInfo() {
    FlashProgAPI* api = Host();
    m_parts.Read(api);
    const u32 n = m_parts.read;
    if (m_parts.ended) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "Partition info number is %u \n", n);
        api->EvtLogPost(msg);
        // The last partition read completely; none when the first is missing.
        const u32 last = n ? n - 1 : 0;
        std::snprintf(msg, sizeof msg,
                      "Last partition info = %u, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n", n,
                      n ? m_parts.id[last] : 0u, n ? m_parts.attribute[last] : 0u, n ? m_parts.start[last] : 0u,
                      n ? m_parts.length[last] : 0u);
        api->EvtLogPost(msg);
    }
    u32 count = 1;
    for (u32 i = 0; i < n; ++i)
        if (m_parts.start[i] && m_parts.length[i]) ++count;
    // The count formula can name one entry more than the table has room
    // for; the table never holds more than its 31 entries.
    if (count > PcbPartTable::kMaxEntries) count = PcbPartTable::kMaxEntries;
    m_partition_num = u8(count);
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_GBBM2_PIA_RFS121::Initialize() {
    InitializePartInfo();
    FlashProgAPI* api = Host();
    u32 unlocked = 0;
    SFValueGetPrivate(m_unlocked_name, &unlocked, __LINE__, kFile);
    u32 rbaCount = 0;
    SFValueGetPrivate(m_spec_func_RBA_size, &rbaCount, __LINE__, kFile);
    if (rbaCount < kPcbBlocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrRbaTooSmall);
    m_blk_bad_max = rbaCount - kPcbBlocks;
    BadBlockMgr::Initialize();

    if ((m_page_size == 1024 || m_page_size == 2048) && m_page_sz_bytes < kLargePageBytes)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    if (m_page_size == 512 && m_bus_width == 8 && m_spare_sz_bytes < 16)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    if (m_page_size == 512 && m_bus_width == 16 && m_spare_sz_bytes < 32)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");

    m_buf_size = (m_page_size + m_spare_sz) * m_dev_word_size;
    FreeBuffers();
    auto alloc = [&]() {
        u8* b = new (std::nothrow) u8[m_buf_size];
        if (!b) ErrorThrow(553, __LINE__, kFile, "Out of memory");
        std::memset(b, 0xFF, m_buf_size);
        return b;
    };
    for (auto& kind : m_buf)
        for (auto& b : kind) b = alloc();
    for (auto& b : m_build) b = alloc();
    m_blank = alloc();
    m_part_table = new (std::nothrow) PcbPartEntry[PcbPartTable::kMaxEntries]();
    if (!m_part_table) ErrorThrow(553, __LINE__, kFile, "Out of memory");

    char msg[128];
    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u", m_usRBAStartNo, m_usRBABlkAmount);
    api->EvtLogPost(msg);
    SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__, kFile);
    std::snprintf(msg, sizeof msg, "m_usUBAStartNo=%u", m_usUBAStartNo);
    api->EvtLogPost(msg);
    m_UnlockedAreaStartBlk = unlocked;
    std::snprintf(msg, sizeof msg, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
    api->EvtLogPost(msg);

    if (const char* err = Layout().Check()) ErrorThrow(553, __LINE__, kFile, err);
    ImageCount = Layout().ImageCount();

    for (u32 b = m_usRBAStartNo; b < m_usRBAStartNo + kPcbBlocks; ++b) {
        api->SectorSelSet(1, b, true);
        api->SectorSelSet(0, b, true);
    }
    api->SectorSelApply();
}

int BBMgr_GBBM2_PIA_RFS121::CalculateReplacementBlks() {
    int result = 0;
    const RbaLayout l = Layout();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = m_bb_listed[s];
        if (n > m_blk_bad_max) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Reserved block array too small, need:%u blocks on DUT%u \n", n, s + 1);
            if (FailSocketBadBlocks(s, msg)) result = 1;
            continue;
        }
        u32 up[4], down[2];
        if (!RbaAssignBlocks(l, m_bb_table[s], n, 4, up, 2, down, 0))
            ErrorThrow(552, __LINE__, kFile, "RBA table overflow");
        for (u32 i = 0; i < 4; ++i) m_pcb_block[i][s] = up[i];
        m_pcb_block[4][s] = down[0];
        m_pcb_block[5][s] = down[1];
        dbgprintf(" m_first_UPCB_blk[%u] = %u m_first_LPCB_blk[%u] = %u\n", s, m_pcb_block[2][s], s,
                  m_pcb_block[4][s]);
    }
    return result;
}

void BBMgr_GBBM2_PIA_RFS121::BlockNumTranslate(u32 L, u32* phys) {
    if (L > NumBlocksProgGet()) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (L < ImageCount) {
        const u64 p = Layout().ImageBlockPhys(L);
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (p >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "effective block number exceeds device size");
            phys[s] = RbaReplacementOf(m_bb_table[s], m_bb_listed[s], u32(p));
        }
        return;
    }
    const u32 k = L - ImageCount;
    if (k >= kPcbBlocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_pcb_block[k][s];
}

u32 BBMgr_GBBM2_PIA_RFS121::NumBlocksProgGet() { return ImageCount + kPcbBlocks; }
u32 BBMgr_GBBM2_PIA_RFS121::NumBlocksReadGet() { return ImageCount + kPcbBlocks; }

u32 BBMgr_GBBM2_PIA_RFS121::NumWordsProgPerPageGet(u32 block, u32) {
    if (m_prog_spare == 0 && block < ImageCount) return m_page_size;
    return m_page_size + m_spare_sz;
}

u32 BBMgr_GBBM2_PIA_RFS121::NumWordsReadPerPageGet(u32, u32) {
    return m_prog_spare == 1 ? m_page_size + m_spare_sz : m_page_size;
}

void BBMgr_GBBM2_PIA_RFS121::NewImageDataNotify() {}

bool BBMgr_GBBM2_PIA_RFS121::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate() != 0;
}

void BBMgr_GBBM2_PIA_RFS121::SetSpareAreaValues(u8* main, u8* spare, u8 kind) {
    PcbSpareLayout::SmallPage(main, spare, kind, m_usRBAStartNo, m_dev_blocks, m_pages_per_block);
}

void BBMgr_GBBM2_PIA_RFS121::SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8 kind) {
    if (kind > kPcbLockedMap) {
        dbgprintf("special_block = %d\n", int(kind));
        ErrorThrow(552, __LINE__, kFile, "Not a special block.");
    }
    u8 g[4];
    GetECC(main, g);
    PcbSpareLayout::LargeMarker(spare);
    std::memcpy(spare + 8, g, 4);
    std::memset(spare + 12, 0xFF, 4);
}

int BBMgr_GBBM2_PIA_RFS121::PCBBufferGenerate() {
    FlashProgAPI* api = Host();
    const u32 blockMain = m_pages_per_block * m_page_size * m_dev_word_size;
    for (u32 i = 0; i < m_partition_num; ++i) {
        u32 bytes = 0;
        SFValueGetPrivate(kFormatName, &bytes, __LINE__, kFile);
        u32 start = m_parts.start[i], length = m_parts.length[i];
        if (bytes) {
            start /= blockMain;
            length /= blockMain;
        }
        m_part_table[i] = PcbPartEntry{m_parts.id[i], m_parts.attribute[i], start, length};
    }
    int result = CalculateReplacementBlks();
    if (result) return result;
    const bool swap = m_dev_word_size == 2 && !api->JobInfoFlagGet(8);
    const u32 mainBytes = m_mainarea_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        for (u8 kind : {u8(kPcbUnlockedMap), u8(kPcbLockedMap), u8(kPcbPartTable)})
            std::memset(m_buf[kind][s], 0xFF, m_buf_size);
        const u32 n = m_bb_listed[s];
        if (n > PcbBlockMap::kMaxEntries) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Map table is too small for %u blocks on DUT%u \n", n, s + 1);
            if (FailSocketBadBlocks(s, msg)) result = 1;
            continue;
        }
        for (u8 kind = 0; kind < kPcbBufferKinds; ++kind) {
            u8* b = m_buf[kind][s];
            std::memset(b, 0xFF, m_buf_size);
            switch (kind) {
            case kPcbUnlockedHeader: PcbHeader::Write(b, PcbHeader::kUnlockedSig, m_pcb_block[3][s]); break;
            case kPcbLockedHeader: PcbHeader::Write(b, PcbHeader::kLockedSig, m_pcb_block[4][s]); break;
            case kPcbPartTable:
                PcbPartTable::Write(b, mainBytes, reinterpret_cast<const u8*>(PcbPartTable::kXsrSig),
                                    PcbPartTable::kVersion11, m_part_table, m_partition_num);
                break;
            case kPcbUnlockedMap:
                PcbBlockMap::Write(b, mainBytes, m_bb_table[s], n, m_UnlockedAreaStartBlk, m_usRBAStartNo,
                                   m_usRBAStartNo);
                break;
            default:
                PcbBlockMap::Write(b, mainBytes, m_bb_table[s], n, 0, m_UnlockedAreaStartBlk, m_usRBAStartNo);
                break;
            }
            u8* spare = b + mainBytes;
            if (m_page_size == 512) {
                if (m_bus_width == 8) SetSpareAreaValues(b, spare, kind);
                else if (m_bus_width == 16) PcbSpareLayout::SmallPageX16(spare, m_spare_sz_bytes);
            } else if (m_page_size == 1024 || m_page_size == 2048) {
                SetSpareAreaValuesLargeDW(b, spare, kind);
            } else if (m_page_size == 256) {
                ErrorThrow(552, __LINE__, kFile, "Under development.");
            } else {
                dbgprintf("m_page_size = %d\n", int(m_page_size));
                ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
            }
            if (swap) PcbSwapWords(b, m_buf_size);
        }
    }
    return result;
}

void BBMgr_GBBM2_PIA_RFS121::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                         ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    if (block > NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (block < ImageCount) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    const u32 k = block - ImageCount;
    if (k >= kPcbBlocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (block == 511) dbgprintf("block_num = 511, blk_num = %u\n", k);

    bool upper = false;
    if (sixblockpcb::PageData(k, page, m_page_size, m_bus_width, m_buf, m_build, m_buf_size, m_blank, mode, data,
                              upper))
        return;
    if (m_page_size == 1024 || m_page_size == 2048) {
        const u8 kind = page == 0 ? (upper ? kPcbUnlockedHeader : kPcbLockedHeader)
                                  : (upper ? kPcbUnlockedMap : kPcbLockedMap);
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* out = m_build[s];
            const u8* rec = m_buf[kind][s];
            const u8* recSpare = rec + m_mainarea_sz_bytes;
            std::memcpy(out, m_blank, m_buf_size);
            std::memcpy(out, rec, kSector);
            std::memcpy(out + kSector, rec, kSector);
            std::memcpy(out + kGroupsAt, recSpare, kGroup);
            std::memcpy(out + kGroupsAt + kGroup, recSpare, kGroup);
            if (page == 0 && !upper) {
                const u8* part = m_buf[kPcbPartTable][s];
                const u8* partSpare = part + m_mainarea_sz_bytes;
                std::memcpy(out + 2 * kSector, part, kSector);
                std::memcpy(out + 3 * kSector, part, kSector);
                std::memcpy(out + kGroupsAt + 2 * kGroup, partSpare, kGroup);
                std::memcpy(out + kGroupsAt + 3 * kGroup, partSpare, kGroup);
            } else if (page == 1) {
                std::memcpy(out + 2 * kSector, rec, PcbBlockMap::kHeadBytes);
                std::memcpy(out + 3 * kSector, rec, PcbBlockMap::kHeadBytes);
                std::memcpy(out + kGroupsAt + 2 * kGroup, recSpare, kGroup);
                std::memcpy(out + kGroupsAt + 3 * kGroup, recSpare, kGroup);
            }
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0x4D, "Samsung GBBM2.2 For PIA File", "BBMgr_GBBM2_PIA_RFS121.cpp", BBMgr_GBBM2_PIA_RFS121)
