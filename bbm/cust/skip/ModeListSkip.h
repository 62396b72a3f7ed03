// The bad-block list page shared by the Mode4 and Mode5 list schemes: a
// text header, a count one more than the entries, and each stored bad
// block of the socket as 16 bits, low byte first; the rest of the page,
// spare area included, erased.
#pragma once

#include <cstring>

#include "BadBlockMgr.h"

namespace modelist {

struct Format {
    const char* header;   // 13 characters
    u32 countBytes;       // 1: 8-bit count at byte 16; 2: 16-bit count at 16-17
    u32 listAt;           // first entry
};

// Bytes a list of n entries needs.
inline u64 ListBytes(const Format& f, u32 n) { return u64(f.listAt) + 2ull * n; }

// Builds the page (pageBytes bytes) from the first n entries of the table;
// the caller makes sure they fit.
inline void BuildPage(const Format& f, u8* page, u32 pageBytes, const BadBlockMgr::BadBlkTable* t, u32 n) {
    std::memset(page, 0xFF, pageBytes);
    std::memcpy(page, f.header, 13);
    page[13] = 0;
    const u32 count = n + 1;
    page[16] = u8(count);
    if (f.countBytes == 2) page[17] = u8(count >> 8);
    for (u32 i = 16 + f.countBytes; i < f.listAt; ++i) page[i] = 0;
    for (u32 i = 0; i < n && t; ++i) {
        page[f.listAt + 2 * i] = u8(t[i].bad_block);
        page[f.listAt + 2 * i + 1] = u8(t[i].bad_block >> 8);
    }
}

}  // namespace modelist
