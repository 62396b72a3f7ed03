#include "bbt/MbbsPartition.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"
#include "PskipCommon.h"

void MbbsPartition::Clear() {
    for (u32 i = 0; i < kSlots; ++i) {
        m_dwPartitionStartBlock[i] = m_dwPartitionEndBlock[i] = kNone;
        m_dwPartitionLength[i] = m_dwPartitionSize[i] = kNone;
        m_dwSkipCount[i] = 0;
    }
}

void MbbsPartition::Read(FlashProgAPI* api, const char* file, const Lines& lines, bool debugEach) {
    for (u32 i = 0; i < kSlots; ++i) {
        char name[64];
        u32 start = kNone, length = kNone, size = kNone;
        std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Start", int(i));
        bool found = api->SFValueGet(name, &start);
        if (found) {
            std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Length", int(i));
            found = api->SFValueGet(name, &length);
        }
        if (found) {
            std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Size", int(i));
            found = api->SFValueGet(name, &size);
        }
        if (!found) start = length = size = kNone;
        m_dwPartitionStartBlock[i] = start;
        m_dwPartitionLength[i] = length;
        m_dwPartitionSize[i] = size;
        m_dwPartitionEndBlock[i] = found ? start + size - 1 : kNone;
        if (debugEach)
            dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", int(i), start, length, size);
        if (!found) continue;
        if (length > size) pskip::Throw(api, 553, lines.tooSmall, file, "Partition size too small for data.");
        if (i >= 2) {
            // The range walk takes everything after an undefined partition
            // out of the job: a later partition would never be programmed.
            if (!IsUsed(i - 1))
                pskip::ThrowF(api, 553, lines.overlap, file, "Partition %d follows an undefined partition.", int(i));
            if (u64(m_dwPartitionStartBlock[i - 1]) + m_dwPartitionSize[i - 1] > start)
                pskip::Throw(api, 553, lines.overlap, file, "Partition overlap.");
        } else if (i == 1 && IsUsed(0) && start < m_dwPartitionStartBlock[0]) {
            // Partitions 0 and 1 may share blocks, but the blocks before
            // partition 0 leave the job: partition 1 must not lie there.
            pskip::Throw(api, 553, lines.overlap, file, "Partition 1 starts below partition 0.");
        }
    }
}

void MbbsPartition::RequireDefined(FlashProgAPI* api, const char* file, int last, const char* strategy) const {
    for (int i = 0; i <= last && i < int(kSlots); ++i)
        if (!IsUsed(u32(i)))
            pskip::ThrowF(api, 553, __LINE__, file, "Partition %d is not defined but is needed for %s.", i, strategy);
}

void MbbsPartition::DeselectGaps(FlashProgAPI* api, u32 devBlocks) {
    auto remove = [&](u64 lo, u64 hi) {
        u32 n = 0;
        if (hi > devBlocks) hi = devBlocks;
        for (u64 b = lo; b < hi; ++b, ++n) api->SectorSelSet(1, u32(b), false);
        return n;
    };
    for (int i = int(kSlots) - 1; i >= 0; --i) {
        const u32 k = u32(i);
        m_dwSkipCount[k] = 0;
        if (IsUsed(k)) {
            if (k == 0)
                m_dwSkipCount[k] = remove(0, m_dwPartitionStartBlock[k]);
            else if (IsUsed(k - 1))
                m_dwSkipCount[k] =
                    remove(u64(m_dwPartitionStartBlock[k - 1]) + m_dwPartitionLength[k - 1], m_dwPartitionStartBlock[k]);
            if (k == kSlots - 1) remove(u64(m_dwPartitionStartBlock[k]) + m_dwPartitionLength[k], devBlocks);
        } else if (k > 0 && IsUsed(k - 1)) {
            remove(u64(m_dwPartitionStartBlock[k - 1]) + m_dwPartitionLength[k - 1], devBlocks);
        }
        api->SectorSelApply();
    }
}

bool MbbsPartition::InPlaceRange(const char* file, u16 line, u32 p, u32 devBlocks, u64& start, u64& end) const {
    if (p >= kSlots || m_dwPartitionSize[p] == 0) return false;
    start = m_dwPartitionStartBlock[p];
    end = start + m_dwPartitionSize[p] - 1;
    if (end >= devBlocks) ExcErrorMsg(32, line, file, "assert failed: endPart<m_dev_blocks");
    return true;
}

bool MbbsPartition::FailPartition(FlashProgAPI* api, u32 partition, u32 s) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Not enough blocks in partition %d on SKT %d \n", int(partition),
                  int(BadBlockMgr::SocketNumChange(s + 1)));
    return pskip::FailSocket(api, s, msg);
}

bool MbbsPartition::MapSkip(FlashProgAPI* api, const char* file, const Lines& lines, const BadBlockMgr& mgr, u32 s,
                            int first, u32* map, u32 devBlocks) const {
    bool noneLeft = false;
    const pskip::BadList bad(mgr, s);
    for (int p = first < 0 ? 0 : first; p < int(kSlots); ++p) {
        const u32 k = u32(p);
        if (!IsUsed(k) || m_dwPartitionSize[k] == 0) continue;
        const u32 start = m_dwPartitionStartBlock[k];
        const u64 end = u64(start) + m_dwPartitionSize[k] - 1;
        const u32 lastLogical = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(end);
        if (bad.CountIn(start, lastLogical) > m_dwPartitionSize[k] - m_dwPartitionLength[k] &&
            FailPartition(api, k, s))
            noneLeft = true;
        if (end >= devBlocks) ExcErrorMsg(32, lines.endAssert, file, "assert failed: endPart<m_dev_blocks");
        if (int32_t(start) < 0) ExcErrorMsg(32, lines.startAssert, file, "assert failed: logBlock>=0");
        pskip::WalkSingle(bad, start, start, lastLogical, map, devBlocks);
    }
    return noneLeft;
}

void MbbsPartition::AllocSocketArrays(FlashProgAPI* api, const char* file, u32 devBlocks, Maps& maps,
                                      Flags& flags) {
    for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) {
        if (!maps[s]) maps[s] = pskip::AllocMap(api, devBlocks, __LINE__, file);
        if (!flags[s]) {
            flags[s] = static_cast<u8*>(api->MemAlloc(devBlocks));
            if (!flags[s]) pskip::Throw(api, 553, __LINE__, file, "Not enough memory for the bad block flags");
            std::memset(flags[s], 0, devBlocks);
        }
    }
}

void MbbsPartition::FreeSocketArrays(FlashProgAPI* api, Maps& maps, Flags& flags) {
    for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) {
        pskip::FreeHost(api, maps[s]);
        pskip::FreeHost(api, flags[s]);
    }
}

void MbbsPartition::ResetSocket(FlashProgAPI* api, const char* file, const BadBlockMgr& mgr, u32 s, u32 devBlocks,
                                Maps& maps, Flags& flags) {
    if (!maps[s] || !flags[s]) pskip::Throw(api, 32, __LINE__, file, "assert failed: m_dwBlockMap");
    pskip::FillUnmapped(maps[s], devBlocks);
    std::memset(flags[s], 0, devBlocks);
    const pskip::BadList bad(mgr, s);
    for (u32 k = 0; k < bad.Count(); ++k)
        if (bad.At(k) < devBlocks) flags[s][bad.At(k)] = 1;
}

void MbbsPartition::Translate(FlashProgAPI* api, const char* file, u32 b, u32* phys, const Maps& maps,
                              u32 devBlocks) {
    if (!phys) pskip::Throw(api, 32, __LINE__, file, "assert failed: phys != NULL");
    if (b >= devBlocks) pskip::Throw(api, 40, __LINE__, file, nullptr);
    for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) phys[s] = maps[s] ? maps[s][b] : kNone;
}

int MbbsReadBbs(FlashProgAPI* api, const char* file, u32 index, int dflt) {
    char name[48];
    std::snprintf(name, sizeof name, "ALG_MBBS: BBS %d partition", int(index));
    u32 v = 0;
    if (!api->SFValueGet(name, &v)) return dflt;
    if (v == 0xFFFFFFFFu) return -1;
    if (v >= MbbsPartition::kSlots)
        pskip::ThrowF(api, 553, __LINE__, file, "%s %u is not a partition (0..15, or -1 for none).", name, unsigned(v));
    return int(v);
}
