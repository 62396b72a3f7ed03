#include "pcb/BBMgr_GBBM22_SMDImageFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "ecc/SmEcc512.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_GBBM22_SMDImageFormat";
const char kPartCountName[] = "NumOfPartEntry";
const char kEpiaIdName[] = "EPIAID";
const char kEpiaSizeName[] = "EPIASize";
const char kEpiaInf1Name[] = "EPIAInf1";
const char kEpiaInf2Name[] = "EPIAInf2";
constexpr u32 kSector = 512;
constexpr u32 kGroup = 16;
constexpr u32 kSectorPageMain = 4 * kSector;
constexpr u32 kSectorPageSpare = 4 * kGroup;
// Work-buffer order of the kinds, four sockets each.
const u8 kCarveOrder[BBMgr_GBBM22_SMDImageFormat::kKinds] = {0, 1, 3, 4, 2, 6, 5};
}  // namespace

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                         u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                         FlashProgAPI* flash_api_p, u8 dev_width,
                                                         u32 die_area_start, u32 die_data_start,
                                                         u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                                                         u32 bb_mark_offset)
    : BBMgr_GBBM22_SMDImageFormat(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                                  flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                                  die_data_end, dev_area_size, bb_mark_offset, kFile) {}

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                         u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                         FlashProgAPI* flash_api_p, u8 dev_width,
                                                         u32 die_area_start, u32 die_data_start,
                                                         u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                                                         u32 bb_mark_offset, const char* className)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_bus_width(dev_width),
      m_unlocked_name(RbaLayout::kUnlockedStartName),
      m_class_name(className) {
    std::memset(m_epia_text, 0xFF, sizeof m_epia_text);
    dbgprintf("%s::ctor\n", m_class_name);
}

BBMgr_GBBM22_SMDImageFormat::~BBMgr_GBBM22_SMDImageFormat() {
    dbgprintf("%s: dtor\n", m_class_name);
    FreeBuffers();
}

BadBlockMgr* BBMgr_GBBM22_SMDImageFormat::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GBBM22_SMDImageFormat>(p, 0);
}

void BBMgr_GBBM22_SMDImageFormat::FreeBuffers() {
    // The kind buffers lie in the host's work buffer and are not ours.
    for (auto& b : m_build) {
        delete[] b;
        b = nullptr;
    }
    delete[] m_blank;
    m_blank = nullptr;
    delete[] m_part_table;
    m_part_table = nullptr;
}

RbaLayout BBMgr_GBBM22_SMDImageFormat::Layout() const {
    RbaLayout l;
    l.dev_blocks = m_dev_blocks;
    l.user_blocks = m_user_blocks;
    l.uba_start = m_usUBAStartNo;
    l.unlocked_start = m_UnlockedAreaStartBlk;
    l.rba_start = m_usRBAStartNo;
    l.rba_count = m_usRBABlkAmount;
    return l;
}

u32 BBMgr_GBBM22_SMDImageFormat::MapCapacity() const {
    // Sector pages carry map sectors 0 and 1; the 512-word plans only the
    // first sector.  A socket with more entries would lose some silently.
    return (m_page_size == 512 ? 1u : 2u) * PcbBlockMap::kMaxEntries;
}

void BBMgr_GBBM22_SMDImageFormat::ReadEpiaText(const char* name, u32 at) {
    char* text = nullptr;
    if (!Host()->SFStringGet(name, &text) || !text) return;  // an absent text stays erased
    // The text and its terminator, never more than the field and never
    // past the end of the host's text.
    size_t n = 0;
    while (n < kEpiaFieldBytes && text[n]) ++n;
    if (n < kEpiaFieldBytes) ++n;
    std::memcpy(m_epia_text + at, text, n);
}

void BBMgr_GBBM22_SMDImageFormat::Initialize() {
    FlashProgAPI* api = Host();
    SFValueGetPrivate(kPartCountName, &m_part_count, __LINE__, kFile);
    if (m_part_count > PcbPartTable::kMaxEntries)
        ErrorThrow(553, __LINE__, kFile, "NumOfPartEntry exceeds 31 partitions");
    u32* const fields[4] = {m_parts.id, m_parts.attribute, m_parts.start, m_parts.length};
    for (u32 i = 0; i < m_part_count; ++i)
        for (int f = 0; f < 4; ++f) {
            char name[40];
            PcbPartitionList::Name(name, sizeof name, i + 1, f);
            SFValueGetPrivate(name, &fields[f][i], __LINE__, kFile);
        }
    m_parts.read = m_part_count;

    SFValueGetPrivate(m_unlocked_name, &m_unlocked_value, __LINE__, kFile);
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
    // Sector pages are 2048 main bytes and four 16-byte spare groups; other
    // large geometries have no plan.
    if ((m_page_size == 1024 || m_page_size == 2048) &&
        (m_mainarea_sz_bytes != kSectorPageMain || m_spare_sz_bytes < kSectorPageSpare))
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    if (m_page_size == 512 && m_bus_width == 8 && m_spare_sz_bytes < 16)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    if (m_page_size == 512 && m_bus_width == 16 && m_spare_sz_bytes < 32)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");

    m_page_bytes = (m_page_size + m_spare_sz) * m_dev_word_size;
    void* work = nullptr;
    const u32 workBytes = api->WorkBufGet(&work);
    if (!work || u64(workBytes) < u64(m_page_bytes) * kKinds * kMaxSockets)
        ErrorThrow(545, __LINE__, kFile, "Work buffer too small for the PCB pages");
    u8* at = static_cast<u8*>(work);
    for (u8 kind : kCarveOrder)
        for (u32 s = 0; s < kMaxSockets; ++s) {
            m_kind[kind][s] = at;
            std::memset(at, 0xFF, m_page_bytes);
            at += m_page_bytes;
        }
    FreeBuffers();
    auto alloc = [&]() {
        u8* b = new (std::nothrow) u8[m_page_bytes];
        if (!b) ErrorThrow(553, __LINE__, kFile, "Out of memory");
        std::memset(b, 0xFF, m_page_bytes);
        return b;
    };
    for (auto& b : m_build) b = alloc();
    m_part_table = new (std::nothrow) PcbPartEntry[PcbPartTable::kMaxEntries]();
    if (!m_part_table) ErrorThrow(553, __LINE__, kFile, "Out of memory");
    m_blank = alloc();

    char msg[128];
    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u", m_usRBAStartNo, m_usRBABlkAmount);
    api->EvtLogPost(msg);
    SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__, kFile);
    std::snprintf(msg, sizeof msg, "m_usUBAStartNo=%u", m_usUBAStartNo);
    api->EvtLogPost(msg);
    m_UnlockedAreaStartBlk = m_unlocked_value;
    std::snprintf(msg, sizeof msg, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
    api->EvtLogPost(msg);
    SFValueGetPrivate(kEpiaIdName, &m_epia_id, __LINE__, kFile);
    SFValueGetPrivate(kEpiaSizeName, &m_epia_size, __LINE__, kFile);
    std::memset(m_epia_text, 0xFF, sizeof m_epia_text);
    ReadEpiaText(kEpiaInf1Name, 0);
    ReadEpiaText(kEpiaInf2Name, kEpiaFieldBytes);

    if (const char* err = Layout().Check()) ErrorThrow(553, __LINE__, kFile, err);
    ImageCount = Layout().ImageCount();

    // The six PCB logical blocks follow the image; select those (they are
    // the RBA's first six block numbers only when the image starts at 0 and
    // covers the whole device).
    for (u32 b = ImageCount; b < ImageCount + kPcbBlocks; ++b) {
        api->SectorSelSet(1, b, true);
        api->SectorSelSet(0, b, true);
    }
    api->SectorSelApply();
}

int BBMgr_GBBM22_SMDImageFormat::CalculateReplacementBlks() {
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

void BBMgr_GBBM22_SMDImageFormat::BlockNumTranslate(u32 L, u32* phys) {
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

u32 BBMgr_GBBM22_SMDImageFormat::NumBlocksProgGet() { return ImageCount + kPcbBlocks; }
u32 BBMgr_GBBM22_SMDImageFormat::NumBlocksReadGet() { return ImageCount; }

u32 BBMgr_GBBM22_SMDImageFormat::NumWordsProgPerPageGet(u32 block, u32) {
    return (m_prog_spare || block >= ImageCount) ? m_page_size + m_spare_sz : m_page_size;
}

u32 BBMgr_GBBM22_SMDImageFormat::NumWordsReadPerPageGet(u32, u32) {
    return m_prog_spare == 1 ? m_page_size + m_spare_sz : m_page_size;
}

void BBMgr_GBBM22_SMDImageFormat::NewImageDataNotify() {}

bool BBMgr_GBBM22_SMDImageFormat::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate() != 0;
}

void BBMgr_GBBM22_SMDImageFormat::SetSpareAreaValues(u8* main, u8* spare, u8 kind) {
    // The second unlocked header and the EPIA record carry no page address.
    PcbSpareLayout::SmallPage(main, spare, kind >= kPcbEmptyMap ? u8(kPcbLockedMap) : kind, m_usRBAStartNo,
                              m_dev_blocks, m_pages_per_block);
}

void BBMgr_GBBM22_SMDImageFormat::SetSpareAreaValuesLargeDW(u8*, u8* spare, u8 kind) {
    if (kind >= kKinds) {
        dbgprintf("special_block = %d\n", int(kind));
        ErrorThrow(552, __LINE__, kFile, "Not a special block.");
    }
    PcbSpareLayout::LargeMarker(spare);
}

void BBMgr_GBBM22_SMDImageFormat::WriteMap(u8* dst, u32 s, u32 lo, u32 hi) const {
    const u32 sectors = std::min<u32>(kMapSectors, m_mainarea_sz_bytes / kSector);
    for (u32 j = 0; j < sectors; ++j) std::memcpy(dst + j * kSector, PcbBlockMap::kMagic, PcbBlockMap::kHeadBytes);
    const u32 room = sectors * PcbBlockMap::kMaxEntries;
    u32 written = 0;
    for (u32 i = 0; i < m_bb_listed[s] && written < room; ++i) {
        const BadBlkTable& e = m_bb_table[s][i];
        if (e.bad_block < lo || e.bad_block >= hi) continue;
        const u32 sector = written / PcbBlockMap::kMaxEntries;
        u8* p = dst + sector * kSector + PcbBlockMap::kHeadBytes +
                (written % PcbBlockMap::kMaxEntries) * PcbBlockMap::kEntryBytes;
        PcbPutLe16(p, e.bad_block);
        PcbPutLe16(p + 2, e.repl_block - m_usRBAStartNo);
        ++written;
    }
}

int BBMgr_GBBM22_SMDImageFormat::PCBBufferGenerate() {
    FlashProgAPI* api = Host();
    for (u32 i = 0; i < m_part_count; ++i)
        m_part_table[i] = PcbPartEntry{m_parts.id[i], m_parts.attribute[i], m_parts.start[i], m_parts.length[i]};
    int result = CalculateReplacementBlks();
    if (result) return result;
    const bool swap = m_dev_word_size == 2 && !api->JobInfoFlagGet(8);
    const u32 mainBytes = m_mainarea_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        for (u8 kind : {u8(3), u8(4), u8(1), kEpiaKind}) std::memset(KindBuf(kind, s), 0xFF, m_page_bytes);
        const u32 n = m_bb_listed[s];
        if (n > MapCapacity()) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Map table is too small for %u blocks on DUT%u \n", n, s + 1);
            if (FailSocketBadBlocks(s, msg)) result = 1;
            continue;
        }
        for (u8 kind = 0; kind < kKinds; ++kind) {
            u8* b = KindBuf(kind, s);
            std::memset(b, 0xFF, m_page_bytes);
            switch (kind) {
            case 0: PcbHeader::Write(b, PcbHeader::kUnlockedSig, m_pcb_block[3][s]); break;
            case 1:
                PcbPartTable::Write(b, mainBytes, reinterpret_cast<const u8*>(PcbPartTable::kXsrSig),
                                    PcbPartTable::kVersion11, m_part_table, m_part_count);
                break;
            case 2: PcbHeader::Write(b, PcbHeader::kLockedSig, m_pcb_block[5][s]); break;
            case 3: WriteMap(b, s, m_UnlockedAreaStartBlk, m_usRBAStartNo); break;
            case 4: WriteMap(b, s, 0, m_UnlockedAreaStartBlk); break;
            case 5: PcbHeader::Write(b, PcbHeader::kUnlockedSig, m_pcb_block[2][s]); break;
            default: {
                u8* e = b;
                PcbPutLe32(e, m_epia_id);
                PcbPutLe32(e + 4, m_epia_size);
                // 504 text bytes fit the 512-byte record in every main area
                // of at least 512 bytes.
                std::memcpy(e + 8, m_epia_text, 2 * kEpiaFieldBytes);
                break;
            }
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
            if (swap) PcbSwapWords(b, m_page_bytes);
        }
    }
    return result;
}

u8* BBMgr_GBBM22_SMDImageFormat::SectorPage(u32 s, u8 ka, u32 a, u8 kb, u32 b) {
    u8* out = m_build[s];
    std::memset(out, 0xFF, m_page_bytes);
    auto put = [&](u8 kind, u32 sector, u32 half) {
        const u8* src = KindBuf(kind, s);
        const u8* data = src + sector * kSector;
        u8 code[3];
        ecc::sm_ecc512(data, code, true);
        for (u32 c = 0; c < 2; ++c) {
            std::memcpy(out + (2 * half + c) * kSector, data, kSector);
            u8* g = out + kSectorPageMain + (2 * half + c) * kGroup;
            std::memcpy(g, src + m_mainarea_sz_bytes, kGroup);
            std::memcpy(g + 8, code, 3);
        }
    };
    put(ka, a, 0);
    if (kb < kKinds) put(kb, b, 1);
    return out;
}

void BBMgr_GBBM22_SMDImageFormat::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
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

    auto blank = [&](DATA_MODE_E m) {
        mode = m;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_blank;
    };
    auto own = [&](u8 kind) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = KindBuf(kind, s);
    };
    constexpr u8 kNone = kKinds;
    if (k < 2) {
        blank(DATA_MODE_SHARED);
        return;
    }
    if (m_page_size == 1024 || m_page_size == 2048) {
        const bool wide = m_page_size == 1024;  // the 16-bit plan
        u8 ka = kNone, kb = kNone;
        u32 a = 0, b = 0;
        if (page == 0) {
            if (k == 2) ka = 0, kb = wide ? kNone : kEpiaKind;
            else if (k == 3 && !wide) ka = 5, kb = kEpiaKind;
            else if (k == 4) ka = 2, kb = 1;
        } else if (page == 1) {
            if (k == 2 || (k == 3 && !wide)) ka = 3, kb = 3, b = 1;
            else if (k == 4) ka = 4, kb = 4, b = 1;
        }
        if (ka == kNone) {
            blank(DATA_MODE_PER_SOCKET);
            return;
        }
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = SectorPage(s, ka, a, kb, b);
        return;
    }
    if (m_page_size == 512 && m_bus_width == 8) {
        u8 kind = kNone;
        if (k == 2) kind = page < 2 ? 0 : page < 4 ? kNone : 3;
        else if (k == 4) kind = page < 2 ? 2 : page < 4 ? 1 : 4;
        if (kind == kNone) blank(DATA_MODE_PER_SOCKET);
        else own(kind);
        return;
    }
    if (m_page_size == 512 && m_bus_width == 16) {
        u8 kind = kNone;
        DATA_MODE_E blankMode = DATA_MODE_PER_SOCKET;
        if (k == 2 || k == 4) {
            if (page == 0) kind = k == 2 ? 0 : 2;
            else if (page == 1) kind = k == 2 ? kNone : 1;
            else if (page < 4) kind = k == 2 ? 3 : 4;
            else blankMode = DATA_MODE_SHARED;
        }
        if (kind == kNone) {
            blank(blankMode);
            return;
        }
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            std::memcpy(m_build[s], KindBuf(kind, s), m_page_bytes);
            std::memcpy(m_build[s] + kSector, KindBuf(kind, s), kSector);
            data[s] = m_build[s];
        }
        return;
    }
    if (m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0x5F, "GBBM v2.2 for SMD Image Format", "BBMgr_GBBM22_SMDImageFormat.cpp",
                   BBMgr_GBBM22_SMDImageFormat)
