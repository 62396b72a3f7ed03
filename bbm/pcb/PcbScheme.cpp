/*
 * Sets up and serves the record pages (headers, partition table, block maps) that follow the image
 * as extra logical blocks. Initialize reads the reserved-area settings, refuses unsupported page
 * sizes, gets the page buffers and fixes ImageCount, on which the block and page methods rely. At
 * each bad-block notification PCBBufferGenerate makes the partition table, assigns physical blocks
 * per socket, then fills one page per record kind and socket. Page requests below ImageCount go to
 * BadBlockMgr; those above are answered with pointers to the blank page, a record page or a
 * per-socket build page.
 */
#include "pcb/PcbScheme.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kOsStart[] = "OS: Start block";
const char kOsBlocks[] = "OS: Number of blocks";
const char kFormatName[] = "Partition Table Format start size";
}  // namespace

PcbScheme::~PcbScheme() { FreeBuffers(); }

// Leaves every pointer null, so it can run again: AllocPages calls it before each allocation and
// the destructor calls it last. Build pages and the blank page are this object's own in both
// allocation modes; only the m_kind pages depend on m_kinds_owned.
void PcbScheme::FreeBuffers() {
    for (auto& kind : m_kind)
        for (auto& b : kind) {
            if (m_kinds_owned) delete[] b;  // carved pages are the host's
            b = nullptr;
        }
    // Cleared only after the loop above, which needs the flag to decide whether the pages may be
    // deleted.
    m_kinds_owned = false;
    for (auto& b : m_build) {
        delete[] b;
        b = nullptr;
    }
    delete[] m_blank;
    m_blank = nullptr;
}

// Built anew from the members at each call, so a result taken before ReadReservedArea has filled
// them does not follow later changes.
RbaLayout PcbScheme::Layout() const {
    RbaLayout l;
    l.dev_blocks = m_dev_blocks;
    l.user_blocks = m_user_blocks;
    l.uba_start = m_usUBAStartNo;
    l.unlocked_start = m_UnlockedAreaStartBlk;
    l.rba_start = m_usRBAStartNo;
    l.rba_count = m_usRBABlkAmount;
    return l;
}

// ---------------------------------------------------------------------------
// set-up

void PcbScheme::Initialize() {
    // The steps below depend on their order: the geometry is checked before AllocPages computes
    // sizes from it, and ReadReservedArea sets ImageCount, which SelectPcbBlocks uses for its
    // range. The selection is applied last, once it is complete.
    const char* file = PlanOf().file;
    u32 unlocked = 0;
    SFValueGetPrivate(RbaLayout::kUnlockedStartName, &unlocked, __LINE__, file);
    u32 rbaCount = 0;
    SFValueGetPrivate(m_spec_func_RBA_size, &rbaCount, __LINE__, file);
    // The RBA holds the PCB blocks before any replacement; a smaller one
    // would turn the bad-block allowance into a huge unsigned value.
    if (rbaCount < PcbBlocks()) ErrorThrow(553, __LINE__, file, RbaLayout::kErrRbaTooSmall);
    // The blocks left for replacements. An RBA of 40 blocks with 6 PCB blocks allows 34 bad blocks
    // per socket; the 35th makes CalculateReplacementBlks refuse the socket.
    m_blk_bad_max = rbaCount - PcbBlocks();
    BadBlockMgr::Initialize();
    CheckPageGeometry();
    AllocPages();
    ReadReservedArea(unlocked, rbaCount);
    SelectPcbBlocks();
    Host()->SectorSelApply();
}

void PcbScheme::CheckPageGeometry() {
    const Plan& plan = PlanOf();
    const char* file = plan.file;
    if (plan.knownPagesOnly) {
        // Only the 512-, 1024- and 2048-word plans exist; refusing the others
        // here keeps every record write inside the page buffers.
        if (m_page_size == 256) ErrorThrow(552, __LINE__, file, "Under development.");
        if (m_page_size != 512 && m_page_size != 1024 && m_page_size != 2048) {
            dbgprintf("m_page_size = %d\n", int(m_page_size));
            ErrorThrow(552, __LINE__, file, "Not defined spare area.");
        }
        if (m_page_size == 512 && m_dev_width != 8 && m_dev_width != 16) {
            dbgprintf("m_page_size = %d\n", int(m_page_size));
            ErrorThrow(552, __LINE__, file, "Not defined spare area.");
        }
    }
    // A page that cannot hold the large-page plan is refused before any
    // buffer is touched.
    if ((m_page_size == 1024 || m_page_size == 2048) && !LargePagesFit())
        ErrorThrow(552, __LINE__, file, "Not defined spare area.");
    // On an 8-bit bus the small-page spare bytes are written for every record kind, so this check
    // holds for all plans, while the 16-bit minimum below applies only where the plan sets one.
    if (m_page_size == 512 && m_dev_width == 8 && m_spare_sz_bytes < 16)
        ErrorThrow(552, __LINE__, file, "Not defined spare area.");
    if (plan.x16MinSpare && m_page_size == 512 && m_dev_width == 16 && m_spare_sz_bytes < plan.x16MinSpare)
        ErrorThrow(552, __LINE__, file, "Not defined spare area.");
}

bool PcbScheme::LargePagesFit() const {
    // Four sectors and four spare groups at fixed offsets.
    return m_page_sz_bytes >= kGroupsAt + 4 * kGroup;
}

void PcbScheme::AllocPages() {
    const Plan& plan = PlanOf();
    // The sizes are in words, the buffers in bytes: 1024 main and 32 spare words of 2 bytes give
    // 2112. The spare of a page therefore starts at m_mainarea_sz_bytes within the same buffer.
    m_page_bytes = (m_page_size + m_spare_sz) * m_dev_word_size;
    FreeBuffers();
    auto alloc = [&]() {
        u8* b = new (std::nothrow) u8[m_page_bytes];
        if (!b) ErrorThrow(553, __LINE__, plan.file, "Out of memory");
        std::memset(b, 0xFF, m_page_bytes);
        return b;
    };
    if (plan.carveOrder) {
        void* work = nullptr;
        const u32 workBytes = Host()->WorkBufGet(&work);
        // The product is taken in 64 bits so that it cannot wrap and let a short buffer pass. The
        // whole need is checked before the first page is carved.
        if (!work || u64(workBytes) < u64(m_page_bytes) * plan.kinds * kMaxSockets)
            ErrorThrow(545, __LINE__, plan.file, "Work buffer too small for the PCB pages");
        u8* at = static_cast<u8*>(work);
        for (u32 i = 0; i < plan.kinds; ++i)
            for (u32 s = 0; s < kMaxSockets; ++s) {
                // Pages lie back to back, all sockets of one kind before the next kind. carveOrder
                // must name each kind below plan.kinds once, or a kind would be left without a
                // page.
                m_kind[plan.carveOrder[i]][s] = at;
                std::memset(at, 0xFF, m_page_bytes);
                at += m_page_bytes;
            }
    } else {
        // Set before the first allocation, so that if one fails partway the pages already obtained
        // are still deleted by FreeBuffers; the rest are null, which delete[] ignores.
        m_kinds_owned = true;
        for (u32 kind = 0; kind < plan.kinds; ++kind)
            for (auto& b : m_kind[kind]) b = alloc();
    }
    for (auto& b : m_build) b = alloc();
    m_blank = alloc();
}

void PcbScheme::ReadReservedArea(u32 unlocked, u32) {
    const Plan& plan = PlanOf();
    FlashProgAPI* api = Host();
    char msg[128];
    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, plan.file);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, plan.file);
    std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u", m_usRBAStartNo, m_usRBABlkAmount);
    api->EvtLogPost(msg);
    SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__, plan.file);
    std::snprintf(msg, sizeof msg, "m_usUBAStartNo=%u", m_usUBAStartNo);
    api->EvtLogPost(msg);
    if (plan.osSettings) {
        // Both values are read into the same variable and dropped; nothing here depends on them.
        u32 unused = 0;
        SFValueGetPrivate(kOsStart, &unused, __LINE__, plan.file);
        SFValueGetPrivate(kOsBlocks, &unused, __LINE__, plan.file);
    }
    m_UnlockedAreaStartBlk = unlocked;
    std::snprintf(msg, sizeof msg, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
    api->EvtLogPost(msg);
    // Runs before the layout check, so whatever the hook changes in the members that Layout copies
    // is checked too.
    ReadSchemeSettings();

    // Check answers null for a good layout and otherwise the text to report. ImageCount is taken
    // only from a layout that passed.
    if (const char* err = Layout().Check()) ErrorThrow(553, __LINE__, plan.file, err);
    ImageCount = Layout().ImageCount();
}

void PcbScheme::SelectPcbBlocks() {
    FlashProgAPI* api = Host();
    // With pcbRead set both counts are equal and the loop does nothing. Otherwise, with 1000 image
    // blocks and 6 PCB blocks, it selects logical blocks 1000 to 1005.
    for (u32 b = NumBlocksReadGet(); b < NumBlocksProgGet(); ++b) {
        api->SectorSelSet(1, b, true);
        api->SectorSelSet(0, b, true);
    }
}

// ---------------------------------------------------------------------------
// partitions

void PcbScheme::ReadPartitionList(bool traceEach) {
    FlashProgAPI* api = Host();
    m_parts.Read(api);
    const u32 n = m_parts.read;
    if (traceEach)
        for (u32 i = 0; i < n; ++i)
            dbgprintf("m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
                      "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
                      int(i), m_parts.id[i], m_parts.attribute[i], m_parts.start[i], m_parts.length[i]);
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
}

u32 PcbScheme::CountedPartitions() const {
    // Starts at one for the additional entry. Three partitions read, one of them with length 0,
    // give 3. An entry with start 0 is not counted either.
    u32 count = 1;
    for (u32 i = 0; i < m_parts.read; ++i)
        if (m_parts.start[i] && m_parts.length[i]) ++count;
    // The count formula can name one entry more than the table has room
    // for; the table never holds more than its 31 entries.
    if (count > PcbPartTable::kMaxEntries) count = PcbPartTable::kMaxEntries;
    return count;
}

void PcbScheme::SetPartitionCount(u32 n) {
    m_part_count = n;
    dbgprintf("m_partition_num = %d\n", int(m_part_count));
}

void PcbScheme::FillPartTable(const char* file) {
    // Main-area bytes of one block, without spare: 64 pages of 1024 two-byte words make 131072. A
    // start given as 262144 bytes becomes block 2; the division drops any remainder.
    const u32 blockMain = m_pages_per_block * m_page_size * m_dev_word_size;
    // Entries are taken by position, including those CountedPartitions skipped for a zero start or
    // length. m_part_count must not exceed the 31 entries of m_part_table.
    for (u32 i = 0; i < m_part_count; ++i) {
        u32 bytes = 0;
        SFValueGetPrivate(kFormatName, &bytes, __LINE__, file);
        u32 start = m_parts.start[i], length = m_parts.length[i];
        if (bytes) {
            start /= blockMain;
            length /= blockMain;
        }
        m_part_table[i] = PcbPartEntry{m_parts.id[i], m_parts.attribute[i], start, length};
    }
}

// ---------------------------------------------------------------------------
// power-up: PCB blocks and records

bool PcbScheme::BadBlocksReadNotify() {
    // True from the base ends the notification before any record is built. Otherwise a nonzero
    // result of PCBBufferGenerate is passed on as true.
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate() != 0;
}

void PcbScheme::NewImageDataNotify() {}

int PcbScheme::CalculateReplacementBlks() {
    const Plan& plan = PlanOf();
    int result = 0;
    const RbaLayout l = Layout();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = m_bb_listed[s];
        // A refused socket is skipped and its column of m_pcb_block keeps its earlier values. The
        // other sockets are still assigned, and the result becomes 1 only if FailSocketBadBlocks
        // answers true.
        if (n > m_blk_bad_max) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Reserved block array too small, need:%u blocks on DUT%u \n", n, s + 1);
            if (FailSocketBadBlocks(s, msg)) result = 1;
            continue;
        }
        u32 up[kMaxPcbBlocks], down[kMaxPcbBlocks];
        if (!RbaAssignBlocks(l, m_bb_table[s], n, plan.up, up, plan.down, down, plan.bootBlocks))
            ErrorThrow(552, __LINE__, plan.file, "RBA table overflow");
        // Upward blocks take the first indices and downward blocks follow. With 4 up and 2 down,
        // down[0] becomes PCB 4. The plan must keep up + down within kMaxPcbBlocks, the size of
        // the first dimension.
        for (u32 i = 0; i < plan.up; ++i) m_pcb_block[i][s] = up[i];
        for (u32 i = 0; i < plan.down; ++i) m_pcb_block[plan.up + i][s] = down[i];
        // PCBs 2 and 4: the record PCBs of the six-block form.
        if (plan.tracePcbs)
            dbgprintf(" m_first_UPCB_blk[%u] = %u m_first_LPCB_blk[%u] = %u\n", s, m_pcb_block[2][s], s,
                      m_pcb_block[4][s]);
    }
    return result;
}

void PcbScheme::WriteRecord(u8 kind, u32 s, u8* b) {
    const Plan& plan = PlanOf();
    switch (kind) {
    // The header carries a physical block number, looked up per socket, so
    // CalculateReplacementBlks must have run before the records are written.
    case kPcbUnlockedHeader: PcbHeader::Write(b, PcbHeader::kUnlockedSig, m_pcb_block[plan.unlockedNames][s]); break;
    case kPcbLockedHeader: PcbHeader::Write(b, PcbHeader::kLockedSig, m_pcb_block[plan.lockedNames][s]); break;
    case kPcbPartTable:
        if (!plan.tableSig) break;  // the page stays blank where a scheme has no table
        // The pad covers the main area only, leaving the spare erased for the step that follows.
        // It must come before the table, which it would otherwise overwrite.
        std::memset(b, plan.tablePad, m_mainarea_sz_bytes);
        PcbPartTable::Write(b, m_mainarea_sz_bytes, static_cast<const u8*>(plan.tableSig), plan.tableVersion,
                            m_part_table, m_part_count);
        break;
    // The two map ranges meet at m_UnlockedAreaStartBlk and are half open, so a bad block is
    // listed in one map at most. Blocks below bootBlocks, and those from the RBA start on, are in
    // neither.
    case kPcbUnlockedMap: WriteMap(b, s, m_UnlockedAreaStartBlk, m_usRBAStartNo); break;
    case kPcbLockedMap: WriteMap(b, s, plan.bootBlocks, m_UnlockedAreaStartBlk); break;
    default: break;
    }
}

void PcbScheme::WriteMap(u8* dst, u32 s, u32 lo, u32 hi) const {
    PcbBlockMap::Write(dst, m_mainarea_sz_bytes, m_bb_table[s], m_bb_listed[s], lo, hi, m_usRBAStartNo);
}

u32 PcbScheme::SectorCode(const u8*, u8*) const { return 0; }

void PcbScheme::SetSpareAreaValues(u8* main, u8* spare, u8 kind) {
    // Kinds past the locked map carry no page address, like the locked map.
    PcbSpareLayout::SmallPage(main, spare, kind >= kPcbEmptyMap ? u8(kPcbLockedMap) : kind, m_usRBAStartNo,
                              m_dev_blocks, m_pages_per_block);
}

void PcbScheme::SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8 kind) {
    const Plan& plan = PlanOf();
    if (kind >= plan.kinds) {
        dbgprintf("special_block = %d\n", int(kind));
        ErrorThrow(552, __LINE__, plan.file, "Not a special block.");
    }
    // The marker, then the sector code; the rest of the group stays erased.
    PcbSpareLayout::LargeMarker(spare);
    u8 code[4];
    // SectorCode fills the array while the arguments are evaluated, before the copy starts, and
    // its answer is the copy length. An override may return at most 4, the size of the array; the
    // default 0 copies nothing.
    std::memcpy(spare + 8, code, SectorCode(main, code));
}

int PcbScheme::PCBBufferGenerate() {
    const Plan& plan = PlanOf();
    // The table entries and the block numbers must both be ready before the first WriteRecord,
    // which reads them. A nonzero result of the assignment ends the build with the old record
    // pages untouched.
    MakePartTable();
    int result = CalculateReplacementBlks();
    if (result) return result;
    // Bytes are exchanged only for two-byte words, and only while job flag 8 is not set.
    const bool swap = m_dev_word_size == 2 && !Host()->JobInfoFlagGet(8);
    const u32 mainBytes = m_mainarea_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // Done before the capacity check, because a socket refused there skips the build loop and
        // would otherwise still offer the maps of the previous run.
        for (u8 kind = 0; kind < plan.kinds; ++kind)
            if (plan.clearedFirst & KindBit(kind)) std::memset(KindBuf(kind, s), 0xFF, m_page_bytes);
        const u32 n = m_bb_listed[s];
        // Compares all bad blocks listed for the socket, not those of one map, so either map has
        // room however the blocks divide between the two areas.
        if (n > MapCapacity()) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Map table is too small for %u blocks on DUT%u \n", n, s + 1);
            if (FailSocketBadBlocks(s, msg)) result = 1;
            continue;
        }
        for (u8 kind = 0; kind < plan.kinds; ++kind) {
            u8* b = KindBuf(kind, s);
            // Every record starts from an erased page, so a rebuild never
            // keeps bytes of the last power-up (or of its byte exchange).
            std::memset(b, 0xFF, m_page_bytes);
            WriteRecord(kind, s, b);
            u8* spare = b + mainBytes;
            if (m_page_size == 512) {
                // An 8-bit bus gets the small-page bytes whatever the plan says. On a 16-bit bus
                // the plan decides, and with kX16Erased neither branch is taken and the spare
                // stays FF.
                if (m_dev_width == 8 || plan.x16Spare == kX16SmallPage) SetSpareAreaValues(b, spare, kind);
                else if (m_dev_width == 16 && plan.x16Spare == kX16Marks)
                    PcbSpareLayout::SmallPageX16(spare, m_spare_sz_bytes);
            } else if (m_page_size == 1024 || m_page_size == 2048) {
                SetSpareAreaValuesLargeDW(b, spare, kind);
            } else if (m_page_size == 256) {
                ErrorThrow(552, __LINE__, plan.file, "Under development.");
            } else {
                dbgprintf("m_page_size = %d\n", int(m_page_size));
                ErrorThrow(552, __LINE__, plan.file, "Not defined spare area.");
            }
            // Comes last, since the exchange covers main and spare bytes together and the writers
            // above lay out their bytes in unexchanged order.
            if (swap) PcbSwapWords(b, m_page_bytes);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// blocks

void PcbScheme::BlockNumTranslate(u32 L, u32* phys) {
    const char* file = PlanOf().file;
    if (L > NumBlocksProgGet()) ErrorThrow(40, __LINE__, file, nullptr);
    if (L < ImageCount) {
        // The position is the same for all sockets; only the replacement differs, as each socket
        // has its own bad-block list.
        const u64 p = Layout().ImageBlockPhys(L);
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (p >= m_dev_blocks) ErrorThrow(553, __LINE__, file, "effective block number exceeds device size");
            phys[s] = RbaReplacementOf(m_bb_table[s], m_bb_listed[s], u32(p));
        }
        return;
    }
    // With 1000 image blocks, logical block 1002 gives k = 2 and so each socket's PCB 2. A number
    // equal to the total passes the first check and is stopped by the next line.
    const u32 k = L - ImageCount;
    if (k >= PcbBlocks()) ErrorThrow(40, __LINE__, file, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_pcb_block[k][s];
}

u32 PcbScheme::NumBlocksProgGet() { return ImageCount + PcbBlocks(); }
u32 PcbScheme::NumBlocksReadGet() { return PlanOf().pcbRead ? ImageCount + PcbBlocks() : ImageCount; }

u32 PcbScheme::NumWordsProgPerPageGet(u32 block, u32) {
    // PCB pages always carry their spare bytes.
    if (m_prog_spare == 0 && block < ImageCount) return m_page_size;
    return m_page_size + m_spare_sz;
}

u32 PcbScheme::NumWordsReadPerPageGet(u32, u32) {
    // Applies to image and PCB blocks alike, unlike the programming size, where PCB pages keep
    // their spare whatever m_prog_spare says.
    return m_prog_spare == 1 ? m_page_size + m_spare_sz : m_page_size;
}

// ---------------------------------------------------------------------------
// pages

void PcbScheme::CheckPageRequest(u32 block, u32 page, u8** data, const char* file) {
    if (!data) ErrorThrow(32, __LINE__, file, "assert failed: data != NULL");
    // A page number equal to the pages per block names no page of the block.
    if (block > NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, file, nullptr);
}

bool PcbScheme::PcbPageOf(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi, const char* file,
                          u32& k) {
    CheckPageRequest(block, page, data, file);
    if (block < ImageCount) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return false;
    }
    // k is set only on this path; after a false answer the page has been served and the caller
    // must return without using it.
    k = block - ImageCount;
    if (k >= PcbBlocks()) ErrorThrow(40, __LINE__, file, nullptr);
    return true;
}

void PcbScheme::ServeBlank(DATA_MODE_E as, DATA_MODE_E& mode, u8** data) const {
    mode = as;
    // All sockets get the same buffer, which also serves as the ground of the large record pages.
    // It is filled with FF only in AllocPages, so a write through one of these pointers would show
    // in later pages.
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_blank;
}

void PcbScheme::ServeRecords(u8 kind, DATA_MODE_E& mode, u8** data) const {
    mode = DATA_MODE_PER_SOCKET;
    // Hands out the record buffers themselves, not copies; the next PCBBufferGenerate rewrites
    // them in place.
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = KindBuf(kind, s);
}

u8* PcbScheme::LargeRecordPage(u32 s, u8 kind, const u8* under) {
    u8* out = BuildBuf(s);
    const u8* rec = KindBuf(kind, s);
    const u8* recSpare = rec + m_mainarea_sz_bytes;
    // A caller may pass the build page itself to add to what it holds; the copy is then skipped,
    // as memcpy must not be given overlapping ranges. Sectors and groups 2 and 3 keep what `under`
    // held.
    if (under != out) std::memcpy(out, under, m_page_bytes);
    std::memcpy(out, rec, kSector);
    std::memcpy(out + kSector, rec, kSector);
    std::memcpy(out + kGroupsAt, recSpare, kGroup);
    std::memcpy(out + kGroupsAt + kGroup, recSpare, kGroup);
    return out;
}

void PcbScheme::SecondPair(u8* out, const u8* src, u32 bytes) const {
    const u8* srcSpare = src + m_mainarea_sz_bytes;
    // bytes may be at most 512: sector 3 starts at 1536, so a full one ends at 2048, where the
    // spare groups begin. With fewer, the rest of each sector keeps its earlier content.
    std::memcpy(out + 2 * kSector, src, bytes);
    std::memcpy(out + 3 * kSector, src, bytes);
    std::memcpy(out + kGroupsAt + 2 * kGroup, srcSpare, kGroup);
    std::memcpy(out + kGroupsAt + 3 * kGroup, srcSpare, kGroup);
}

void PcbScheme::SmallRecordPage(bool upper, u32 page, bool x16, DATA_MODE_E& mode, u8** data) {
    const u8 header = upper ? kPcbUnlockedHeader : kPcbLockedHeader;
    const u8 map = upper ? kPcbUnlockedMap : kPcbLockedMap;
    if (!x16) {
        if (page < 2) ServeRecords(header, mode, data);
        else if (page >= 4) ServeRecords(map, mode, data);
        else if (upper) ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
        else ServeRecords(kPcbPartTable, mode, data);
        return;
    }
    // In this form a page has 1024 main bytes, room for a 512-byte record twice, so half as many
    // pages carry each record as on the 8-bit bus.
    u8 kind;
    if (page == 0)
        kind = header;
    else if (page == 1) {
        if (upper) return ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
        kind = kPcbPartTable;
    } else if (page < 4)
        kind = map;
    else
        return ServeBlank(DATA_MODE_SHARED, mode, data);
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* out = BuildBuf(s);
        std::memcpy(out, KindBuf(kind, s), m_page_bytes);
        // The full copy above brings the first sector and the spare; this one repeats the record
        // at bytes 512 to 1023. The record buffer stays unchanged, but the build page is reused by
        // the socket's next built page.
        std::memcpy(out + kSector, KindBuf(kind, s), kSector);
        data[s] = out;
    }
}

bool PcbScheme::SixBlockPage(u32 k, u32 page, DATA_MODE_E& mode, u8** data, bool& upper) {
    // Blank pages of PCBs 0 and 1 (and the ends of the 16-bit small-page
    // records) are answered as one shared page; every other blank PCB page
    // per socket, so that it is programmed like the record pages beside it.
    upper = k == 2;
    if (k < 2) {
        ServeBlank(DATA_MODE_SHARED, mode, data);
        return true;
    }
    if (k != 2 && k != 4) {
        ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
        return true;
    }
    if (m_page_size == 512 && (m_dev_width == 8 || m_dev_width == 16)) {
        SmallRecordPage(upper, page, m_dev_width == 16, mode, data);
        return true;
    }
    // The large-page records fill only pages 0 and 1, as each page holds two pairs of sectors.
    if ((m_page_size == 1024 || m_page_size == 2048) && page >= 2) {
        ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
        return true;
    }
    // Also reached for page sizes and bus widths without a plan, so the caller must check the page
    // size before it builds a record page.
    return false;
}

void PcbScheme::SixBlockPageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi,
                                    const char* file, u8 mapPairKind, u32 bytes) {
    u32 k = 0;
    if (!PcbPageOf(block, page, mode, data, ipi, file, k)) return;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %u\n", k);

    bool upper = false;
    if (SixBlockPage(k, page, mode, data, upper)) return;
    if (m_page_size == 1024 || m_page_size == 2048) {
        // SixBlockPage has already answered pages from 2 on, so here a page other than 0 is page
        // 1, the map.
        const u8 kind = page == 0 ? (upper ? kPcbUnlockedHeader : kPcbLockedHeader)
                                  : (upper ? kPcbUnlockedMap : kPcbLockedMap);
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* out = LargeRecordPage(s, kind, m_blank);
            // Block 1004 with 1000 image blocks is PCB 4: its page 0 gets the locked header in
            // sectors 0-1 and the table in 2-3. Page 0 of PCB 2 has no second pair, and its upper
            // half stays erased.
            if (page == 0 && !upper) SecondPair(out, KindBuf(kPcbPartTable, s), kSector);
            else if (page == 1) SecondPair(out, KindBuf(mapPairKind == kOwnMap ? kind : mapPairKind, s), bytes);
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 256) ErrorThrow(552, __LINE__, file, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, file, "Not defined spare area.");
}
