// Pieces the partition-skip schemes share: error raising through the host,
// the per-socket block maps in host memory, the walks that lay a
// partition's logical blocks onto a socket's good blocks, and the socket
// failure of a partition that has run out of spare blocks.
#pragma once

#include "BadBlockMgr.h"

namespace pskip {

// A block-map entry of a logical block that has no block on the socket.
constexpr u32 kUnmapped = 0xFFFFFFFFu;

// The host's ExceptionThrow (the facade's when api is null); never returns.
[[noreturn]] void Throw(FlashProgAPI* api, u32 code, u16 line, const char* file, const char* text);
[[noreturn]] void ThrowF(FlashProgAPI* api, u32 code, u16 line, const char* file, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// A socket's stored bad blocks, as the base tables hold them after a
// power-up (ascending: StdNand reports them in block order).
class BadList {
public:
    BadList(const BadBlockMgr& mgr, u32 socket)
        : m_t(mgr.BadBlockTableOf(socket)), m_n(m_t ? mgr.BadBlocksListed(socket) : 0) {}
    u32 Count() const { return m_n; }
    u32 At(u32 i) const { return m_t[i].bad_block; }
    bool Has(u32 block) const;
    // Stored entries in [lo, hi] (both inclusive).
    u32 CountIn(u32 lo, u32 hi) const;

private:
    const BadBlockMgr::BadBlkTable* m_t;
    u32 m_n;
};

// Per-socket maps of `entries` logical blocks, from the host's MemAlloc,
// every entry unmapped.  A failed allocation ends the job (553).
u32* AllocMap(FlashProgAPI* api, u32 entries, u16 line, const char* file);
void FillUnmapped(u32* map, u32 entries);
// Returns host memory and clears the pointer.
template <class T>
void FreeHost(FlashProgAPI* api, T*& p) {
    if (p && api) api->MemFree(p);
    p = nullptr;
}

// Lays logical blocks logFirst..logLast (inclusive) one by one onto the
// socket's good blocks from physical block physStart on: the i-th logical
// block goes to the i-th block at or after physStart that is not listed
// bad.  A block at or beyond devBlocks is never handed out: such entries
// stay unmapped.  Answers the physical cursor after the walk.
u64 WalkSingle(const BadList& bad, u64 physStart, u32 logFirst, u32 logLast, u32* map, u32 devBlocks);

// One step of a walk in pairs: from cursor p, the first pair (p, p + 1)
// with neither block listed bad; a pair holding a bad block is passed over
// whole.
u64 NextGoodPair(const BadList& bad, u64 p);

// Stores one map entry, unmapped when the block lies beyond the device or
// the logical block beyond the map.
inline void MapSet(u32* map, u32 devBlocks, u64 logical, u64 phys) {
    if (logical < devBlocks) map[logical] = phys < devBlocks ? u32(phys) : kUnmapped;
}

// Posts the partition message and fails the socket with the bad-block
// verdict; answers true when no socket is left in the job.
bool FailSocket(FlashProgAPI* api, u32 socket, const char* msg);

}  // namespace pskip
