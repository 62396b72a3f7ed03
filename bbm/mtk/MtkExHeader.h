// The ex-header of the MTK WCT code area (feature format 1): 128 bytes at
// a main-area byte address of two blocks that list the blocks of the
// second code partition, and the boot header's check word over it.
#pragma once

#include "BadBlockMgr.h"

static constexpr u32 kMtkExHeaderBytes = 128;

// Writes the block fields of an ex-header: for n = 0..9 the value of
// logical block first + n at bytes 32 + 8n while first + n <= last, and the
// value of last at bytes 108..111; every other byte is kept.
template <class ValueOf>
void MtkExHeaderFields(u8* ex, u32 first, u32 last, ValueOf valueOf) {
    for (u32 n = 0; n < 10; ++n) {
        const u64 l = u64(first) + n;
        if (l > last) continue;
        const u32 v = valueOf(u32(l));
        for (u32 b = 0; b < 4; ++b) ex[32 + 8 * n + b] = u8(v >> (8 * b));
    }
    const u32 v = valueOf(last);
    for (u32 b = 0; b < 4; ++b) ex[108 + b] = u8(v >> (8 * b));
}

// The exclusive or of the 32 little-endian words of an ex-header.
u32 MtkExHeaderXor(const u8* ex);

// Each of the eight boot header records: the word at bytes 24..27 XOR x.
void MtkBootHeaderCheck(u8* page, u32 x);

// Where the ex-header lies: page p of the block at main offset o; it
// crosses into page p + 1 when o + 128 is beyond the main area.
struct MtkExHeaderPlace {
    u32 page = 0;
    u32 offset = 0;
    bool Crosses(u32 mainBytes) const { return offset + kMtkExHeaderBytes > mainBytes; }
    // Holds page q a part of the ex-header?
    bool In(u32 q, u32 mainBytes) const { return q == page || (Crosses(mainBytes) && q == page + 1); }
};
inline MtkExHeaderPlace MtkExHeaderAt(u32 addr, u32 mainBytes) {
    MtkExHeaderPlace p;
    p.page = addr / mainBytes;
    p.offset = addr % mainBytes;
    return p;
}

// Copies the part of ex that lies in page q into that page's main area.
void MtkExHeaderToPage(u8* main, u32 mainBytes, u32 q, const MtkExHeaderPlace& at, const u8* ex);
