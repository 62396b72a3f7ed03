/*
 * Fills the code fields of a spare area from the finished main area, in one of two layouts that
 * MtkSpareCode chooses between. Main data must be final before any of these calls.
 */
#include "mtk/MtkSpare.h"

#include "ecc/MtkEcc.h"
#include "mtk/MtkPages.h"

u16 MtkSpareChecksum(const u8* spare, u32 spareBytes) {
    u32 sum = 0;
    // Stops short of the last halfword, where the checksum itself is stored: 64 spare bytes are
    // summed from 0 to 61.
    for (u32 i = 0; i + 2 < spareBytes; i += 2) sum += u32(spare[i]) | (u32(spare[i + 1]) << 8);
    return u16(sum);
}

void MtkSpareVer1(const MtkSpareGeometry& g, const u8* page, u8* spare, bool fsPage, u32 value) {
    const bool large = g.Large();
    const u32 sectors = large ? (fsPage ? g.fs_large_sectors : 4u) : 1u;
    for (u32 i = 0; i < sectors; ++i) {
        u8 code[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        ecc::mtk_ecc512(page + 512u * i, code);
        u32 at;
        // Sector 1 of a large page has its code at byte 24 on a file-system page and at 48 on a
        // normal one.
        if (large)
            at = fsPage ? 16u * i + 8u : 44u + 4u * i;
        else
            at = fsPage ? 0u : 8u;
        for (u32 k = 0; k < 4; ++k) spare[at + k] = code[k];
    }
    if (fsPage) {
        if (g.fs_value) MtkPutLe32(spare + (large ? 4u : 12u), value);
        return;
    }
    // Must come last, because the sum covers the sector codes written above.
    MtkPutLe16(spare + g.spare_bytes - 2, MtkSpareChecksum(spare, g.spare_bytes));
}

void MtkSpareVer2(const MtkSpareGeometry& g, const u8* page, u8* spare, bool fsPage) {
    const bool large = g.Large();
    const u32 sectors = large ? (fsPage ? g.fs_large_sectors : 4u) : 1u;
    for (u32 i = 0; i < sectors; ++i) {
        u8* slice = spare + 16u * i;
        const u8* sector = page + 512u * i;
        ecc::mtk_ecc256_v2(sector, slice + 8);
        ecc::mtk_ecc256_v2(sector + 256, slice + 11);
        if (fsPage) ecc::mtk_ecc8_v2(slice, slice + 14);
    }
}

void MtkSpareCode(const MtkSpareGeometry& g, const u8* page, u8* spare, bool version2, bool fsPage, u32 value) {
    if (version2)
        MtkSpareVer2(g, page, spare, fsPage);
    else
        MtkSpareVer1(g, page, spare, fsPage, fsPage ? value : 0);
}
