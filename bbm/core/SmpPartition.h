// The page-based partition model of the partition-skip schemes: the
// settings "SMP Partition Number" and "SMP Partition N Start/End/Length"
// (pages), their conversion to blocks, the deselection of the blocks that
// hold no image data, the per-socket maps and the spare check.
//
// Logical block numbers are device block numbers: logical block L of a
// partition lies in [Start block, End block] and the image holds the
// partition's data at those block numbers.  Each scheme keeps its own copy
// of the model with the number of slots it supports.
#pragma once

#include "BadBlockMgr.h"

class SmpPartition {
public:
    static constexpr u32 kMaxSlots = 28;

    // A range of logical blocks that is laid out in pairs of neighbouring
    // good blocks (inclusive, an even number of blocks).
    struct PairRange {
        u32 start;
        u32 end;
    };

    explicit SmpPartition(u32 slots);

    // Sets the setting names (fixed texts, one per slot).
    void SetNames();
    // Reads "SMP Partition Number" and, partition by partition, its three
    // mandatory settings; converts and checks each before the next is
    // read.  minPartitions: the fewest partitions the scheme can work with;
    // bootSlot: slot 0's Length is replaced by the scheme (read, not checked).
    void ReadSettings(BadBlockMgr& mgr, FlashProgAPI* api, u32 devBlocks, u32 pagesPerBlock,
                      const char* file, u32 minPartitions, bool bootSlot = false);
    // Takes the spare tail of every partition from the last down to slot
    // lowestSlot out of range 1 (no SectorSelApply).
    void DeselectSpareTails(FlashProgAPI* api, u32 lowestSlot);
    // Takes every block outside the partitions out of range 1.
    void DeselectOutside(FlashProgAPI* api, u32 devBlocks);
    // Rebuilds every socket's map and bad-block counts from the base tables;
    // a socket with more bad blocks in a partition than its spare blocks
    // fails with the message fmt (partition slot, operator socket number);
    // one whose bad blocks, within that count, still leave an image block
    // or a selected spare block of a partition without a block before its
    // End fails with a text naming that block.  pairs, when given and
    // wholly inside a partition, is laid out in pairs there.  Answers true
    // when the failures left no socket in the job.
    bool MapBlocks(const BadBlockMgr& mgr, FlashProgAPI* api, u32* const maps[4], u32 devBlocks,
                   const char* file, const char* fmt, const PairRange* pairs);

    // Posts one event-log line with the ranges of the blocks outside every
    // partition that the job keeps selected (nothing when there are none).
    void NoteSelectedOutside(FlashProgAPI* api, u32 devBlocks) const;

    bool IsPartitionUsed(u32 j) const { return j < m_slots && m_dwPartitionStartBlock[j] != 0xFFFFFFFFu; }
    u32 Slots() const { return m_slots; }

    u32 m_dwPartitionStartBlock[kMaxSlots];
    u32 m_dwPartitionEndBlock[kMaxSlots];
    u32 m_dwPartitionLength[kMaxSlots];
    u32 m_dwPartitionSize[kMaxSlots];
    u32 m_dwPartitionBadBlks[4][kMaxSlots];
    u32 m_dwPartitionNum;
    u32 m_dwPartitionSpare[kMaxSlots];
    const char* m_spec_func_part_num;
    const char* m_spec_func_part_length[kMaxSlots];
    const char* m_spec_func_part_start[kMaxSlots];
    const char* m_spec_func_part_end[kMaxSlots];

private:
    // The first block of partition j the socket must hold but that has no
    // block in its map: an image block, or a spare-tail block the job keeps
    // selected.  End block + 1 when there is none.
    u64 LostBlock(FlashProgAPI* api, const u32* map, u32 j) const;
    bool InPartition(u32 b) const;

    u32 m_slots;
};

// The scheme's 64-entry SpecialBBmarkTable from the settings "Special BB
// Mark Valid", "Bad Block Marker Offset" and "Bad Block Mark Masks", in the
// host's memory.  Ends the job (553) for a bus width other than 8 or 16
// bits, a marker offset that would overwrite the end code, or no memory.
u16* SmpBuildMarkTable(FlashProgAPI* api, u32 mainWords, u32 wordBytes, const char* file);
