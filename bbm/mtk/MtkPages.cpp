/*
 * Patches fixed-offset little-endian fields into page buffers that already hold the image's bytes;
 * the block numbers come ready from the caller, and no spare codes are computed here.
 */
#include "mtk/MtkPages.h"

#include <cstring>

void MtkBootHeaderBlocks(u8* page, const u16 blocks[6]) {
    for (u32 r = 0; r < 8; ++r)
        for (u32 j = 0; j < 6; ++j) MtkPutLe16(page + 64u * r + 50u + 2u * j, blocks[j]);
}

void MtkListPage(u8* page, const MtkListEntry* entries, u32 count, u32 countBytes) {
    // All ten slots are visited whatever count says, so entries must hold ten elements; count
    // itself is only stored.
    for (u32 k = 0; k < kMtkListEntries; ++k) {
        const MtkListEntry& e = entries[k];
        if (e.keep) continue;
        u8* p = page + 16u * k;
        MtkPutLe32(p + 8, e.block);
        if (e.tag) std::memcpy(p + 12, e.tag, 4);
    }
    if (countBytes == 4)
        MtkPutLe32(page + 160, count);
    else
        MtkPutLe16(page + 160, u16(count));
}

void MtkFotaHeaderPage(u8* page) {
    static const char kMagic[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
    std::memcpy(page, kMagic, 31);
}

namespace {
void PutRecord(u8* p, const MtkSpaceRecord& r) {
    if (r.zero) {
        std::memset(p, 0, 12);
        return;
    }
    MtkPutLe32(p, r.first);
    MtkPutLe32(p + 4, r.last);
    MtkPutLe32(p + 8, r.end);
}
void PutPair(u8* p, const u32* v) {
    if (!v) {
        std::memset(p, 0xFF, 8);
        return;
    }
    MtkPutLe32(p, v[0]);
    MtkPutLe32(p + 4, v[1]);
}
}  // namespace

void MtkSpacePage(u8* page, const MtkSpaceRecord* records, u32 count, const u32* uImage, const u32* bImage) {
    MtkPutLe32(page + 4, count);
    for (u32 k = 0; k < 10; ++k) PutRecord(page + 8 + 12u * k, records[k]);
    PutPair(page + 128, uImage);
    PutPair(page + 136, bImage);
    for (u32 k = 10; k < kMtkSpaceRecords; ++k) PutRecord(page + 144 + 12u * (k - 10), records[k]);
    // The sum runs over bytes 0 to 267, so these zeros and every record must be in place before
    // it; bytes 0 to 3 keep the image's value and are summed too.
    std::memset(page + 192, 0, 268 - 192);
    u32 sum = 0;
    for (u32 w = 0; w < 67; ++w) sum += MtkGetLe32(page + 4u * w);
    MtkPutLe32(page + 268, sum);
}

void MtkPatternPage(u8* page, u32 value) {
    MtkPutLe32(page + 64, value);
    MtkPutLe32(page + 320, value);
}
