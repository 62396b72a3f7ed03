#include "SmpPartition.h"

#include <cstdio>
#include <cstring>

#include "PskipCommon.h"

namespace {

// The setting names, one fixed text per slot.
const char* const kStartNames[SmpPartition::kMaxSlots] = {
    "SMP Partition 1 Start", "SMP Partition 2 Start", "SMP Partition 3 Start", "SMP Partition 4 Start",
    "SMP Partition 5 Start", "SMP Partition 6 Start", "SMP Partition 7 Start", "SMP Partition 8 Start",
    "SMP Partition 9 Start", "SMP Partition 10 Start", "SMP Partition 11 Start", "SMP Partition 12 Start",
    "SMP Partition 13 Start", "SMP Partition 14 Start", "SMP Partition 15 Start", "SMP Partition 16 Start",
    "SMP Partition 17 Start", "SMP Partition 18 Start", "SMP Partition 19 Start", "SMP Partition 20 Start",
    "SMP Partition 21 Start", "SMP Partition 22 Start", "SMP Partition 23 Start", "SMP Partition 24 Start",
    "SMP Partition 25 Start", "SMP Partition 26 Start", "SMP Partition 27 Start", "SMP Partition 28 Start"};
const char* const kEndNames[SmpPartition::kMaxSlots] = {
    "SMP Partition 1 End", "SMP Partition 2 End", "SMP Partition 3 End", "SMP Partition 4 End",
    "SMP Partition 5 End", "SMP Partition 6 End", "SMP Partition 7 End", "SMP Partition 8 End",
    "SMP Partition 9 End", "SMP Partition 10 End", "SMP Partition 11 End", "SMP Partition 12 End",
    "SMP Partition 13 End", "SMP Partition 14 End", "SMP Partition 15 End", "SMP Partition 16 End",
    "SMP Partition 17 End", "SMP Partition 18 End", "SMP Partition 19 End", "SMP Partition 20 End",
    "SMP Partition 21 End", "SMP Partition 22 End", "SMP Partition 23 End", "SMP Partition 24 End",
    "SMP Partition 25 End", "SMP Partition 26 End", "SMP Partition 27 End", "SMP Partition 28 End"};
const char* const kLengthNames[SmpPartition::kMaxSlots] = {
    "SMP Partition 1 Length", "SMP Partition 2 Length", "SMP Partition 3 Length", "SMP Partition 4 Length",
    "SMP Partition 5 Length", "SMP Partition 6 Length", "SMP Partition 7 Length", "SMP Partition 8 Length",
    "SMP Partition 9 Length", "SMP Partition 10 Length", "SMP Partition 11 Length", "SMP Partition 12 Length",
    "SMP Partition 13 Length", "SMP Partition 14 Length", "SMP Partition 15 Length", "SMP Partition 16 Length",
    "SMP Partition 17 Length", "SMP Partition 18 Length", "SMP Partition 19 Length", "SMP Partition 20 Length",
    "SMP Partition 21 Length", "SMP Partition 22 Length", "SMP Partition 23 Length", "SMP Partition 24 Length",
    "SMP Partition 25 Length", "SMP Partition 26 Length", "SMP Partition 27 Length", "SMP Partition 28 Length"};

}  // namespace

SmpPartition::SmpPartition(u32 slots)
    : m_dwPartitionStartBlock{},
      m_dwPartitionEndBlock{},
      m_dwPartitionLength{},
      m_dwPartitionSize{},
      m_dwPartitionBadBlks{},
      m_dwPartitionNum(0),
      m_dwPartitionSpare{},
      m_spec_func_part_num(nullptr),
      m_spec_func_part_length{},
      m_spec_func_part_start{},
      m_spec_func_part_end{},
      m_slots(slots < kMaxSlots ? slots : kMaxSlots) {
    // No partition read yet: every slot unused.
    for (u32 j = 0; j < kMaxSlots; ++j) m_dwPartitionStartBlock[j] = 0xFFFFFFFFu;
}

void SmpPartition::SetNames() {
    m_spec_func_part_num = "SMP Partition Number";
    for (u32 j = 0; j < kMaxSlots; ++j) {
        m_spec_func_part_start[j] = kStartNames[j];
        m_spec_func_part_end[j] = kEndNames[j];
        m_spec_func_part_length[j] = kLengthNames[j];
    }
}

void SmpPartition::ReadSettings(BadBlockMgr& mgr, FlashProgAPI* api, u32 devBlocks, u32 pagesPerBlock,
                                const char* file, u32 minPartitions, bool bootSlot) {
    SetNames();
    u32 num = 0;
    mgr.SFValueGetPrivate(m_spec_func_part_num, &num, __LINE__, file);
    // The model has m_slots slots; a larger number would read and write
    // beyond them.
    if (num > m_slots)
        pskip::ThrowF(api, 553, __LINE__, file, "SMP Partition Number %u exceeds the %u partitions supported.",
                      num, m_slots);
    if (num < minPartitions)
        pskip::ThrowF(api, 553, __LINE__, file, "SMP Partition Number %u: at least %u partition(s) needed.", num,
                      minPartitions);
    if (pagesPerBlock == 0) pskip::Throw(api, 552, __LINE__, file, "assert failed: m_pages_per_block != 0");
    m_dwPartitionNum = num;
    for (u32 j = 0; j < kMaxSlots; ++j) m_dwPartitionStartBlock[j] = 0xFFFFFFFFu;

    for (u32 j = 0; j < num; ++j) {
        u32 start = 0, end = 0, length = 0;
        mgr.SFValueGetPrivate(m_spec_func_part_start[j], &start, __LINE__, file);
        mgr.SFValueGetPrivate(m_spec_func_part_end[j], &end, __LINE__, file);
        mgr.SFValueGetPrivate(m_spec_func_part_length[j], &length, __LINE__, file);
        const u32 sb = start / pagesPerBlock;
        const u32 eb = end / pagesPerBlock;
        const u32 lb = length / pagesPerBlock + (length % pagesPerBlock ? 1u : 0u);
        m_dwPartitionStartBlock[j] = sb;
        m_dwPartitionEndBlock[j] = eb;
        m_dwPartitionLength[j] = lb;
        m_dwPartitionSize[j] = eb - sb + 1;
        if (eb >= devBlocks)
            pskip::Throw(api, 553, __LINE__, file, "Partition End Address exceeds device size.");
        // A negative size or spare tail would run the deselection and the
        // spare check over wrapped counts.
        if (sb > eb)
            pskip::ThrowF(api, 553, __LINE__, file, "SMP Partition %u Start lies beyond SMP Partition %u End.",
                          j + 1, j + 1);
        if (lb > m_dwPartitionSize[j] && !(bootSlot && j == 0))
            pskip::ThrowF(api, 553, __LINE__, file, "SMP Partition %u Length exceeds the partition size.", j + 1);
    }
}

void SmpPartition::DeselectSpareTails(FlashProgAPI* api, u32 lowestSlot) {
    for (u32 j = m_dwPartitionNum; j-- > lowestSlot;) {
        const u32 sb = m_dwPartitionStartBlock[j], eb = m_dwPartitionEndBlock[j];
        m_dwPartitionSpare[j] = eb - (sb + m_dwPartitionLength[j] - 1);
        for (u32 k = 1; k <= m_dwPartitionSpare[j]; ++k) api->SectorSelSet(1, eb - k + 1, false);
    }
}

void SmpPartition::DeselectOutside(FlashProgAPI* api, u32 devBlocks) {
    u32 j = 0;
    for (u64 b = 0; b < devBlocks; ++b) {
        if (j == m_dwPartitionNum || b < m_dwPartitionStartBlock[j]) {
            api->SectorSelSet(1, u32(b), false);
        } else {
            b = m_dwPartitionEndBlock[j];
            ++j;
        }
    }
}

bool SmpPartition::MapBlocks(const BadBlockMgr& mgr, FlashProgAPI* api, u32* const maps[4], u32 devBlocks,
                             const char* file, const char* fmt, const PairRange* pairs) {
    bool noneLeft = false;
    for (u32 s = 0; s < 4; ++s) {
        u32* map = maps[s];
        if (!map) pskip::Throw(api, 32, __LINE__, file, "assert failed: m_dwBlockMap[s] != NULL");
        pskip::FillUnmapped(map, devBlocks);
        for (u32 j = 0; j < kMaxSlots; ++j) m_dwPartitionBadBlks[s][j] = 0;
        const pskip::BadList bad(mgr, s);
        bool failed = false;

        for (u32 j = 0; j < m_dwPartitionNum; ++j) {
            const u32 sb = m_dwPartitionStartBlock[j], eb = m_dwPartitionEndBlock[j];
            m_dwPartitionBadBlks[s][j] = bad.CountIn(sb, eb);
            char msg[160];
            std::snprintf(msg, sizeof msg, fmt, int(j), int(BadBlockMgr::SocketNumChange(s + 1)));
            const bool shortOfSpare = m_dwPartitionBadBlks[s][j] > m_dwPartitionSize[j] - m_dwPartitionLength[j];
            if (shortOfSpare && pskip::FailSocket(api, s, msg)) noneLeft = true;
            failed = failed || shortOfSpare;
            if (eb >= devBlocks) ExcErrorMsg(32, __LINE__, file, "assert failed: endPart<m_dev_blocks");
            if (int32_t(sb) < 0) ExcErrorMsg(32, __LINE__, file, "assert failed: logBlock>=0");

            // Blocks past the partition's End belong to whatever follows it:
            // a spare position pushed there by bad blocks gets no block, so
            // a selected spare tail can never be programmed over the next
            // partition's image.
            const u32 limit = eb + 1;
            const bool paired = pairs && sb <= pairs->start && pairs->end <= eb && pairs->start <= pairs->end;
            u64 p = sb;
            for (u64 l = sb; l <= eb;) {
                if (paired && l >= pairs->start && l <= pairs->end) {
                    p = pskip::NextGoodPair(bad, p);
                    pskip::MapSet(map, limit, l, p);
                    pskip::MapSet(map, limit, l + 1, p + 1);
                    p += 2;
                    l += 2;
                } else {
                    p = pskip::WalkSingle(bad, p, u32(l), u32(l), map, limit);
                    ++l;
                }
            }
            // The spare check counts bad blocks, but a block the partition
            // must hold can still be left without one: a pair passed over
            // for one bad block loses its good partner too, and a spare tail
            // the job keeps selected is pushed past End by every bad block.
            // Such a socket would pass with part of its image never
            // programmed.  A socket already failed is not reported again.
            if (!failed) {
                const u64 lost = LostBlock(api, map, j);
                if (lost <= eb) {
                    if (paired)
                        std::snprintf(msg, sizeof msg,
                                      "Not enough blocks in partition %d on DUT%d: with the pairs passed over for "
                                      "bad blocks, block %u has no block up to End block %u \n",
                                      int(j), int(BadBlockMgr::SocketNumChange(s + 1)), unsigned(lost), eb);
                    else
                        std::snprintf(msg, sizeof msg,
                                      "Not enough blocks in partition %d on DUT%d: bad blocks push selected spare "
                                      "block %u past End block %u \n",
                                      int(j), int(BadBlockMgr::SocketNumChange(s + 1)), unsigned(lost), eb);
                    if (pskip::FailSocket(api, s, msg)) noneLeft = true;
                    failed = true;
                }
            }
        }
    }
    return noneLeft;
}

u64 SmpPartition::LostBlock(FlashProgAPI* api, const u32* map, u32 j) const {
    const u32 sb = m_dwPartitionStartBlock[j], eb = m_dwPartitionEndBlock[j];
    const u64 imageEnd = u64(sb) + m_dwPartitionLength[j];  // exclusive
    for (u64 l = sb; l <= eb; ++l) {
        if (map[l] != pskip::kUnmapped) continue;
        if (l < imageEnd || api->SectorSelGet(1, u32(l))) return l;
    }
    return u64(eb) + 1;
}

bool SmpPartition::InPartition(u32 b) const {
    for (u32 j = 0; j < m_dwPartitionNum; ++j)
        if (b >= m_dwPartitionStartBlock[j] && b <= m_dwPartitionEndBlock[j]) return true;
    return false;
}

void SmpPartition::NoteSelectedOutside(FlashProgAPI* api, u32 devBlocks) const {
    // The blocks have no map entry (no block is programmed for them); the
    // job that selected them is told once, with their ranges.
    char line[200];
    const char head[] = "Selected blocks outside every partition are not programmed: ";
    int n = std::snprintf(line, sizeof line, "%s", head);
    bool any = false, full = false;
    for (u64 b = 0; b < devBlocks && !full;) {
        if (InPartition(u32(b)) || !api->SectorSelGet(1, u32(b))) {
            ++b;
            continue;
        }
        u64 last = b;
        while (last + 1 < devBlocks && !InPartition(u32(last + 1)) && api->SectorSelGet(1, u32(last + 1))) ++last;
        char range[32];
        if (last == b)
            std::snprintf(range, sizeof range, "%s%u", any ? ", " : "", unsigned(b));
        else
            std::snprintf(range, sizeof range, "%s%u..%u", any ? ", " : "", unsigned(b), unsigned(last));
        // Room is kept for the closing ", ..." and the line feed.
        if (size_t(n) + std::strlen(range) + 6 >= sizeof line) {
            n += std::snprintf(line + n, sizeof line - size_t(n), ", ...");
            full = true;
        } else {
            n += std::snprintf(line + n, sizeof line - size_t(n), "%s", range);
        }
        any = true;
        b = last + 1;
    }
    if (!any) return;
    std::snprintf(line + n, sizeof line - size_t(n), "\n");
    api->EvtLogPost(line);
}

u16* SmpBuildMarkTable(FlashProgAPI* api, u32 mainWords, u32 wordBytes, const char* file) {
    constexpr u32 kEntries = 64;
    u32 valid = 0, offset = 0, masks = 0;
    api->SFValueGet("Special BB Mark Valid", &valid);
    api->SFValueGet("Bad Block Marker Offset", &offset);
    api->SFValueGet("Bad Block Mark Masks", &masks);
    if (wordBytes != 1 && wordBytes != 2)
        pskip::Throw(api, 553, __LINE__, file, "device data width specified niether 16 nor 8!?");
    // The last entry is the end code; an offset at or beyond it would
    // overwrite it or write past the table.
    if (valid && offset >= kEntries - 1)
        pskip::ThrowF(api, 553, __LINE__, file, "Bad Block Marker Offset %u exceeds the bad block mark table.",
                      offset);
    u16* t = static_cast<u16*>(api->MemAlloc(kEntries * 2));
    if (!t) pskip::Throw(api, 553, __LINE__, file, "Not enough memory for the bad block mark table");
    for (u32 i = 0; i < kEntries - 1; ++i) t[i] = 0;
    t[kEntries - 1] = 15;
    if (wordBytes == 1) {
        t[0] = 3;
        if (mainWords == 512) t[5] = 3;
        if (valid) t[offset] = 3;
    } else {
        t[0] = 1;
        const bool small = mainWords == 256;
        if (small) t[5] = 1;
        if (valid) {
            t[offset] = 1;
            const u16 code = masks == 1 ? 3 : masks == 2 ? 5 : 1;
            t[offset] = t[0] = code;
            if (small) t[5] = code;
        }
    }
    return t;
}
