#include "pcb/BBMgr_GBBM22_SMDImageFormat.h"

#include <algorithm>
#include <cstring>

#include "ecc/SmEcc512.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_GBBM22_SMDImageFormat";
const char kPartCountName[] = "NumOfPartEntry";
const char kEpiaIdName[] = "EPIAID";
const char kEpiaSizeName[] = "EPIASize";
const char kEpiaInf1Name[] = "EPIAInf1";
const char kEpiaInf2Name[] = "EPIAInf2";
constexpr u32 kSector = PcbScheme::kSector;
constexpr u32 kGroup = PcbScheme::kGroup;
constexpr u32 kSectorPageMain = 4 * kSector;
constexpr u32 kSectorPageSpare = 4 * kGroup;
// Work-buffer order of the kinds, four sockets each.
constexpr u8 kCarveOrder[BBMgr_GBBM22_SMDImageFormat::kKinds] = {0, 1, 3, 4, 2, 6, 5};

constexpr PcbScheme::Plan kPlan = [] {
    PcbScheme::Plan p = PcbScheme::SixBlockPlan();
    p.file = kFile;
    p.kinds = BBMgr_GBBM22_SMDImageFormat::kKinds;
    p.lockedNames = 5;
    p.tableVersion = PcbPartTable::kVersion11;
    p.knownPagesOnly = true;
    p.clearedFirst |= PcbScheme::KindBit(BBMgr_GBBM22_SMDImageFormat::kEpiaKind);
    p.carveOrder = kCarveOrder;
    return p;
}();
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
    : PcbScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                bb_mark_offset),
      m_class_name(className) {
    std::memset(m_epia_text, 0xFF, sizeof m_epia_text);
    dbgprintf("%s::ctor\n", m_class_name);
}

BBMgr_GBBM22_SMDImageFormat::~BBMgr_GBBM22_SMDImageFormat() { dbgprintf("%s: dtor\n", m_class_name); }

BadBlockMgr* BBMgr_GBBM22_SMDImageFormat::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GBBM22_SMDImageFormat>(p, 0);
}

const PcbScheme::Plan& BBMgr_GBBM22_SMDImageFormat::PlanOf() const { return kPlan; }

bool BBMgr_GBBM22_SMDImageFormat::LargePagesFit() const {
    return m_mainarea_sz_bytes == kSectorPageMain && m_spare_sz_bytes >= kSectorPageSpare;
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
    PcbScheme::Initialize();
}

void BBMgr_GBBM22_SMDImageFormat::ReadSchemeSettings() {
    SFValueGetPrivate(kEpiaIdName, &m_epia_id, __LINE__, kFile);
    SFValueGetPrivate(kEpiaSizeName, &m_epia_size, __LINE__, kFile);
    std::memset(m_epia_text, 0xFF, sizeof m_epia_text);
    ReadEpiaText(kEpiaInf1Name, 0);
    ReadEpiaText(kEpiaInf2Name, kEpiaFieldBytes);
}

void BBMgr_GBBM22_SMDImageFormat::MakePartTable() {
    for (u32 i = 0; i < m_part_count; ++i)
        m_part_table[i] = PcbPartEntry{m_parts.id[i], m_parts.attribute[i], m_parts.start[i], m_parts.length[i]};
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

void BBMgr_GBBM22_SMDImageFormat::WriteRecord(u8 kind, u32 s, u8* b) {
    if (kind == 5) {
        PcbHeader::Write(b, PcbHeader::kUnlockedSig, m_pcb_block[2][s]);
    } else if (kind == kEpiaKind) {
        PcbPutLe32(b, m_epia_id);
        PcbPutLe32(b + 4, m_epia_size);
        // 504 text bytes fit the 512-byte record in every main area of at
        // least 512 bytes.
        std::memcpy(b + 8, m_epia_text, 2 * kEpiaFieldBytes);
    } else {
        PcbScheme::WriteRecord(kind, s, b);
    }
}

u8* BBMgr_GBBM22_SMDImageFormat::SectorPage(u32 s, u8 ka, u32 a, u8 kb, u32 b) {
    u8* out = BuildBuf(s);
    std::memset(out, 0xFF, PageBytes());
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
    u32 k = 0;
    if (!PcbPageOf(block, page, mode, data, ipi, kFile, k)) return;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %u\n", k);

    constexpr u8 kNone = kKinds;
    if (k < 2) {
        ServeBlank(DATA_MODE_SHARED, mode, data);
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
            ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
            return;
        }
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = SectorPage(s, ka, a, kb, b);
        return;
    }
    // The 512-word pages follow the six-block plan (Initialize refuses other
    // bus widths).
    bool upper = false;
    if (m_page_size == 512 && SixBlockPage(k, page, mode, data, upper)) return;
    if (m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0x5F, "GBBM v2.2 for SMD Image Format", "BBMgr_GBBM22_SMDImageFormat.cpp",
                   BBMgr_GBBM22_SMDImageFormat)
