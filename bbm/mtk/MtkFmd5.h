// FMD 5 file-system regions of the MTK WCT schemes.  The image describes
// each region itself: a 48-byte header at the start of the region's first
// block and a block list behind it, each entry (physical block << 8) |
// group.  A data block whose listed block is bad on a socket takes the next
// entry of its group from the reserve on; every such replacement is kept
// as a record, and the region's mapping-table block (the highest good
// group-0 entry above the reserve) gets the records of its region written
// into its table pages.
#pragma once

#include "BadBlockMgr.h"

static constexpr u32 kFmd5HeaderBytes = 48;
// The records name their region in one byte.
static constexpr u32 kFmd5MaxRegions = 255;
// The table ends in a 16-byte trailer of one u16 per group.
static constexpr u32 kFmd5TrailerBytes = 16;

struct MtkFsRegionHeader {
    u32 table_offset = 0;  // blocks from the region's first block to its mapping-table block
    u32 group_num = 0;
    u32 phys_blk_num = 0;  // block-list entries
    u32 data_blk_num = 0;
    u32 rvd_start = 0;     // block-list index where the replacement search begins
    u32 rvd_start_log = 0;
    u32 table_size = 0;    // bytes of the mapping table
};

// The twelve little-endian words of a region header.
MtkFsRegionHeader MtkFsRegionHeaderParse(const u8* p);

// Why a region header cannot be laid out from logical block first of a
// device of devBlocks blocks; null when it can.
const char* MtkFsRegionHeaderCheck(const MtkFsRegionHeader& h, u64 first, u32 devBlocks);

// One replacement of a data block.
struct MtkRemapRecord {
    u32 region;
    u32 index;  // data index within the region
    u32 group;
    u32 row;    // index of the replacement entry / GroupNum
};

enum MtkFmd5Result {
    kFmd5Ok = 0,
    kFmd5NoReplacement = 1,  // a group ran out of reserve entries
    kFmd5RecordsFull = 2,    // more replacements than records
    kFmd5NoTableBlock = 3,   // no good group-0 entry above the reserve
};

// Places one region of one socket.  entry(i) is block-list entry i (i <
// phys_blk_num; the groups were checked against group_num), bad(b) the
// socket's verdict on block b.  first is the region's first logical block,
// map holds logical -> physical for the device.  The records are appended
// at rec[count] while count < capacity.  firstData takes the physical block
// of data block 0 (all ones when the region has none).  Data blocks are
// mapped even when a later step fails; the mapping-table block only on
// kFmd5Ok.
template <class Entry, class Bad>
MtkFmd5Result MtkFmd5PlaceRegion(const MtkFsRegionHeader& h, u32 region, u32 first, Entry entry, Bad bad,
                                 u32* map, MtkRemapRecord* rec, u32& count, u32 capacity, u32& firstData) {
    u32 rvd[256];
    for (u32 g = 0; g < 256; ++g) rvd[g] = h.rvd_start;
    firstData = 0xFFFFFFFFu;
    const u32 dataFirst = first + h.table_offset + 1;
    for (u32 k = 0; k < h.data_blk_num; ++k) {
        const u32 e = entry(k);
        u32 p = e >> 8;
        const u32 g = e & 0xFFu;
        while (bad(p)) {
            u32 i = rvd[g];
            while (i < h.phys_blk_num && (entry(i) & 0xFFu) != g) ++i;
            if (i >= h.phys_blk_num) {
                map[dataFirst + k] = 0xFFFFFFFFu;
                return kFmd5NoReplacement;
            }
            rvd[g] = i;
            p = entry(i) >> 8;
            if (count >= capacity) {
                map[dataFirst + k] = 0xFFFFFFFFu;
                return kFmd5RecordsFull;
            }
            rec[count++] = MtkRemapRecord{region, k, g, i / h.group_num};
            rvd[g] = i + 1;
        }
        map[dataFirst + k] = p;
        if (k == 0) firstData = p;
    }
    // The mapping-table block: downwards from the last entry, never into
    // the reserve that group 0 has used.
    for (u64 i = h.phys_blk_num; i-- > 0;) {
        if (i <= rvd[0]) return kFmd5NoTableBlock;
        const u32 e = entry(u32(i));
        if ((e & 0xFFu) == 0 && !bad(e >> 8)) {
            map[first + h.table_offset] = e >> 8;
            return kFmd5Ok;
        }
    }
    return kFmd5NoTableBlock;
}

// Writes the socket's records of one region into page p of its
// mapping-table block (main area main[0 .. mainBytes)): at table byte 2k
// the row of data block k, at table byte size - 16 + 2 x group the row + 1
// (the last record of a group wins); only the table bytes that lie in page
// p and inside the table are written.
void MtkMappingTablePage(u8* main, u32 mainBytes, u32 page, u32 tableSize, u32 region,
                         const MtkRemapRecord* rec, u32 count);
