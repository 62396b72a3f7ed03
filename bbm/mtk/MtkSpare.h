// The two spare layouts of the MTK NAND driver and their checksum.  The
// caller hands over a whole page in the target's byte order (main area,
// then spare area); only the code fields are written, every other spare
// byte keeps what the buffer held.
#pragma once

#include "BadBlockMgr.h"

struct MtkSpareGeometry {
    u32 main_bytes = 0;
    u32 spare_bytes = 0;
    // Sectors coded on a large file-system page: 4 for the WCT family, 2 for
    // the file-transfer schemes (their driver codes only the first half).
    u32 fs_large_sectors = 4;
    // File-system pages of version 1 carry their value at all.
    bool fs_value = true;

    bool Large() const { return main_bytes == 2048; }
    u32 Sectors() const { return Large() ? 4u : 1u; }
    // The layouts reach spare byte 63 of a large page and byte 15 of a
    // small one, and read 512 bytes per sector.
    bool Fits() const {
        if (Large()) return spare_bytes >= 64;
        return main_bytes >= 512 && spare_bytes >= 16;
    }
};

// Version 1: 4-byte sector codes, the checksum on normal pages and value
// on file-system pages.
void MtkSpareVer1(const MtkSpareGeometry& g, const u8* page, u8* spare, bool fsPage, u32 value);
// Version 2: per sector a 16-byte slice with two 3-byte codes and, on
// file-system pages, the code of the eight FDM bytes.
void MtkSpareVer2(const MtkSpareGeometry& g, const u8* page, u8* spare, bool fsPage);
// The layout of either version: value is the version 1 value of a
// file-system page (ordinary pages carry their checksum there).
void MtkSpareCode(const MtkSpareGeometry& g, const u8* page, u8* spare, bool version2, bool fsPage, u32 value);
// The 16-bit sum of the spare halfwords but the last (little-endian).
u16 MtkSpareChecksum(const u8* spare, u32 spareBytes);
