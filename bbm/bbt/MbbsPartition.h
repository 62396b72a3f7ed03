// The partition model of the multi-bad-block-strategy schemes: up to 16
// partitions from the settings "ALG_MBBS: Partition %d Start", "... Length"
// (image blocks) and "... Size" (blocks of the partition), numbered from 0.
// A partition exists only when all three settings are present; End is
// Start + Size - 1.
//
// The model reads and checks the settings, takes the blocks that hold no
// image data out of the job's program range, and lays the skip partitions
// onto each socket's good blocks.  Which partitions use which strategy is
// the scheme's business.
#pragma once

#include "BadBlockMgr.h"

struct MbbsPartition {
    static constexpr u32 kSlots = 16;
    static constexpr u32 kNone = 0xFFFFFFFFu;

    // Source lines of the errors of one scheme (they differ per file).
    struct Lines {
        u16 tooSmall;   // "Partition size too small for data."
        u16 overlap;    // "Partition overlap."
        u16 endAssert;  // "assert failed: endPart<m_dev_blocks"
        u16 startAssert;  // "assert failed: logBlock>=0"
    };

    u32 m_dwPartitionStartBlock[kSlots];
    u32 m_dwPartitionEndBlock[kSlots];
    u32 m_dwPartitionLength[kSlots];
    u32 m_dwPartitionSize[kSlots];
    // Blocks taken out of the program range before each partition.
    u32 m_dwSkipCount[kSlots];

    MbbsPartition() { Clear(); }
    void Clear();

    bool IsUsed(u32 i) const { return i < kSlots && m_dwPartitionStartBlock[i] != kNone; }

    // Reads and checks the 16 partitions.  Errors (553, file): Length above
    // Size; from partition 2 on, the previous partition reaching into this
    // one, or this one following an undefined partition (the range walk
    // would take it out of the job); partition 1 starting below partition
    // 0 (the same walk would take it out).  With debugEach, one debug line
    // per partition.
    void Read(FlashProgAPI* api, const char* file, const Lines& lines, bool debugEach);

    // Partitions 0 .. last must exist (their strategies walk their block
    // ranges unconditionally); 553 naming the first that does not.
    void RequireDefined(FlashProgAPI* api, const char* file, int last, const char* strategy) const;

    // Takes out of host range 1, partition 15 first: the blocks before each
    // used partition that follow the previous partition's image blocks
    // (blocks 0 .. Start - 1 for partition 0), and after the last used
    // partition's image blocks up to the device end.  SectorSelApply after
    // each partition.
    void DeselectGaps(FlashProgAPI* api, u32 devBlocks);

    // Forward skip of every used partition from first to 15 on socket s:
    // logical blocks Start..End go to successive good blocks from Start.
    // A partition with more bad blocks than its reserve (Size - Length)
    // posts "Not enough blocks in partition %d on SKT %d \n" and fails the
    // socket, and the mapping goes on.  A partition reaching beyond the
    // device: error 32.  Answers true when no socket is left in the job.
    bool MapSkip(FlashProgAPI* api, const char* file, const Lines& lines, const BadBlockMgr& mgr, u32 s,
                 int first, u32* map, u32 devBlocks) const;

    // Blocks start..end of partition p for the strategies that keep blocks
    // in place: false for a partition of no blocks.  A partition reaching
    // beyond the device would read past the per-block arrays: error 32 at
    // the caller's line.
    bool InPlaceRange(const char* file, u16 line, u32 p, u32 devBlocks, u64& start, u64& end) const;

    // Posts the partition message for socket index s (printed as 4 - s)
    // and fails the socket; true when no socket is left.
    static bool FailPartition(FlashProgAPI* api, u32 partition, u32 s);

    // --- the per-socket arrays both schemes keep (host memory) ---------------
    using Maps = u32* [BadBlockMgr::kMaxSockets];   // u32 per block, kNone: no block
    using Flags = u8* [BadBlockMgr::kMaxSockets];   // u8 per block, 1: bad

    // Allocates, where null, every socket's map (all unmapped) and flags
    // (all 0); a failed allocation ends the job (553, file).
    static void AllocSocketArrays(FlashProgAPI* api, const char* file, u32 devBlocks, Maps& maps, Flags& flags);
    static void FreeSocketArrays(FlashProgAPI* api, Maps& maps, Flags& flags);
    // Starts a new mapping of socket s: every map entry unmapped, the flags
    // from the socket's bad-block table.
    static void ResetSocket(FlashProgAPI* api, const char* file, const BadBlockMgr& mgr, u32 s, u32 devBlocks,
                            Maps& maps, Flags& flags);
    // phys[s] = the map entry of b on socket s; error 40 for a block beyond
    // the device.
    static void Translate(FlashProgAPI* api, const char* file, u32 b, u32* phys, const Maps& maps, u32 devBlocks);
    static bool Unmapped(const Maps& maps, u32 s, u32 b) { return !maps[s] || maps[s][b] == kNone; }
};

// "ALG_MBBS: BBS %d partition": the last partition of a strategy, -1 for
// none; 553 for a value outside -1..15.
int MbbsReadBbs(FlashProgAPI* api, const char* file, u32 index, int dflt);
