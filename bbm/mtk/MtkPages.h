// The code-area pages of the MTK schemes: the boot header, the list page,
// the FOTA super-block header and space page, the block table pages, and
// the FMD 4 pattern page.  Each writer takes a page buffer that already
// holds the image's page (target byte order) and writes only its fields;
// the spare area is the caller's.
#pragma once

#include "BadBlockMgr.h"

inline void MtkPutLe16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
inline void MtkPutLe32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
inline u32 MtkGetLe32(const u8* p) {
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

// Boot header: the first 512 main bytes are eight 64-byte records; each
// gets the six u16 block numbers at bytes 50..61.
void MtkBootHeaderBlocks(u8* page, const u16 blocks[6]);

// One of the ten 16-byte entries of a list page.
struct MtkListEntry {
    bool keep = false;          // the image's 16 bytes stand
    u32 block = 0;              // bytes 8..11
    const char* tag = nullptr;  // bytes 12..15 ("ENFB", "RESB"); null: kept
};
static constexpr u32 kMtkListEntries = 10;
// Ten entries from byte 0, then the count at byte 160 in countBytes (2 or 4).
void MtkListPage(u8* page, const MtkListEntry* entries, u32 count, u32 countBytes);

// "MTK_FOTA_SUPER_BLOCK_HEADER_V01" at bytes 0..30, no terminating zero.
void MtkFotaHeaderPage(u8* page);

// One 12-byte record of a space page; zero: twelve zero bytes.
struct MtkSpaceRecord {
    bool zero = true;
    u32 first = 0, last = 0, end = 0;
};
static constexpr u32 kMtkSpaceRecords = 14;
// Count at 4..7, records 0..9 at 8..127, the U-Image and B-Image pairs at
// 128..135 and 136..143 (null: 0xFF), records 10..13 at 144..191, zeros to
// byte 267 and the sum of words 0..66 at 268..271.
void MtkSpacePage(u8* page, const MtkSpaceRecord* records, u32 count, const u32* uImage, const u32* bImage);

// Block table page p of a partition: entries g = e0 .. e0 + perPage - 1
// below length, each the value of logical block start + 1 + g.  Answers
// whether the page is a table page at all (e0 <= length).
template <class ValueOf>
bool MtkBlockTablePage(u8* page, u32 perPage, u32 pageIndex, u32 length, ValueOf valueOf) {
    const u64 e0 = u64(pageIndex) * perPage;
    if (e0 > length) return false;
    if (!page) return true;
    for (u32 k = 0; k < perPage && e0 + k < length; ++k) MtkPutLe32(page + 4u * k, valueOf(u32(e0 + k)));
    return true;
}

// FMD 4 pattern page: the value at main bytes 64..67 and 320..323.
void MtkPatternPage(u8* page, u32 value);
