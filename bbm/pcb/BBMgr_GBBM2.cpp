#include "pcb/BBMgr_GBBM2.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_GBBM2";
const char kOsStart[] = "OS: Start block";
const char kOsBlocks[] = "OS: Number of blocks";
// Byte layout of a page of 1024 or 2048 words: four 512-byte sectors, then
// four 16-byte spare groups.
constexpr u32 kSector = 512;
constexpr u32 kGroup = 16;
constexpr u32 kGroupsAt = 4 * kSector;
constexpr u32 kLargePageBytes = kGroupsAt + 4 * kGroup;
}  // namespace

BBMgr_GBBM2::BBMgr_GBBM2(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                         u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                         u32 die_area_start, u32 die_data_start, u32 die_area_end,
                         u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                  flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                  die_data_end, dev_area_size, bb_mark_offset),
      m_bus_width(dev_width),
      m_unlocked_name(RbaLayout::kUnlockedStartName) {}

BBMgr_GBBM2::~BBMgr_GBBM2() {
    if (m_model_dtor_text) dbgprintf("BBMgr_GBBM2: dtor\n");
    FreeBuffers();
}

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_GBBM2>(p, 0); }

void BBMgr_GBBM2::FreeBuffers() {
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
}

RbaLayout BBMgr_GBBM2::Layout() const {
    RbaLayout l;
    l.dev_blocks = m_dev_blocks;
    l.user_blocks = m_user_blocks;
    l.uba_start = m_usUBAStartNo;
    l.unlocked_start = m_UnlockedAreaStartBlk;
    l.rba_start = m_usRBAStartNo;
    l.rba_count = m_usRBABlkAmount;
    return l;
}

void BBMgr_GBBM2::Initialize() {
    FlashProgAPI* api = Host();
    u32 unlocked = 0;
    SFValueGetPrivate(m_unlocked_name, &unlocked, __LINE__, kFile);
    u32 rbaCount = 0;
    SFValueGetPrivate(m_spec_func_RBA_size, &rbaCount, __LINE__, kFile);
    // The RBA holds the three PCB blocks before any replacement; a smaller
    // one would turn the bad-block allowance into a huge unsigned value.
    if (rbaCount < kPcbBlocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrRbaTooSmall);
    m_blk_bad_max = rbaCount - kPcbBlocks;
    BadBlockMgr::Initialize();

    // The large-page plan writes four sectors and four spare groups; a page
    // that is not that big cannot carry it.
    if ((m_page_size == 1024 || m_page_size == 2048) && m_page_sz_bytes < kLargePageBytes)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    if (m_page_size == 512 && m_bus_width == 8 && m_spare_sz_bytes < 16)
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

    char msg[128];
    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u", m_usRBAStartNo, m_usRBABlkAmount);
    api->EvtLogPost(msg);
    SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__, kFile);
    std::snprintf(msg, sizeof msg, "m_usUBAStartNo=%u", m_usUBAStartNo);
    api->EvtLogPost(msg);
    if (m_read_os_settings) {
        u32 unused = 0;
        SFValueGetPrivate(kOsStart, &unused, __LINE__, kFile);
        SFValueGetPrivate(kOsBlocks, &unused, __LINE__, kFile);
    }
    m_UnlockedAreaStartBlk = unlocked;
    std::snprintf(msg, sizeof msg, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
    api->EvtLogPost(msg);
    if (m_after_layout_settings) m_after_layout_settings(*this);

    if (const char* err = Layout().Check()) ErrorThrow(553, __LINE__, kFile, err);
    ImageCount = Layout().ImageCount();

    for (u32 b = NumBlocksReadGet(); b < NumBlocksProgGet(); ++b) {
        api->SectorSelSet(1, b, true);
        api->SectorSelSet(0, b, true);
    }
    api->SectorSelApply();
}

int BBMgr_GBBM2::CalculateReplacementBlks() {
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
        u32 up[2], down[1];
        if (!RbaAssignBlocks(l, m_bb_table[s], n, 2, up, 1, down, 0))
            ErrorThrow(552, __LINE__, kFile, "RBA table overflow");
        m_pcb_block[0][s] = up[0];
        m_pcb_block[1][s] = up[1];
        m_pcb_block[2][s] = down[0];
    }
    return result;
}

void BBMgr_GBBM2::BlockNumTranslate(u32 L, u32* phys) {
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

u32 BBMgr_GBBM2::NumBlocksProgGet() { return ImageCount + kPcbBlocks; }
u32 BBMgr_GBBM2::NumBlocksReadGet() { return ImageCount; }

u32 BBMgr_GBBM2::NumWordsProgPerPageGet(u32 block, u32) {
    // PCB pages always carry their spare bytes.
    if (m_prog_spare == 0 && block < ImageCount) return m_page_size;
    return m_page_size + m_spare_sz;
}

u32 BBMgr_GBBM2::NumWordsReadPerPageGet(u32, u32) {
    return m_prog_spare == 1 ? m_page_size + m_spare_sz : m_page_size;
}

void BBMgr_GBBM2::NewImageDataNotify() {}

bool BBMgr_GBBM2::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate() != 0;
}

void BBMgr_GBBM2::SetSpareAreaValues(u8* main, u8* spare, u8 kind) {
    PcbSpareLayout::SmallPage(main, spare, kind, m_usRBAStartNo, m_dev_blocks, m_pages_per_block);
}

void BBMgr_GBBM2::SetSpareAreaValuesLargeDW(u8*, u8* spare, u8 kind) {
    if (kind > kPcbLockedMap) {
        dbgprintf("special_block = %d\n", int(kind));
        ErrorThrow(552, __LINE__, kFile, "Not a special block.");
    }
    PcbSpareLayout::LargeMarker(spare);
}

int BBMgr_GBBM2::PCBBufferGenerate() {
    int result = CalculateReplacementBlks();
    if (result) return result;
    FlashProgAPI* api = Host();
    const bool swap = m_dev_word_size == 2 && !api->JobInfoFlagGet(8);
    const u32 mainBytes = m_mainarea_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memset(m_buf[kPcbUnlockedMap][s], 0xFF, m_buf_size);
        std::memset(m_buf[kPcbLockedMap][s], 0xFF, m_buf_size);
        const u32 n = m_bb_listed[s];
        if (n > PcbBlockMap::kMaxEntries) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Map table is too small for %u blocks on DUT%u \n", n, s + 1);
            if (FailSocketBadBlocks(s, msg)) result = 1;
            continue;
        }
        for (u8 kind = 0; kind < kPcbBufferKinds; ++kind) {
            u8* b = m_buf[kind][s];
            // Every record starts from an erased page, so a rebuild never
            // keeps bytes of the last power-up (or of its byte exchange).
            std::memset(b, 0xFF, m_buf_size);
            switch (kind) {
            case kPcbUnlockedHeader: PcbHeader::Write(b, PcbHeader::kUnlockedSig, m_pcb_block[1][s]); break;
            case kPcbLockedHeader: PcbHeader::Write(b, PcbHeader::kLockedSig, m_pcb_block[2][s]); break;
            case kPcbUnlockedMap:
                PcbBlockMap::Write(b, mainBytes, m_bb_table[s], n, m_UnlockedAreaStartBlk, m_usRBAStartNo,
                                   m_usRBAStartNo);
                break;
            case kPcbLockedMap:
                PcbBlockMap::Write(b, mainBytes, m_bb_table[s], n, 0, m_UnlockedAreaStartBlk, m_usRBAStartNo);
                break;
            default: break;  // no partition table in this scheme
            }
            u8* spare = b + mainBytes;
            if (m_page_size == 512) {
                if (m_bus_width == 8 || m_small_spare_every_width) SetSpareAreaValues(b, spare, kind);
                else if (m_bus_width == 16) std::memset(spare, 0xFF, m_spare_sz_bytes);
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

void BBMgr_GBBM2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    // A page number equal to the pages per block names no page of the block.
    if (block > NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (block < ImageCount) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    const u32 k = block - ImageCount;
    if (k >= kPcbBlocks) ErrorThrow(40, __LINE__, kFile, nullptr);

    auto blank = [&]() {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_blank;
    };
    auto own = [&](u8 kind) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_buf[kind][s];
    };

    if (m_page_size == 512) {
        if (k == 1 || page == 2 || page == 3) {
            if (k == 2 && page >= 2) {
                BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
                return;
            }
            blank();
            return;
        }
        if (k == 0) own(page < 2 ? kPcbUnlockedHeader : kPcbUnlockedMap);
        else own(page < 2 ? kPcbLockedHeader : kPcbLockedMap);
        return;
    }
    if (m_page_size == 1024) {
        if (k == 1 || page >= 2) {
            blank();
            return;
        }
        const u8 kind = page == 0 ? (k == 0 ? kPcbUnlockedHeader : kPcbLockedHeader)
                                  : (k == 0 ? kPcbUnlockedMap : kPcbLockedMap);
        u8* image = nullptr;
        if (k == 2 && page == 0) {
            DATA_MODE_E m = DATA_MODE_SHARED;
            u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
            BadBlockMgr::PageDataGet(block, 0, m, d, ipi);
            image = d[0];
        }
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* out = m_build[s];
            const u8* rec = m_buf[kind][s];
            const u8* recSpare = rec + m_mainarea_sz_bytes;
            std::memcpy(out, image ? image : m_blank, m_buf_size);
            std::memcpy(out, rec, kSector);
            std::memcpy(out + kSector, rec, kSector);
            std::memcpy(out + kGroupsAt, recSpare, kGroup);
            std::memcpy(out + kGroupsAt + kGroup, recSpare, kGroup);
            if (page == 1) {
                // Sectors 2 and 3 are each a blank sector that starts with
                // the map's head (the map's empty second sector, written
                // twice like sectors 0 and 1).
                std::memcpy(out + 2 * kSector, rec, PcbBlockMap::kHeadBytes);
                std::memcpy(out + 3 * kSector, rec, PcbBlockMap::kHeadBytes);
                std::memcpy(out + kGroupsAt + 2 * kGroup, recSpare, kGroup);
                std::memcpy(out + kGroupsAt + 3 * kGroup, recSpare, kGroup);
            }
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 2048 || m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0x21, "Samsung GBBM2", "BBMgr_GBBM2.cpp", BBMgr_GBBM2)
