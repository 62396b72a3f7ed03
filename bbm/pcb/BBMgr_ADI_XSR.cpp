#include "pcb/BBMgr_ADI_XSR.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "os/ose.h"
#include "pcb/SixBlockPcbPages.h"

namespace {
const char kFile[] = "BBMgr_ADI_XSR";
const char kFormatName[] = "Partition Table Format start size";
const char kBootName[] = "BootCode SizeBlock";
constexpr u32 kSector = 512;
constexpr u32 kGroup = 16;
constexpr u32 kGroupsAt = 4 * kSector;
constexpr u32 kLargePageBytes = kGroupsAt + 4 * kGroup;
}  // namespace

BBMgr_ADI_XSR::BBMgr_ADI_XSR(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                             u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                             u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_bus_width(dev_width),
      m_unlocked_name(RbaLayout::kUnlockedStartName),
      m_boot_name(kBootName) {}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() {
    dbgprintf("BBMgr_ADI_XSR: dtor\n");
    FreeBuffers();
}

BadBlockMgr* BBMgr_ADI_XSR::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_ADI_XSR>(p, 0); }

void BBMgr_ADI_XSR::FreeBuffers() {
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
    delete[] m_empty_map;
    m_empty_map = nullptr;
    delete[] m_part_table;
    m_part_table = nullptr;
}

RbaLayout BBMgr_ADI_XSR::Layout() const {
    // The boot area below block 8 is handled by skipping, so the replacement
    // rules see the locked area start at block 8.
    RbaLayout l;
    l.dev_blocks = m_dev_blocks;
    l.user_blocks = m_user_blocks;
    l.uba_start = kBootBlocks;
    l.unlocked_start = m_UnlockedAreaStartBlk;
    l.rba_start = m_usRBAStartNo;
    l.rba_count = m_usRBABlkAmount;
    return l;
}

u8* BBMgr_ADI_XSR::KindBuf(u8 kind, u32 socket) const {
    return kind == kPcbEmptyMap ? m_empty_map : m_buf[kind % kPcbBufferKinds][socket % kMaxSockets];
}

void BBMgr_ADI_XSR::InitializePartInfo() {
    FlashProgAPI* api = Host();
    m_parts.Read(api);
    const u32 n = m_parts.read;
    if (m_parts.ended) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "Partition info number is %u \n", n);
        api->EvtLogPost(msg);
        // The last partition read completely; zeros when there is none.
        const u32 last = n ? n - 1 : 0;
        std::snprintf(msg, sizeof msg,
                      "Last partition info = %u, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n", n,
                      n ? m_parts.id[last] : 0u, n ? m_parts.attribute[last] : 0u, n ? m_parts.start[last] : 0u,
                      n ? m_parts.length[last] : 0u);
        api->EvtLogPost(msg);
    }
    m_partition_num = u8(n);
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_ADI_XSR::Initialize() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    InitializePartInfo();
    FlashProgAPI* api = Host();
    u32 unlocked = 0;
    SFValueGetPrivate(m_unlocked_name, &unlocked, __LINE__, kFile);
    u32 rbaCount = 0;
    SFValueGetPrivate(m_spec_func_RBA_size, &rbaCount, __LINE__, kFile);
    // Fewer blocks than PCB blocks would wrap the bad-block capacity.
    if (rbaCount < kPcbBlocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrRbaTooSmall);
    m_blk_bad_max = rbaCount - kPcbBlocks;
    BadBlockMgr::Initialize();

    // Only the 512-, 1024- and 2048-word plans exist; refusing the others
    // here keeps every record write inside the page buffers.
    if (m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    if (m_page_size != 512 && m_page_size != 1024 && m_page_size != 2048) {
        dbgprintf("m_page_size = %d\n", int(m_page_size));
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    }
    if (m_page_size == 512 && m_bus_width != 8 && m_bus_width != 16) {
        dbgprintf("m_page_size = %d\n", int(m_page_size));
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    }
    // The large-page plan writes four sectors and four spare groups at fixed
    // offsets; pages that cannot hold them are refused before any buffer is
    // touched.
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
    m_empty_map = alloc();
    for (auto& b : m_build) b = alloc();
    m_blank = alloc();
    m_part_table = new (std::nothrow) PcbPartEntry[PcbPartTable::kMaxEntries]();
    if (!m_part_table) ErrorThrow(553, __LINE__, kFile, "Out of memory");

    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    SFValueGetPrivate(m_boot_name, &m_dwBootLoaderBlks, __LINE__, kFile);
    char msg[128];
    std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u m_dwBootLoaderBlks = %u", m_usRBAStartNo,
                  m_usRBABlkAmount, m_dwBootLoaderBlks);
    api->EvtLogPost(msg);
    m_UnlockedAreaStartBlk = unlocked;
    std::snprintf(msg, sizeof msg, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
    api->EvtLogPost(msg);

    if (m_usRBABlkAmount != rbaCount) ErrorThrow(553, __LINE__, kFile, "RBA block number does not match");
    if (m_user_blocks > m_dev_blocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrImageBlocks);
    if (u64(m_usRBAStartNo) + m_usRBABlkAmount > m_dev_blocks)
        ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrRbaSize);
    if (m_UnlockedAreaStartBlk < kBootBlocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrUnlockedBelowUba);
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrUnlockedInRba);
    if (m_dwBootLoaderBlks >= kBootBlocks)
        ErrorThrow(553, __LINE__, kFile, "bootloader block size overlaps with XSR area");
    // The PCB blocks are the logical blocks right after the image, and the
    // image keeps every block's own number: an image reaching into the RBA
    // would be written over the PCB and replacement blocks.
    if (m_usRBABlkAmount > m_user_blocks || m_user_blocks - m_usRBABlkAmount > m_usRBAStartNo)
        ErrorThrow(553, __LINE__, kFile, "Image blks overlap with RBA area");
    ImageCount = m_user_blocks - m_usRBABlkAmount;

    // Program only the boot code, the image and the six PCB blocks.
    for (u32 b = m_dwBootLoaderBlks; b < kBootBlocks; ++b) api->SectorSelSet(1, b, false);
    for (u32 b = ImageCount; b < ImageCount + kPcbBlocks; ++b) api->SectorSelSet(1, b, true);
    for (u32 b = ImageCount + kPcbBlocks; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
    api->SectorSelApply();
    if (m_user_blocks > m_dev_blocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrImageBlocks);
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool none = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = m_bb_listed[s];
        char msg[160];
        if (n > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %u, on DUT%u, max allowed is %u \n", n, 4 - s,
                          m_blk_bad_max);
        } else {
            u32 boot = 0;
            for (u32 i = 0; i < n; ++i)
                if (m_bb_table[s][i].bad_block < kBootBlocks) ++boot;
            if (boot <= kBootBlocks - m_dwBootLoaderBlks) continue;
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks in BootLoader Area on the device need:%u blocks of padding "
                          "on DUT%u \n",
                          boot, 4 - s);
        }
        if (FailSocketBadBlocks(s, msg)) none = true;
    }
    if (none) return true;
    return PCBBufferGenerate() != 0;
}

int BBMgr_ADI_XSR::CalculateReplacementBlks() {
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
        if (!RbaAssignBlocks(l, m_bb_table[s], n, 4, up, 2, down, kBootBlocks))
            ErrorThrow(552, __LINE__, kFile, "RBA table overflow");
        for (u32 i = 0; i < 4; ++i) m_pcb_block[i][s] = up[i];
        m_pcb_block[4][s] = down[0];
        m_pcb_block[5][s] = down[1];
        dbgprintf(" m_first_UPCB_blk[%u] = %u m_first_LPCB_blk[%u] = %u\n", s, m_pcb_block[2][s], s,
                  m_pcb_block[4][s]);
    }
    return result;
}

void BBMgr_ADI_XSR::BlockNumTranslate(u32 L, u32* phys) {
    if (L > NumBlocksProgGet()) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (L < kBootBlocks && L < ImageCount) {
        // Boot code: the L-th good block counted from block 0.
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u64 p = L, lower = 0;
            for (;;) {
                u32 n = 0;
                for (u32 i = 0; i < m_bb_listed[s]; ++i) {
                    const u32 b = m_bb_table[s][i].bad_block;
                    if (b >= lower && b <= p && b != 0) ++n;
                }
                if (n == 0) break;
                lower = p + 1;
                p += n;
            }
            if (p >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "effective block number exceeds device size");
            phys[s] = u32(p);
        }
        return;
    }
    if (L >= ImageCount) {
        // The PCB blocks follow the image as logical blocks, as PageDataGet
        // and the block counts number them.
        const u32 k = L - ImageCount;
        if (k >= kPcbBlocks) ErrorThrow(40, __LINE__, kFile, nullptr);
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_pcb_block[k][s];
        return;
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 p = RbaReplacementOf(m_bb_table[s], m_bb_listed[s], L);
        if (p >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "effective block number exceeds device size");
        phys[s] = p;
    }
}

u32 BBMgr_ADI_XSR::NumBlocksProgGet() { return ImageCount + kPcbBlocks; }
u32 BBMgr_ADI_XSR::NumBlocksReadGet() { return ImageCount + kPcbBlocks; }

u32 BBMgr_ADI_XSR::NumWordsProgPerPageGet(u32 block, u32) {
    if (m_prog_spare == 0 && block < ImageCount) return m_page_size;
    return m_page_size + m_spare_sz;
}

u32 BBMgr_ADI_XSR::NumWordsReadPerPageGet(u32, u32) {
    return m_prog_spare == 1 ? m_page_size + m_spare_sz : m_page_size;
}

void BBMgr_ADI_XSR::NewImageDataNotify() {}

void BBMgr_ADI_XSR::SetSpareAreaValues(u8* main, u8* spare, u8 kind) {
    // The empty map carries no page address, like the locked-area map.
    PcbSpareLayout::SmallPage(main, spare, kind == kPcbEmptyMap ? u8(kPcbLockedMap) : kind, m_usRBAStartNo,
                              m_dev_blocks, m_pages_per_block);
}

void BBMgr_ADI_XSR::SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8) {
    u8 e[3];
    GetECC(main, e);
    PcbSpareLayout::LargeMarker(spare);
    std::memcpy(spare + 8, e, 3);
    std::memset(spare + 11, 0xFF, 4);
}

int BBMgr_ADI_XSR::PCBBufferGenerate() {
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
        for (u8 kind = 0; kind <= kPcbEmptyMap; ++kind) {
            // Every record is composed afresh from the erased state; the
            // shared empty map in particular is rebuilt (not swapped again)
            // on each socket's pass.
            u8* b = KindBuf(kind, s);
            std::memset(b, 0xFF, m_buf_size);
            switch (kind) {
            case kPcbUnlockedHeader: PcbHeader::Write(b, PcbHeader::kUnlockedSig, m_pcb_block[3][s]); break;
            case kPcbLockedHeader: PcbHeader::Write(b, PcbHeader::kLockedSig, m_pcb_block[5][s]); break;
            case kPcbPartTable:
                PcbPartTable::Write(b, mainBytes, reinterpret_cast<const u8*>(PcbPartTable::kXsrSig),
                                    PcbPartTable::kVersion10, m_part_table, m_partition_num);
                break;
            case kPcbUnlockedMap:
                PcbBlockMap::Write(b, mainBytes, m_bb_table[s], n, m_UnlockedAreaStartBlk, m_usRBAStartNo,
                                   m_usRBAStartNo);
                break;
            case kPcbLockedMap:
                PcbBlockMap::Write(b, mainBytes, m_bb_table[s], n, kBootBlocks, m_UnlockedAreaStartBlk,
                                   m_usRBAStartNo);
                break;
            default: std::memcpy(b, PcbBlockMap::kMagic, sizeof PcbBlockMap::kMagic); break;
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

void BBMgr_ADI_XSR::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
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
        const u8* empty = m_empty_map;
        const u8* emptySpare = empty + m_mainarea_sz_bytes;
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
                std::memcpy(out + 2 * kSector, empty, kSector);
                std::memcpy(out + 3 * kSector, empty, kSector);
                std::memcpy(out + kGroupsAt + 2 * kGroup, emptySpare, kGroup);
                std::memcpy(out + kGroupsAt + 3 * kGroup, emptySpare, kGroup);
            }
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0xAC, "XSR with ADI solution", "BBMgr_ADI_XSR.cpp", BBMgr_ADI_XSR)
