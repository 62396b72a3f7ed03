/*
 * Maps a partitioned image around bad blocks and keeps bad-block tables, with error-correcting
 * codes, at the top of the device. Initialize reads and checks the partitions, selects the blocks
 * to program and allocates the maps and page buffers. At power-up the BB_ methods look for
 * existing tables in the top four blocks and collect their entries in m_BadBlockInfo_p;
 * BadBlocksReadNotify then builds a map per socket, which BlockNumTranslate uses from then on.
 * While programming, PageDataGet replaces page 0 of the main and mirror blocks with a freshly
 * built table. Derived schemes alter single steps through virtual methods and supply their texts
 * and reported line numbers through NfcBbtTraits.
 */
#include "bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbt/BbtPage.h"
#include "ecc/NfcRsEcc.h"
#include "os/ose.h"

namespace {

// "QMP Partition %d Start" etc. for N = 1..16.
struct PartitionNames {
    // Slots count from 0 and setting names from 1, so slot 0 holds "QMP Partition 1 Start". The
    // longest name, "QMP Partition 16 Length", takes 24 bytes with its terminator and fits the 32
    // reserved.
    char start[QmpPartition::kSlots][32];
    char end[QmpPartition::kSlots][32];
    char length[QmpPartition::kSlots][32];
    PartitionNames() {
        for (u32 n = 0; n < QmpPartition::kSlots; ++n) {
            std::snprintf(start[n], sizeof start[n], "QMP Partition %d Start", int(n + 1));
            std::snprintf(end[n], sizeof end[n], "QMP Partition %d End", int(n + 1));
            std::snprintf(length[n], sizeof length[n], "QMP Partition %d Length", int(n + 1));
        }
    }
};
const PartitionNames& Names() {
    // Built once on the first call and kept until the program ends, so the name pointers stay
    // valid.
    static const PartitionNames n;
    return n;
}

constexpr u32 kNoBlock = QmpPartition::kNoBlock;
constexpr u32 kUnused = QmpPartition::kUnused;

}  // namespace

// Reference codes for a page that is erased except for its main or mirror header.
// SelfCheckEmptyTableEcc compares them with a computed code, so a change to the header bytes or to
// the sector layout needs new values here.
const u8 BBMgr_GMPF_NFC_IMX35_BBT::kEmptyMainEcc[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const u8 BBMgr_GMPF_NFC_IMX35_BBT::kEmptyMirrorEcc[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

const NfcBbtTraits& BBMgr_GMPF_NFC_IMX35_BBT::DefaultTraits() {
    // The initialiser is positional and must follow the field order of NfcBbtTraits. Each format
    // string must also match the arguments of the Post call that uses it, since vsnprintf cannot
    // check them. The numbers at the end are the line numbers passed along with errors.
    static const NfcBbtTraits t = {
        "BBMgr_GMPF_NFC_IMX35_BBT",
        "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d",
        "Aug 15 2012",
        "17:03:56",
        "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X",
        "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x",
        "Partition length exceeds partition size.",
        "Not enough blocks in partition %d on DUT%d \n",
        "Too many bad (%d) blocks in partition %d on DUT%d",
        "device data width specified nither 16 nor 8!?",
        true,
        {289, 295, 352, 353, 354,
         362, 365, 368, 372,
         409, 452, 696, 774, 1007, 1007, 1152},
    };
    return t;
}

BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT(const NfcBbtTraits& traits, u32 dev_blocks,
                                                   u32 user_blocks, u32 pages_per_block,
                                                   u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                   FlashProgAPI* flash_api_p, u8 dev_width,
                                                   u32 die_area_start, u32 die_data_start,
                                                   u32 die_area_end, u32 die_data_end,
                                                   u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                     flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                     die_data_end, dev_area_size, bb_mark_offset),
      m_traits(traits) {}

BBMgr_GMPF_NFC_IMX35_BBT::~BBMgr_GMPF_NFC_IMX35_BBT() {
    dbgprintf("%s: dtor\n", m_traits.file);
    // The buffers came from the programmer API's MemAlloc, so they must go back through its
    // MemFree. The global API stands in when the object has none of its own.
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    m_qmp.FreeMaps();
    if (api) {
        for (u32 s = 0; s < kMaxSockets; ++s)
            if (m_pPageBuffer[s]) api->MemFree(m_pPageBuffer[s]);
        if (m_pSpecialBBmark) api->MemFree(m_pSpecialBBmark);
        if (m_BadBlockInfo_p) api->MemFree(m_BadBlockInfo_p);
    }
    for (u32 s = 0; s < kMaxSockets; ++s) m_pPageBuffer[s] = nullptr;
    m_pSpecialBBmark = nullptr;
    m_BadBlockInfo_p = nullptr;
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX35_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GMPF_NFC_IMX35_BBT>(p, 0);
}

// Formats into the one member buffer m_szMsg, so each call overwrites the last message, and text
// longer than the buffer is cut off.
void BBMgr_GMPF_NFC_IMX35_BBT::Post(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(m_szMsg, sizeof m_szMsg, fmt, ap);
    va_end(ap);
    Host()->EvtLogPost(m_szMsg);
}

// ---------------------------------------------------------------------------
// Initialize

void BBMgr_GMPF_NFC_IMX35_BBT::ReadOwnSettings() {
    FlashProgAPI* api = Host();
    u32 v = 0;
    m_dwBbtEnabled = api->SFValueGet("BBT Enabled", &v) ? v : 0;
    // The level is 1 when the setting is absent. A nonzero level reports found and added tables,
    // above 1 adds a line per listed bad block and per table page read, and above 2 adds a search
    // line for each index.
    m_dwDebugLevel = 1;
    if (api->SFValueGet("Debug Messages in Eventlog", &v)) m_dwDebugLevel = v;
    Post(m_traits.builtFmt, m_traits.buildDate, m_traits.buildTime, int(m_dwBbtEnabled), int(m_dwDebugLevel));
}

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
    ReadOwnSettings();
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    // The map object needs the device size, so it is bound after the base initialisation and
    // before any partition or map is touched.
    m_qmp.Bind(api, m_dev_blocks, m_traits.file);

    for (u32 s = 0; s < kMaxSockets; ++s) {
        // Existing buffers are kept, so a repeated Initialize does not allocate them twice. The
        // same holds for the info array, the maps and the mark table below.
        if (m_pPageBuffer[s]) continue;
        m_pPageBuffer[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!m_pPageBuffer[s]) Fail(553, m_traits.line.allocBuf, "Malloc is not successful.");
    }
    if (!m_BadBlockInfo_p) {
        // One byte per block, in which bit s is set when a table read from socket s lists that
        // block as bad.
        m_BadBlockInfo_p = static_cast<u8*>(api->MemAlloc(m_dev_blocks ? m_dev_blocks : 1));
        if (!m_BadBlockInfo_p) Fail(553, m_traits.line.allocInfo, "Malloc is not successful.");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }

    // Partition settings, each partition read and checked before the next.
    m_qmp.SetCount(QmpPartition::kSlots);
    u32* start = m_qmp.m_dwPartitionStartBlock;
    u32* end = m_qmp.m_dwPartitionEndBlock;
    u32* len = m_qmp.m_dwPartitionLength;
    u32* size = m_qmp.m_dwPartitionSize;
    const PartitionNames& names = Names();
    for (u32 p = 0; p < QmpPartition::kSlots; ++p) {
        SFValueGetPrivate(names.start[p], &start[p], m_traits.line.start, m_traits.file);
        SFValueGetPrivate(names.end[p], &end[p], m_traits.line.end, m_traits.file);
        SFValueGetPrivate(names.length[p], &len[p], m_traits.line.length, m_traits.file);
        // Size is the whole span and length the part that holds image data; the difference is the
        // reserve for bad blocks. Start 100, End 199 and Length 90 give size 100 and ten reserve
        // blocks. The subtraction may wrap here, but the checks below refuse a reversed range
        // before size is compared.
        size[p] = end[p] - start[p] + 1u;
        if (end[p] == kUnused) {
            // A used partition without an End would be placed beyond the
            // device; only unused partitions may leave End at -1.
            if (start[p] != kUnused) Fail(553, m_traits.line.chkEnd, "Partition End Address exceeds device size.");
            continue;
        }
        if (end[p] >= m_dev_blocks) Fail(553, m_traits.line.chkEnd, "Partition End Address exceeds device size.");
        // An unused Start is the largest u32, so a partition that has an End but no Start is
        // refused here too.
        if (end[p] < start[p]) Fail(553, m_traits.line.chkStart, "Partition Start address exceeds end address.");
        if (size[p] < len[p]) Fail(553, m_traits.line.chkLength, m_traits.lengthText);
        // An unused partition's End is -1: a used partition after it is
        // refused here, so the used partitions come first.
        if (p > 0 && start[p] <= end[p - 1]) Fail(553, m_traits.line.chkOverlap, "Partition overlap.");
    }
    // Used partitions come first, so the highest used index plus one is also their number.
    m_dwMaxPartitions = 0;
    for (u32 p = 0; p < QmpPartition::kSlots; ++p)
        if (start[p] != kUnused) m_dwMaxPartitions = p + 1;
    CheckTablePartition();

    SelectProgramRange();

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_qmp.m_dwBlockMap[s]) continue;
        // Computed in 64 bits so that four bytes per block cannot wrap to a small allocation. A
        // zero or oversized result gives a null pointer and ends in the same failure as a refused
        // allocation.
        const u64 bytes = u64(m_dev_blocks) * 4u;
        m_qmp.m_dwBlockMap[s] = static_cast<u32*>(bytes && bytes <= 0xFFFFFFFFu ? api->MemAlloc(u32(bytes)) : nullptr);
        if (!m_qmp.m_dwBlockMap[s]) Fail(553, m_traits.line.maps, "Malloc is not successful.");
        // Every block maps to itself until MapBlocks runs, so a translation before that yields the
        // logical number.
        for (u32 b = 0; b < m_dev_blocks; ++b) m_qmp.m_dwBlockMap[s][b] = b;
    }

    if (!m_pSpecialBBmark) BuildMarkTable();
}

void BBMgr_GMPF_NFC_IMX35_BBT::CheckTablePartition() {
    if (!HasTablePartition()) return;
    // Without a used partition there is no table partition to hold the
    // tables; a device the table page cannot describe would get a table
    // whose bitmap runs into the sector codes.
    if (m_dwMaxPartitions == 0) Fail(553, __LINE__, "BB-table needs a partition: every Partition Start is -1.");
    if (!BbtPage::Fits(m_dev_blocks, m_page_sz_bytes))
        Fail(553, __LINE__, "BB-table page cannot describe this device (more than 4096 blocks or pages below 1056 bytes).");
}

void BBMgr_GMPF_NFC_IMX35_BBT::SelectProgramRange() {
    FlashProgAPI* api = Host();
    const u32* start = m_qmp.m_dwPartitionStartBlock;
    const u32* end = m_qmp.m_dwPartitionEndBlock;
    const u32* len = m_qmp.m_dwPartitionLength;
    // Set 1 is cleared for the whole device first, so only the blocks chosen below remain selected
    // for programming.
    for (u32 b = 0; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
    const int t = TablePartition();
    for (u32 p = 0; p < m_dwMaxPartitions; ++p) {
        if (start[p] == kUnused || int(p) == t) continue;
        // Only the Length blocks are selected, not the reserve: Start 100, End 199 and Length 90
        // select logical 100 to 189.
        for (u32 l = 0; l < len[p]; ++l) api->SectorSelSet(1, start[p] + l, true);
    }
    if (t >= 0) {
        const u32 n = TableBlocksSelected(u32(t));
        // The table partition is selected from its end downwards, because the tables sit at the
        // top. The second condition stops at the partition's Start when it has fewer than n
        // blocks.
        for (u32 k = 0; k < n && k <= end[t] - start[t]; ++k) api->SectorSelSet(1, end[t] - k, true);
    }
    api->SectorSelApply();
}

u32 BBMgr_GMPF_NFC_IMX35_BBT::NewMarkTable() {
    u16* t = static_cast<u16*>(Host()->MemAlloc(kMarkEntries * sizeof(u16)));
    if (!t) Fail(553, m_traits.line.maps, "Malloc is not successful.");
    m_pSpecialBBmark = t;
    for (int i = 0; i < kMarkEntries; ++i) t[i] = 0;
    // The terminator goes to the last spare column, or to the last table slot if the spare area is
    // larger than the table. With 64 spare columns and a table long enough, that is slot 63. A
    // spare size below 2 also uses the last slot, which avoids the wrap of the subtraction.
    const u32 endAt = m_spare_sz >= 2 && m_spare_sz - 1 < u32(kMarkEntries - 1) ? m_spare_sz - 1 : u32(kMarkEntries - 1);
    t[endAt] = 15;
    // Callers may only write entries below the returned index, or the list would lose its end.
    return endAt;
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildMarkTable() {
    FlashProgAPI* api = Host();
    const u32 endAt = NewMarkTable();
    u16* t = m_pSpecialBBmark;
    u32 valid = 0, offset = 0, masks = 0;
    api->SFValueGet("Special BB Mark Valid", &valid);
    api->SFValueGet("Bad Block Marker Offset", &offset);
    api->SFValueGet("Bad Block Mark Masks", &masks);
    // Refuses a column at or past the terminator, which could come from the offset setting.
    auto entry = [&](u32 i, u16 code) {
        if (i >= endAt) Fail(553, __LINE__, "Bad Block Marker Offset lies beyond the spare area.");
        t[i] = code;
    };
    if (m_dev_word_size == 1) {
        // Small 512-byte pages carry the mark in spare column 5, other byte-wide pages in column
        // 0. A valid special mark adds its own column to this one and does not replace it.
        entry(m_page_size == 512 ? 5 : 0, 3);
        if (valid) entry(offset, 3);
    } else if (m_dev_word_size == 2) {
        entry(0, 1);
        if (m_page_size == 256) entry(5, 1);
        if (valid) {
            entry(offset, 1);
            // A mask setting of 1 or 2 rewrites the slots filled above with another code; other
            // values leave code 1. With 256-word pages, offset 4 and mask 2, slots 0, 4 and 5 all
            // end up as 5.
            if (masks == 1 || masks == 2) {
                const u16 code = masks == 1 ? 3 : 5;
                entry(offset, code);
                entry(0, code);
                if (m_page_size == 256) entry(5, code);
            }
        }
    } else {
        Fail(553, m_traits.line.width, m_traits.widthText);
    }
}

// ---------------------------------------------------------------------------
// translation

void BBMgr_GMPF_NFC_IMX35_BBT::BlockNumTranslate(u32 block, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, m_traits.file, "assert failed: phys != NULL");
    // Zero is tested first because m_dev_blocks - 1 would wrap and let every block number through.
    if (m_dev_blocks == 0 || block > m_dev_blocks - 1) Fail(552, m_traits.line.translate, "Wrong Block # Passed In");
    m_qmp.Translate(block, phys);
}

// Covers the whole device whatever the image size, because partitions are placed by device block
// and the tables lie at the very top. The selection made in SelectProgramRange narrows it to the
// blocks in use.
u32 BBMgr_GMPF_NFC_IMX35_BBT::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_GMPF_NFC_IMX35_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_GMPF_NFC_IMX35_BBT::HasSpecialBBmark() { return true; }

u16* BBMgr_GMPF_NFC_IMX35_BBT::GetSpecialBBmark() { return m_pSpecialBBmark; }

int BBMgr_GMPF_NFC_IMX35_BBT::GetNumBlocksPreProg() { return 1; }

// Ignores the index, as there is one such block: the last logical block, which carries the main
// table. phys receives its place on each socket, so the maps must have been built.
int BBMgr_GMPF_NFC_IMX35_BBT::GetPreProgBlock(u32, u32* phys) {
    BlockNumTranslate(m_dev_blocks - 1, phys);
    Post("PreProgram (BB-table) Block # %d ", int(m_dev_blocks - 1));
    return int(m_dev_blocks - 1);
}

// ---------------------------------------------------------------------------
// power-up: maps

bool BBMgr_GMPF_NFC_IMX35_BBT::BadBlocksReadNotify() {
    // When the base already answers true, the maps are left as they are and nothing is printed.
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    PrintAfterMap();
    return noneLeft;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintAfterMap() {
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    // Partition lines appear for active sockets only, while PrintMappedBlocks runs for each socket
    // that has a bad-block list.
    for (int s = int(kMaxSockets) - 1; s >= 0; --s) {
        if (!(active & (1u << s))) continue;
        for (u32 p = 0; p < m_dwMaxPartitions; ++p) PrintPartitionTable(s, int(p));
    }
    for (int s = int(kMaxSockets) - 1; s >= 0; --s) PrintMappedBlocks(s);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintPartitionTable(int s, int p) {
    if (s < 0 || s >= int(kMaxSockets) || p < 0 || u32(p) >= m_qmp.Count()) return;
    // The heading hangs on partition 0 and is posted before the check for use, so each socket's
    // table begins with it.
    if (p == 0) Post("Skt P StartB EndB Size BB");
    if (!m_qmp.IsPartitionUsed(u32(p))) return;
    Post("%3X %1X %4d %4d %4d %4d", unsigned(SocketNumChange(u32(s) + 1)), unsigned(p),
         int(m_qmp.m_dwPartitionStartBlock[p]), int(m_qmp.m_dwPartitionEndBlock[p]),
         int(m_qmp.m_dwPartitionLength[p]), int(m_qmp.m_dwPartitionBadBlks[s][p]));
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintMappedBlocks(int s) {
    if (s < 0 || s >= int(kMaxSockets) || !m_bb_table[s]) return;
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        const u32 b = m_bb_table[s][i].bad_block;
        // The bad block's number is looked up as a logical number, so the line tells where the
        // image data for that number goes, not what replaces the block physically.
        Post("SKT:%d, Blocks mapped %d --> %d", int(SocketNumChange(u32(s) + 1)), int(b), int(m_qmp.MapEntry(u32(s), b)));
    }
}

bool BBMgr_GMPF_NFC_IMX35_BBT::MapBlocks() {
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* map = m_qmp.m_dwBlockMap[s];
        if (!map) ErrorThrow(32, __LINE__, m_traits.file, "assert failed: m_dwBlockMap != NULL");
        // Starting from the identity map and zero counts keeps results of an earlier run out of
        // this one. Sockets that are not active are mapped as well.
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
        for (u32 p = 0; p < m_qmp.Count(); ++p) m_qmp.m_dwPartitionBadBlks[s][p] = 0;
        const QmpBadList bad = QmpBadList::Of(*this, s);
        for (u32 p = 0; p < m_dwMaxPartitions; ++p) {
            if (!m_qmp.IsPartitionUsed(p)) continue;
            // The reserve check comes before the mapping and applies to the table partition too.
            // Its failure is remembered while the other partitions and sockets are still mapped.
            if (m_qmp.CheckReserve(s, p, bad, m_traits.shortageFmt)) noneLeft = true;
            if (!IsOrdinary(p)) {
                if (MapTablePartition(s, p, bad)) noneLeft = true;
                continue;
            }
            if (m_qmp.m_dwPartitionEndBlock[p] >= m_dev_blocks)
                ErrorThrow(32, m_traits.line.assertEnd, m_traits.file, "assert failed: endPart<m_dev_blocks");
            if (int32_t(m_qmp.m_dwPartitionStartBlock[p]) < 0)
                ErrorThrow(32, m_traits.line.assertStart, m_traits.file, "assert failed: logBlock>=0");
            m_qmp.MapSkip(s, p, bad);
        }
    }
    return noneLeft;
}

bool BBMgr_GMPF_NFC_IMX35_BBT::FailTablePartition(u32 s, u32 t) {
    const u32 count = m_qmp.m_dwPartitionBadBlks[s][t];
    Post(m_traits.tooManyFmt, int(count), int(t), int(SocketNumChange(s + 1)));
    // Only this socket's bit is passed, so the others carry on. The result is inverted: true means
    // that SocketFailReport returned false, which the callers gather in noneLeft.
    return !Host()->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), count, 0x4444);
}

bool BBMgr_GMPF_NFC_IMX35_BBT::MapTablePartition(u32 s, u32 t, const QmpBadList& bad) {
    const u32 start = m_qmp.m_dwPartitionStartBlock[t], end = m_qmp.m_dwPartitionEndBlock[t];
    u32* map = m_qmp.m_dwBlockMap[s];
    // A table partition of a single block is refused as well, since End must be greater than
    // Start.
    if (int32_t(end) <= int32_t(start)) return FailTablePartition(s, t);
    const u32 top = m_dev_blocks - 1;
    // The main table takes the highest good block of the partition.  When
    // the partition ends at the device's end, the mirror and the other
    // selected blocks follow it downwards onto good blocks, so that no two
    // logical blocks share a physical block and none lands on a bad one.
    const u32 n = end == top ? (m_qmp.m_dwPartitionLength[t] > 1 ? m_qmp.m_dwPartitionLength[t] : 1) : 1;
    // Signed and wider than a block number, so that stepping below a partition that starts at
    // block 0 gives -1 and ends the search.
    int64_t c = end;
    bool failed = false, noneLeft = false;
    for (u32 k = 0; k < n; ++k) {
        // The main table is always addressed as the last logical block, even if its partition ends
        // lower. With 1024 blocks, partition 1000 to 1023, Length 2 and block 1023 bad, logical
        // 1023 goes to 1022 and 1022 to 1021.
        const u32 logical = k == 0 ? top : end - k;
        while (c >= int64_t(start) && bad.Contains(u32(c))) --c;
        if (c < int64_t(start)) {
            // Once the candidates run out, all remaining table blocks get kNoBlock, but the socket
            // is reported only once.
            if (!failed && FailTablePartition(s, t)) noneLeft = true;
            failed = true;
            map[logical] = kNoBlock;
            continue;
        }
        map[logical] = u32(c);
        if (k == 0 && u32(c) != top)
            Post("Mapped socket: %d  BB/PP-table blocks to: %d ", int(SocketNumChange(s + 1)), int(c));
        // Steps past the block just given away, so the next logical block cannot receive it too.
        --c;
    }
    return noneLeft;
}

// ---------------------------------------------------------------------------
// table pages

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(unsigned char* page, unsigned char* ecc, int offset) {
    ecc::ComputeNfcRsEcc(page, ecc, offset);
}

void BBMgr_GMPF_NFC_IMX35_BBT::SwapEndianBuff(unsigned char* buf, u32 n) { BbtPage::SwapPairs(buf, n); }

void BBMgr_GMPF_NFC_IMX35_BBT::SelfCheckEmptyTableEcc(u32 block, u8* buf, bool debugLine,
                                                      void (*compute)(unsigned char*, unsigned char*, int)) {
    // The last logical block holds the main table, and any other block passed in is treated as the
    // mirror.
    const bool mirror = block != m_dev_blocks - 1;
    BbtPage::PutHeader(buf, mirror);
    std::memcpy(buf + NfcInterleavedPage::EccOffset(0), mirror ? kEmptyMirrorEcc : kEmptyMainEcc, 9);
    u8 code[9];
    // Runs the given code routine on a page whose correct code is known before it is trusted with
    // a real table. The page must be erased apart from the header, or the comparison fails with
    // error 552.
    compute(buf, code, 0);
    if (debugLine)
        Post("ecc-SanityChk %X %X %X %X %X %X %X %X %X", code[0], code[1], code[2], code[3], code[4], code[5],
             code[6], code[7], code[8]);
    for (u32 j = 0; j < 9; ++j) {
        const u8 stored = buf[NfcInterleavedPage::EccOffset(0) + j];
        if (stored != code[j]) {
            Post("BB-TABLE ECC Calculation Error! %X %X %X ", unsigned(j), unsigned(stored), unsigned(code[j]));
            Fail(552, m_traits.line.eccSelf, "Bbt0 Signature has wrong ECC value.");
        }
    }
}

void BBMgr_GMPF_NFC_IMX35_BBT::PutBadBlocks(u32 s, u32 block, u8* buf) {
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        const u32 b = m_bb_table[s][i].bad_block;
        // A number beyond the device has no place in the bitmap and could fall outside its area of
        // the page.
        if (b >= m_dev_blocks) continue;
        const u32 loc = BbtPage::BlockOffset(b);
        BbtPage::MarkBad(buf, b);
        if (m_dwDebugLevel > 1)
            Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", unsigned(SocketNumChange(s + 1)),
                 unsigned(m_dev_blocks - block), int(b), unsigned(loc), unsigned(buf[loc]), unsigned(b & 3u));
    }
    // Done after all marks, because BlockOffset gives positions in unswapped order, and before
    // PutSectorCodes, so that the codes cover the swapped bytes.
    if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
}

// Must run last, since any later change to the page would no longer match its codes. codeBytes may
// be at most 9, the size of the local array.
void BBMgr_GMPF_NFC_IMX35_BBT::PutSectorCodes(u8* buf, void (*compute)(unsigned char*, unsigned char*, int),
                                              u32 codeBytes) {
    u8 code[9];
    std::memset(code, 0xFF, sizeof code);
    compute(buf, code, 0);
    std::memcpy(buf + NfcInterleavedPage::EccOffset(0), code, codeBytes);
    if (m_dwDebugLevel > 1)
        Post("ecc-tbl0Check %X %X %X %X %X %X %X %X %X", code[0], code[1], code[2], code[3], code[4], code[5],
             code[6], code[7], code[8]);
    // The second sector is coded on every device here, including those whose bitmap ends in the
    // first one.
    compute(buf, code, int(NfcInterleavedPage::kSectorBytes));
    std::memcpy(buf + NfcInterleavedPage::EccOffset(1), code, codeBytes);
    if (m_dwDebugLevel)
        Post("ecc-tbl1Check %X %X %X %X %X %X %X %X %X", code[0], code[1], code[2], code[3], code[4], code[5],
             code[6], code[7], code[8]);
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildTablePage(u32 s, u32 block, u8* buf) {
    // The order is fixed: the self-check needs the erased page and places the header, the marks
    // change the data, and the codes close the page.
    SelfCheckEmptyTableEcc(block, buf, m_dwDebugLevel != 0, &ComputeNFC_ECC_IMX35);
    PutBadBlocks(s, block, buf);
    PutSectorCodes(buf, &ComputeNFC_ECC_IMX35, 9);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    mode = DATA_MODE_SHARED;
    // Other blocks, and all pages but the first, keep the image data that the base call supplied.
    // On a 1024-block device only blocks 1022 and 1023 go further.
    if (m_dev_blocks < 2 || block < m_dev_blocks - 2 || page != 0) return;
    // The trait decides only whether this line is posted ahead of the table check, and so also
    // when there is no table partition.
    if (m_traits.postBeforeEnabledCheck)
        Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", int(block), int(page), int(m_page_sz_bytes),
             unsigned(m_dwBbtEnabled));
    if (!HasTablePartition()) return;
    if (!m_traits.postBeforeEnabledCheck)
        Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", int(block), int(page), int(m_page_sz_bytes),
             unsigned(m_dwBbtEnabled));
    mode = DATA_MODE_PER_SOCKET;
    // Erasing is required before BuildTablePage, whose self-check holds only for an erased page.
    // It also clears what the previous table left behind.
    for (u32 s = 0; s < kMaxSockets; ++s) std::memset(m_pPageBuffer[s], 0xFF, m_page_sz_bytes);
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(active & (1u << s))) continue;
        BuildTablePage(s, block, m_pPageBuffer[s]);
        // Each active socket gets its own page because the bad-block lists differ; an inactive one
        // keeps the pointer from the base call.
        data[s] = m_pPageBuffer[s];
    }
    if (m_dwDebugLevel)
        Post("Added BB-TABLE in image.bin %d %d %x %x", int(block), int(page), unsigned(data[0][512]),
             unsigned(data[0][513]));
}

// ---------------------------------------------------------------------------
// power-up: reading the device tables

int BBMgr_GMPF_NFC_IMX35_BBT::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_GMPF_NFC_IMX35_BBT::BB_InitialHandleBBMark() {
    // -1 stands for no table found. It and the info array are reset together, so entries from
    // earlier devices are not mixed into a new search.
    m_BbtFoundPage = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableQueryPage(int i, int& block, int& page) {
    if (i < 0 || i > 3 || m_dev_blocks < 4) return 0;
    // Index 0 to 3 gives the top four blocks in rising order, 1020 to 1023 on a 1024-block device.
    // For an index out of range the outputs stay untouched and 0 is returned.
    block = int(m_dev_blocks - 4 + u32(i));
    page = 0;
    return 1;
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableGetNumPages() { return 4; }

void BBMgr_GMPF_NFC_IMX35_BBT::Flexmemcpy(unsigned char* dst, const u16* src, u32 count, unsigned char width) {
    // Zero selects a default: the device's own width, and a count of one full page with its spare
    // area. The count is in words, so a 16-bit copy needs twice as many bytes in dst.
    if (width == 0) width = u8(m_dev_word_size * 8);
    if (count == 0) count = m_page_size + m_spare_sz;
    if (!dst || !src || (width != 8 && width != 16)) Fail(553, m_traits.line.flex, "Flexmemcpy Error\n");
    // Values, not memory: the words are host-order u16s on any controller.
    if (width == 16) {
        for (u32 i = 0; i < count; ++i) {
            // The high byte goes first: 0x1234 becomes 0x12, 0x34. In the 8-bit case below only
            // the low byte of each word is kept.
            dst[2 * i] = u8(src[i] >> 8);
            dst[2 * i + 1] = u8(src[i]);
        }
    } else {
        for (u32 i = 0; i < count; ++i) dst[i] = u8(src[i]);
    }
}

void BBMgr_GMPF_NFC_IMX35_BBT::NormaliseTableRead(u32 s, const u16* words) {
    // Overwrites the socket's page buffer, which the signature test and RecordTable read next.
    Flexmemcpy(m_pPageBuffer[s], words, m_page_size + m_spare_sz, 0);
    BBMgr_SwapEndian(m_pPageBuffer[s], 0, nullptr, 0);
}

void BBMgr_GMPF_NFC_IMX35_BBT::OwnTableBlockBad(u32 s, u32 block, int i) {
    if (!m_dwDebugLevel) return;
    Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", int(SocketNumChange(s + 1)),
         int(block), i);
    FlashProgAPI* api = Host();
    api->SectorSelSet(0, m_dev_blocks - 1, true);
    api->SectorSelSet(1, m_dev_blocks - 1, true);
    api->SectorSelApply();
}

namespace {
// Carries the state for one table through the void pointer that BbtPage::Decode hands to
// RecordOne. It lives on RecordTable's stack, so it is valid only during that call.
struct RecordCtx {
    BBMgr_GMPF_NFC_IMX35_BBT* self;
    u8* info;
    u32 devBlocks;
    u32 socket;
    u32 ownBlock;
    int index;
    u32 own;  // the own block was listed
};
void RecordOne(u32 block, void* p) {
    auto* c = static_cast<RecordCtx*>(p);
    // The block that holds the table is counted apart and gets no bit in the info array, as
    // RecordTable deals with it after decoding.
    if (block == c->ownBlock) {
        ++c->own;
        return;
    }
    // Bits are added, so sockets share one array: block 300 listed on socket 2 sets the value 4 in
    // info[300] and leaves the other bits alone.
    if (block < c->devBlocks) c->info[block] |= u8(1u << c->socket);
}
}  // namespace

void BBMgr_GMPF_NFC_IMX35_BBT::RecordTable(u32 s, u32 block, int i) {
    RecordCtx ctx{this, m_BadBlockInfo_p, m_dev_blocks, s, block, i, 0};
    BbtPage::Decode(m_pPageBuffer[s], m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_blocks, &RecordOne, &ctx);
    if (ctx.own) OwnTableBlockBad(s, block, i);
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableAnalyzeResult(int i, u16** pages) {
    // Until the range check below has passed, this value serves only for the messages.
    const u32 block = m_dev_blocks - 4 + u32(i);
    if (m_dwDebugLevel && i == 0) Post(m_traits.searchFmt, i, unsigned(block), unsigned(m_page_size));
    if (m_dwDebugLevel > 2 && i < 10) Post(m_traits.searchFmt, i, unsigned(block), unsigned(m_page_size));
    if (i < 0 || i > 3 || !pages || m_dev_blocks < 4) return 0;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(active & (1u << s)) || !pages[s]) continue;
        NormaliseTableRead(s, pages[s]);
        const u8* buf = m_pPageBuffer[s];
        if (m_dwDebugLevel > 1)
            Post(m_traits.helloFmt, int(s), unsigned(block), i, unsigned(m_page_size), unsigned(active), unsigned(s),
                 unsigned(buf[512]), unsigned(buf[513]));
        // Pages without the main signature, such as an erased block, are skipped and leave the
        // socket's found state unchanged.
        if (!BbtPage::IsMainTable(buf, m_page_sz_bytes)) continue;
        if (m_dwDebugLevel)
            Post("BB-Signature found in device: %d  block: %d  index: %d", int(SocketNumChange(s + 1)), int(block), i);
        RecordTable(s, block, i);
        // A later index overwrites an earlier one, so the highest block with a main table is
        // remembered. The index itself is one value for all sockets.
        m_BbtFoundBlock[s] = block;
        m_BbtFoundPage = i;
    }
    return 1;
}

bool BBMgr_GMPF_NFC_IMX35_BBT::BB_GetBadBlockInfo(u8* info) {
    // False tells the caller that there is no table information to use, and info is left
    // untouched.
    if (!info || m_BbtFoundPage == -1) return false;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // Block 0 stands for no table found on that socket. Reaching this loop means at least one
        // socket had a table, so an active socket without one is reported as a fresh device among
        // used ones.
        if (!(active & (1u << s)) || m_BbtFoundBlock[s] != 0) continue;
        Post("Fresh and Reprogram devices are mixed %x", unsigned(m_BbtFoundPage));
        Host()->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0x4242, 1);
    }
    // The caller's array must hold one byte per device block.
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BB_SCHEME_REGISTER(0xDC, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_NFC_IMX35_BBT.cpp", BBMgr_GMPF_NFC_IMX35_BBT)
