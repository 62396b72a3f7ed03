// The QMP partition model: up to 16 partitions (or a job-given number) from
// the settings "QMP Partition %d Start", "QMP Partition %d End" and
// "QMP Partition %d Length", each skipped per socket on its own, with the
// blocks after a partition's image blocks as that partition's reserve.
//
// Two ways to use it:
//   * QmpPartition, a component any scheme can embed (whatever its base:
//     BBMgr_Skip, BBMgr_Qualcomm, BadBlockMgr).  It holds the partition
//     arrays and the per-socket maps and offers the steps one at a time:
//     reading and checking the settings, the two program-range styles, map
//     storage, the reserve check, the forward skip of one partition and the
//     translation.
//   * BBMgr_QmpBase, a scheme base derived from BBMgr_Qualcomm that runs the
//     whole multi-partition behaviour (Initialize, BadBlocksReadNotify,
//     BlockNumTranslate, the mark table) from a QmpTraits record; a scheme
//     derived from it states only what differs (another table, other
//     setting names, another shortage message, its own MapBlocks).
//
// Terms: slot j (0-based) holds setting number j + firstNumber; a partition
// is used when its Start is not all ones; Size = End - Start + 1; reserve =
// Size - Length.  Logical block numbers are image block numbers.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "BadBlockMgr.h"

// A socket's bad blocks, ascending, either from a scheme's stored table or
// from a plain word list (a scheme that translates its bad blocks first).
class QmpBadList {
public:
    QmpBadList() = default;
    QmpBadList(const BadBlockMgr::BadBlkTable* table, u32 count) : m_table(table), m_count(table ? count : 0) {}
    QmpBadList(const u32* words, u32 count) : m_words(words), m_count(words ? count : 0) {}
    // The stored list of socket index s of a scheme (empty before Initialize).
    static QmpBadList Of(const BadBlockMgr& mgr, u32 socket) {
        return QmpBadList(mgr.BadBlockTableOf(socket), mgr.BadBlocksListed(socket));
    }
    u32 Count() const { return m_count; }
    u32 At(u32 i) const { return m_table ? m_table[i].bad_block : m_words[i]; }
    // Entries b with lo <= b <= hi.
    u32 CountIn(u32 lo, u32 hi) const;
    bool Contains(u32 block) const;

private:
    const BadBlockMgr::BadBlkTable* m_table = nullptr;
    const u32* m_words = nullptr;
    u32 m_count = 0;
};

// Setting names of the partition settings: printf formats with one %d, the
// setting number.
struct QmpSettingNames {
    const char* start = "QMP Partition %d Start";
    const char* end = "QMP Partition %d End";
    const char* length = "QMP Partition %d Length";
    const char* attribute = nullptr;  // "QMP Partition %d Attribute" where a scheme keeps it
    u32 firstNumber = 1;              // setting number of slot 0
    bool mandatory = true;            // absent: 553 "Missing parameter: %s"; else the preset stays
};

class QmpPartition {
public:
    static constexpr u32 kSlots = 16;           // the classic count
    static constexpr u32 kUnused = 0xFFFFFFFFu;  // Start of an unused partition
    static constexpr u32 kNoBlock = 0xFFFFFFFFu;  // map entry: no block on this socket
    static constexpr u32 kMaxSockets = BadBlockMgr::kMaxSockets;

    QmpPartition() = default;
    QmpPartition(const QmpPartition&) = delete;
    QmpPartition& operator=(const QmpPartition&) = delete;
    // Frees the partition arrays and (through the bound host) the maps.
    ~QmpPartition();

    // The host, the device's block count and the file name that errors
    // carry.  Must come first; may be repeated (a second Initialize).
    void Bind(FlashProgAPI* api, u32 devBlocks, const char* file);

    // Partition arrays for n slots (n >= 1), every partition unused with
    // End all ones, Length 0, counts 0.  ReadSettings calls it with the
    // count it is given.
    void SetCount(u32 n);
    u32 Count() const { return m_count; }

    // Reads Start, End, Length (and Attribute) of slots 0..n-1 in that
    // order, computes Size, and stops the job (553 "Partition End Address
    // exceeds device size.") at the first End that is neither all ones nor
    // inside the device, before the next partition is read.
    void ReadSettings(BadBlockMgr& mgr, u32 n = kSlots, const QmpSettingNames& names = QmpSettingNames());

    // Checks the used partitions against what the model can place, each
    // failure 553 with a text that names the slot: End inside the device,
    // Start <= End, Length <= Size, and (with ascending) each partition
    // starting at or after the previous used one's image blocks; without
    // ascending, no partition's image blocks may lie inside a later slot's
    // [Start, End] (the later map would overwrite them).  With
    // requireOne, a configuration without any used partition is refused.
    // dataOffset: image blocks of a partition are [Start + D, Start + D +
    // Length) and must lie inside [Start, End].
    void CheckModel(bool ascending, bool requireOne, u32 dataOffset = 0) const;

    bool IsPartitionUsed(u32 j) const { return j < m_count && m_dwPartitionStartBlock[j] != kUnused; }
    u32 Reserve(u32 j) const { return m_dwPartitionSize[j] - m_dwPartitionLength[j]; }
    // Index of the nearest used partition below slot j, or -1.
    int PrevUsed(u32 j) const;
    // Index of the last used slot, or -1.
    int LastUsed() const;

    // --- program range (range 1 of the host's block selection) -------------
    // The QMP style: from the last slot down to slot 0, the blocks between
    // the previous used partition's image blocks (or block 0) and this
    // partition's Start leave the range; after the last used partition's
    // image blocks everything leaves it, except, with keepAfterLastSlot,
    // when that partition is the last slot.  applyEach: SectorSelApply after
    // each slot.  Gap counts go to m_dwPartitionGap.
    void DeselectQmp(bool keepAfterLastSlot, bool applyEach);
    // The generic style: every block leaves the range, then the image blocks
    // of each used partition come back (553 "Partition Start Address is
    // invalid value." / "Partition Length is invalid value." for a Start or
    // Start + Length beyond the device).  No SectorSelApply.
    void SelectImageBlocksOnly();
    // SelectImageBlocksOnly's two checks alone, over every used partition.
    void CheckStartLength() const;

    // --- per-socket maps ---------------------------------------------------
    // m_dev_blocks entries per socket from the host's MemAlloc, for each map
    // not yet there (553 when the host has no memory).
    void AllocMaps();
    void FreeMaps();
    // Every entry of socket s: kNoBlock; the socket's counts 0.
    void ClearMap(u32 s);
    // Bad blocks of the list inside [Start, End] of slot j.
    u32 CountBad(const QmpBadList& bad, u32 j) const { return bad.CountIn(m_dwPartitionStartBlock[j], m_dwPartitionEndBlock[j]); }
    // Counts socket s's bad blocks of slot j into m_dwPartitionBadBlks; when
    // they exceed the reserve, posts shortageFmt (%d slot, %d socket number
    // 4 - s) and fails the socket (op 6, mask 1 << s, 0, 1).  Answers true
    // when the host then has no socket left.
    bool CheckReserve(u32 s, u32 j, const QmpBadList& bad, const char* shortageFmt);
    // The forward skip of slot j for socket s: logical blocks Start..End get
    // the physical cursor that starts at physStart (may be negative: a data
    // offset ahead of the partition) and passes every listed bad block at or
    // above skipFrom (bad blocks below skipFrom never move it).  Entries
    // outside the device become kNoBlock.
    void MapSkip(u32 s, u32 j, const QmpBadList& bad, int64_t physStart, u32 skipFrom);
    void MapSkip(u32 s, u32 j, const QmpBadList& bad) {
        MapSkip(s, j, bad, m_dwPartitionStartBlock[j], m_dwPartitionStartBlock[j]);
    }
    // The whole map of every socket, active or not: clear, then for each
    // used slot the reserve check and the forward skip from Start.  Answers
    // true when a reserve failure left no socket in the job.
    bool MapBlocks(const BadBlockMgr& mgr, const char* shortageFmt);

    // phys[s] = map entry of logical for each socket; kNoBlock outside the
    // device or before the maps exist.
    void Translate(u32 logical, u32* phys) const;
    u32 MapEntry(u32 s, u32 logical) const {
        return (s < kMaxSockets && m_dwBlockMap[s] && logical < m_devBlocks) ? m_dwBlockMap[s][logical] : kNoBlock;
    }

    FlashProgAPI* Api() const { return m_api; }
    u32 DevBlocks() const { return m_devBlocks; }
    const char* File() const { return m_file; }
    [[noreturn]] void Fail(u32 code, u16 line, const char* text) const;
    [[noreturn]] void FailF(u32 code, u16 line, const char* fmt, ...) const __attribute__((format(printf, 4, 5)));

    // --- the model's data, by the names the family knows (Count() slots) ---
    u32* m_dwPartitionStartBlock = nullptr;
    u32* m_dwPartitionEndBlock = nullptr;
    u32* m_dwPartitionLength = nullptr;
    u32* m_dwPartitionSize = nullptr;
    u32* m_dwPartitionAttribute = nullptr;       // filled only when the names carry an attribute
    u32* m_dwPartitionBadBlks[kMaxSockets] = {};  // per socket, per slot; rebuilt by each map
    u32* m_dwPartitionGap = nullptr;             // DeselectQmp's gap counts
    u32* m_dwBlockMap[kMaxSockets] = {};          // host memory, m_dev_blocks entries each

private:
    void FreeArrays();

    FlashProgAPI* m_api = nullptr;
    u32 m_devBlocks = 0;
    const char* m_file = "QmpPartition";
    u32 m_count = 0;
};

// What a scheme derived from BBMgr_QmpBase states about itself.
struct QmpTraits {
    const char* file;          // source file name in errors ("BBMgr_QualcommMPF")
    const char* shortageFmt;   // "Not enough blocks in partition %d on SKT %d \n"
    QmpSettingNames names;
    u32 partitions = QmpPartition::kSlots;
    enum RangeStyle { kRangeQmp, kRangeGeneric } range = kRangeQmp;
    bool keepAfterLastSlot = false;  // QMP style: blocks after slot 16's image blocks stay
    bool applyEach = true;           // QMP style: SectorSelApply after each slot
};

// The multi-partition scheme behaviour on top of BBMgr_Qualcomm.
class BBMgr_QmpBase : public BBMgr_Qualcomm {
public:
    BBMgr_QmpBase(const QmpTraits& traits, u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                  u32 blk_bad_max, u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p,
                  u8 dev_width, u32 die_area_start, u32 die_data_start, u32 die_area_end,
                  u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    // Maps go back to the host; the mark table with MemFree.
    ~BBMgr_QmpBase() override;

    // BadBlockMgr::Initialize, the partition settings and their checks, the
    // program range, map storage, then BuildMarkTable when no table exists.
    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // Every device block is a logical block; the selection decides.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // The base checks; when sockets remain, MapBlocks.  True when no socket
    // is left (by the base checks or by a reserve failure).
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // The per-socket maps and reserve checks (QmpPartition::MapBlocks with
    // the traits' message); true when no socket is left.
    virtual bool MapBlocks();
    bool IsPartitionUsed(u32 j) const { return m_qmp.IsPartitionUsed(j); }

    const QmpPartition& Partitions() const { return m_qmp; }
    const QmpTraits& Traits() const { return m_traits; }

protected:
    // The mark table of this scheme, into m_pSpecialBBmark (called only while
    // it is null).  Default: the table from "Special BB Mark Valid", "Bad
    // Block Marker Offset" and "Bad Block Mark Masks" (SpecialBBmark.h).
    virtual void BuildMarkTable();
    // Called after the settings are read, before the program range: the
    // model checks of the traits' range style.
    virtual void CheckPartitions();

    QmpTraits m_traits;
    QmpPartition m_qmp;
    u16* m_pSpecialBBmark = nullptr;  // host memory
};
