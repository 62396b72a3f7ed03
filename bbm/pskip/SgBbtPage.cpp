#include "pskip/SgBbtPage.h"

#include <cstdio>
#include <cstring>

namespace sgbbt {

namespace {
void PutLe32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
constexpr u32 kHeaderZeros = 31;  // bytes 0..30 of page 0
}  // namespace

u16 Ecc1(const u8* data, u32 length) {
    u32 idx = 0, even0 = 0, even1 = 0;
    if (length > 256) length = 256;
    for (u32 b = 0; b < length; ++b) {
        const u8 v = data[b];
        for (u32 bit = 0; bit < 8; ++bit) {
            if (!(v & (1u << bit))) continue;
            const u32 i = 8 * b + bit;
            idx ^= i;
            if (!(i & 1u)) even0 ^= 1;
            if (!(i & 2u)) even1 ^= 1;
        }
    }
    u32 w = (idx & 0x7FFu) | (even0 << 12) | (even1 << 13);
    u32 p = 0;
    for (u32 b = 1; b <= 10; ++b) p ^= (w >> b) & 1u;
    p ^= even1;
    w |= p << 15;
    return u16(w);
}

void Reset(u8* area, u32 pageBytes) {
    std::memset(area, 0xFF, size_t(kPagesPerSocket) * pageBytes);
    for (u32 c = 0; c < 2; ++c) std::memset(area + size_t(2 * c) * pageBytes, 0x00, kHeaderZeros);
}

void Build(u8* area, u32 pageBytes, u32 mainBytes, const pskip::BadList& bad) {
    // From the empty table, whatever a previous build left.
    Reset(area, pageBytes);
    for (u32 c = 0; c < 2; ++c) {
        u8* p0 = area + size_t(2 * c) * pageBytes;
        p0[0] = 'B';
        p0[1] = 'B';
        p0[2] = 'T';
        p0[3] = 0;
        PutLe32(p0 + 4, 0);
        PutLe32(p0 + 8, c);
        PutLe32(p0 + 12, 0x200);
        PutLe32(p0 + 16, bad.Count());
    }
    u8* bm0 = area + size_t(1) * pageBytes;
    u8* bm1 = area + size_t(3) * pageBytes;
    for (u32 i = 0; i < bad.Count(); ++i) {
        const u32 b = bad.At(i);
        // The caller checked that the bitmap covers the device.
        if (b / 4 >= mainBytes) continue;
        bm0[b / 4] = u8(bm0[b / 4] & ~(3u << (2 * (b % 4))));
        bm1[b / 4] = bm0[b / 4];
    }
    const u32 chunk = mainBytes / 8;
    for (u32 pg = 0; pg < kPagesPerSocket; ++pg) {
        u8* page = area + size_t(pg) * pageBytes;
        for (u32 k = 0; k < 8; ++k) {
            const u16 w = Ecc1(page + size_t(k) * chunk, chunk < 256 ? chunk : 256);
            page[mainBytes + 2 * k] = u8(w);
            page[mainBytes + 2 * k + 1] = u8(w >> 8);
        }
    }
}

u32 TableBlock(const pskip::BadList& bad, u32 devBlocks, u32 T) {
    // Down from T: every listed block in [p, u] pushes the candidate down.
    int64_t p = T, u = int64_t(devBlocks) - 1;
    for (;;) {
        if (p < 0) return pskip::kUnmapped;
        const u32 k = bad.CountIn(u32(p), u32(u));
        if (k == 0) break;
        const int64_t old = p;
        p -= k;
        u = old - 1;
    }
    return u32(p);
}

bool FinishTables(const BadBlockMgr& mgr, FlashProgAPI* api, u32* const maps[4], u32 devBlocks, u8* work,
                  u32 pageBytes, u32 mainBytes) {
    bool noneLeft = false;
    for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) {
        const pskip::BadList bad(mgr, s);
        u32* map = maps[s];
        const u32 t0 = TableBlock(bad, devBlocks, devBlocks - 1);
        const u32 t1 = TableBlock(bad, devBlocks, devBlocks - 2);
        bool clash = t0 == pskip::kUnmapped || t1 == pskip::kUnmapped;
        // The table blocks are the socket's two highest good blocks: an
        // image block at or above the lower one would be programmed over a
        // table copy (or the table over it).
        const u32 low = t1 < t0 ? t1 : t0;
        for (u32 l = 0; l + 2 < devBlocks; ++l) {
            if (map[l] == pskip::kUnmapped || map[l] < low) continue;
            if (api->SectorSelGet(1, l)) clash = true;
            map[l] = pskip::kUnmapped;
        }
        map[devBlocks - 1] = t0;
        map[devBlocks - 2] = t1;
        if (clash) {
            char msg[100];
            std::snprintf(msg, sizeof msg, "No room for the bad block table beside the image on DUT%d \n",
                          int(BadBlockMgr::SocketNumChange(s + 1)));
            if (pskip::FailSocket(api, s, msg)) noneLeft = true;
        }
        if (work) Build(work + size_t(kPagesPerSocket) * s * pageBytes, pageBytes, mainBytes, bad);
    }
    return noneLeft;
}

}  // namespace sgbbt
