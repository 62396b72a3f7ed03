// The family base of the PCB schemes (the GBBM / XSR designs).
//
// The device ends in a reserved block area (RBA) whose good blocks hold the
// PCB blocks and the replacements of bad blocks; every image block keeps its
// place and a bad one is replaced from the RBA (locked-area blocks from the
// top, unlocked-area blocks from the bottom).  The PCB blocks follow the
// image as logical blocks ImageCount .. ImageCount + PCB blocks - 1, and
// their records are built per socket, one erased page per record kind, by
// PCBBufferGenerate at every power-up.
//
// What a scheme says of its own: its Plan (the PCB blocks it takes, which
// PCB each header names, its partition table, its spare bytes), the hooks
// below where it does more, and its page plan (PageDataGet), built from the
// shared page helpers at the end of this class.
#pragma once

#include "BadBlockMgr.h"
#include "pcb/PcbRecords.h"
#include "RbaLayout.h"

class PcbScheme : public BadBlockMgr {
public:
    static constexpr u32 kMaxPcbBlocks = 6;
    static constexpr u32 kMaxKinds = 7;
    // Byte layout of a page of 1024 or 2048 words: four 512-byte sectors,
    // then four 16-byte spare groups.
    static constexpr u32 kSector = 512;
    static constexpr u32 kGroup = 16;
    static constexpr u32 kGroupsAt = 4 * kSector;

    // Spare bytes of the records on 512-word pages of a 16-bit bus.
    enum X16Spare : u8 {
        kX16Erased,     // left erased
        kX16SmallPage,  // the small-page bytes of the 8-bit bus
        kX16Marks,      // FE at bytes 5 and 21 (PcbSpareLayout::SmallPageX16)
    };

    static constexpr u32 KindBit(u8 kind) { return 1u << kind; }

    // What a scheme of the family differs in, as data; a scheme sets what
    // is not the default.
    struct Plan {
        const char* file = nullptr;      // file name the reports of the shared steps carry
        u32 up = 0;                      // PCB blocks taken upward from the RBA start
        u32 down = 0;                    // PCB blocks taken downward from the device end
        u32 kinds = kPcbBufferKinds;     // record kinds built per socket
        u32 unlockedNames = 0;           // PCB that the "ULOCKPCH" header names
        u32 lockedNames = 0;             // PCB that the "LOCKPCHD" header names
        const void* tableSig = nullptr;  // 8-byte partition table signature; null: no table
        u32 tableVersion = 0;
        u8 tablePad = 0xFF;              // main-area bytes around the table
        u32 bootBlocks = 0;              // blocks below it are neither replaced nor mapped
        bool pcbRead = false;            // the PCB blocks are read back with the image
        bool osSettings = false;         // takes the "OS: ..." settings
        bool knownPagesOnly = false;     // Initialize refuses pages of no plan (256 words and others)
        X16Spare x16Spare = kX16Erased;
        u32 x16MinSpare = 0;             // spare bytes Initialize asks of 512-word 16-bit pages; 0: none
        // Kinds that a socket refused for its map is left without (the
        // others keep what they held).
        u32 clearedFirst = KindBit(kPcbUnlockedMap) | KindBit(kPcbLockedMap);
        const u8* carveOrder = nullptr;  // kinds taken from the host's work buffer in this order; null: own pages
        bool tracePcbs = false;          // traces the record PCBs 2 and 4 of every socket
    };

    // The plan of the six-block form: PCBs 0 .. 3 upward from the RBA start,
    // 4 and 5 downward from the device end; the unlocked header names PCB 3;
    // an "XSRPARTI" table, cleared with the maps; FE marks in the spare of
    // 512-word pages on a 16-bit bus, which need 32 spare bytes; the record
    // PCBs 2 and 4 traced.
    static constexpr Plan SixBlockPlan() {
        Plan p;
        p.up = 4;
        p.down = 2;
        p.unlockedNames = 3;
        p.tableSig = PcbPartTable::kXsrSig;
        p.x16Spare = kX16Marks;
        p.x16MinSpare = 32;
        p.clearedFirst |= KindBit(kPcbPartTable);
        p.tracePcbs = true;
        return p;
    }

    using BadBlockMgr::BadBlockMgr;
    ~PcbScheme() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Added after the base's operations.
    virtual int PCBBufferGenerate();
    virtual int CalculateReplacementBlks();

    // Read access for diagnostics.
    u32 PcbBlock(u32 k, u32 socket) const { return m_pcb_block[k % PcbBlocks()][socket % kMaxSockets]; }
    u32 ImageBlocks() const { return ImageCount; }
    u32 PartitionCount() const { return m_part_count; }
    // Map entries a socket may have.
    virtual u32 MapCapacity() const { return PcbBlockMap::kMaxEntries; }

protected:
    virtual const Plan& PlanOf() const = 0;
    u32 PcbBlocks() const { return PlanOf().up + PlanOf().down; }

    // --- hooks -------------------------------------------------------------------
    // The reserved-area settings, logged, and the layout checked (ImageCount
    // set); unlocked and rbaCount are the values Initialize read first.
    virtual void ReadReservedArea(u32 unlocked, u32 rbaCount);
    // Settings a scheme reads right after the layout settings are logged and
    // before the layout is checked.
    virtual void ReadSchemeSettings() {}
    // Selects the PCB blocks that the image does not cover.
    virtual void SelectPcbBlocks();
    // A page of 1024 or 2048 words carries the scheme's large-page plan.
    virtual bool LargePagesFit() const;
    // The partition table entries, made at every power-up before the PCB
    // blocks are handed out.
    virtual void MakePartTable() { FillPartTable(PlanOf().file); }
    // Writes the main bytes of one record (the page is erased).
    virtual void WriteRecord(u8 kind, u32 socket, u8* page);
    // The block map of the socket's bad blocks in [lo, hi).
    virtual void WriteMap(u8* dst, u32 socket, u32 lo, u32 hi) const;
    // Code of a 512-byte sector that large-page spare groups carry at byte
    // 8; answers its bytes (none by default).
    virtual u32 SectorCode(const u8* sector, u8* code) const;

    // --- steps and tools the schemes share ------------------------------------
    RbaLayout Layout() const;
    void SetSpareAreaValues(u8* main, u8* spare, u8 kind);
    void SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8 kind);
    // The "Partition N ..." settings into m_parts; where a missing one ended
    // the list, how many were read and the last one are logged (traceEach:
    // every partition read is traced first).
    void ReadPartitionList(bool traceEach = false);
    // One entry more than the partitions that have a start and a length, at
    // most the 31 entries of the table.
    u32 CountedPartitions() const;
    void SetPartitionCount(u32 n);
    // The table entries from m_parts, start and length taken in blocks when
    // "Partition Table Format start size" says they are given in bytes.
    void FillPartTable(const char* file);

    // --- pages ------------------------------------------------------------------
    u8* KindBuf(u8 kind, u32 socket) const { return m_kind[kind % kMaxKinds][socket % kMaxSockets]; }
    u8* BlankBuf() const { return m_blank; }
    u8* BuildBuf(u32 socket) const { return m_build[socket % kMaxSockets]; }
    u32 PageBytes() const { return m_page_bytes; }
    // The checks every scheme of the family makes of a page request, reported
    // as `file`: data given, block and page in range.
    void CheckPageRequest(u32 block, u32 page, u8** data, const char* file);
    // CheckPageRequest, then: false when it named an image block, which is
    // then served; true with k the PCB the page belongs to.
    bool PcbPageOf(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi, const char* file,
                   u32& k);
    // Every socket gets the blank page, in mode `as`.
    void ServeBlank(DATA_MODE_E as, DATA_MODE_E& mode, u8** data) const;
    // Every socket gets its record of the kind as it is.
    void ServeRecords(u8 kind, DATA_MODE_E& mode, u8** data) const;
    // The socket's build page, a copy of `under`, with the record of the
    // kind in sectors 0 and 1 and its spare group in groups 0 and 1.
    u8* LargeRecordPage(u32 socket, u8 kind, const u8* under);
    // Sectors 2 and 3 of a large page each the first `bytes` of src, groups 2
    // and 3 each the spare group of src.
    void SecondPair(u8* out, const u8* src, u32 bytes) const;
    // The page plan of the 512-word record PCBs (upper: the unlocked one):
    // the header on pages 0-1, the table (locked PCB) or blank (unlocked) on
    // 2-3 and the map from page 4; in the x16 form the header on page 0, the
    // table or blank on page 1, the map on 2-3 (each 512-byte record written
    // twice into the page) and blank from page 4.
    void SmallRecordPage(bool upper, u32 page, bool x16, DATA_MODE_E& mode, u8** data);
    // The page plan of the six-block form: PCBs 0, 1, 3 and 5 blank, PCB 2
    // the unlocked header and map, PCB 4 the locked header, table and map.
    // Answers false for a record page of a 1024/2048-word device (page 0 or
    // 1 of PCB 2 or 4), which the scheme builds; upper then says PCB 2.
    bool SixBlockPage(u32 k, u32 page, DATA_MODE_E& mode, u8** data, bool& upper);
    // PageDataGet of the six-block form (reported as `file`): SixBlockPage,
    // and the large record pages with the record in sectors 0-1, the table
    // in sectors 2-3 of the locked header page, and in sectors 2-3 of a map
    // page the first `bytes` of the record of mapPairKind (kOwnMap: the
    // page's own map).
    static constexpr u8 kOwnMap = kMaxKinds;
    void SixBlockPageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi,
                             const char* file, u8 mapPairKind, u32 bytes);

    // --- data ---------------------------------------------------------------------
    u32 m_usRBAStartNo = 0;
    u32 m_usRBABlkAmount = 0;
    u32 m_usUBAStartNo = 0;
    u32 ImageCount = 0;
    u32 m_UnlockedAreaStartBlk = 0;
    u32 m_pcb_block[kMaxPcbBlocks][kMaxSockets] = {};
    PcbPartitionList m_parts;
    u32 m_part_count = 0;
    PcbPartEntry m_part_table[PcbPartTable::kMaxEntries] = {};

private:
    void CheckPageGeometry();
    void AllocPages();
    void FreeBuffers();

    u32 m_page_bytes = 0;
    u8* m_kind[kMaxKinds][kMaxSockets] = {};
    bool m_kinds_owned = false;  // false: carved from the host's work buffer
    u8* m_blank = nullptr;
    u8* m_build[kMaxSockets] = {};
};
