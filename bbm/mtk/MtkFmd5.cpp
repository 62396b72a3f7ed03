/*
 * Turns a region's raw header into fields, rejects layouts that would index past the block list or
 * the device, and renders replacement records as bytes of one mapping-table page.
 */
#include "mtk/MtkFmd5.h"

#include "mtk/MtkPages.h"

MtkFsRegionHeader MtkFsRegionHeaderParse(const u8* p) {
    MtkFsRegionHeader h;
    h.table_offset = MtkGetLe32(p + 0);
    h.group_num = MtkGetLe32(p + 4);
    h.phys_blk_num = MtkGetLe32(p + 8);
    h.data_blk_num = MtkGetLe32(p + 12);
    // Bytes 16 to 19 are passed over; the next field used starts at 20.
    h.rvd_start = MtkGetLe32(p + 20);
    h.rvd_start_log = MtkGetLe32(p + 24);
    h.table_size = MtkGetLe32(p + 28);
    return h;
}

const char* MtkFsRegionHeaderCheck(const MtkFsRegionHeader& h, u64 first, u32 devBlocks) {
    // Rows are counted in groups, and a group is one byte of an entry.
    if (h.group_num == 0 || h.group_num > 256) return "File system region header: wrong number of groups.";
    // MtkFmd5PlaceRegion reads one list entry per data block, so the list must be at least that
    // long.
    if (h.data_blk_num > h.phys_blk_num) return "File system region header: more data blocks than listed blocks.";
    // The mapping-table block and every data block are logical blocks of
    // the device.
    if (first + h.table_offset + h.data_blk_num >= devBlocks) return "File system region exceeds device size.";
    return nullptr;
}

void MtkMappingTablePage(u8* main, u32 mainBytes, u32 page, u32 tableSize, u32 region,
                         const MtkRemapRecord* rec, u32 count) {
    // Both are table-wide byte positions: page 1 of 2048-byte pages covers 2048 to 4095, so index
    // 1024 lands on its first byte.
    const u64 from = u64(page) * mainBytes, to = from + mainBytes;
    auto put16 = [&](u64 at, u32 v) {
        for (u32 b = 0; b < 2; ++b) {
            const u64 t = at + b;
            if (t >= from && t < to && t < tableSize) main[t - from] = u8(v >> (8 * b));
        }
    };
    for (u32 i = 0; i < count; ++i) {
        if (rec[i].region != region) continue;
        put16(2ull * rec[i].index, rec[i].row);
        if (tableSize >= kFmd5TrailerBytes)
            put16(u64(tableSize) - kFmd5TrailerBytes + 2ull * rec[i].group, rec[i].row + 1);
    }
}
