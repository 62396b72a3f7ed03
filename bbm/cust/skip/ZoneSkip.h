// The zone rule shared by the 1000-logical-block schemes: the device is cut
// into zones of 1024 physical blocks, each zone takes 1000 logical blocks
// (the first scheme's zone 0 one more) and bad blocks are skipped only from
// the zone's first block on, so a bad block moves no image block of an
// earlier zone.
#pragma once

#include "BadBlockMgr.h"

namespace zoneskip {

constexpr u32 kZoneBlocks = 1024;
constexpr u32 kZoneLogical = 1000;
// Physical blocks a zone has beyond its 1000 logical blocks.
constexpr u32 kZoneSpare = kZoneBlocks - kZoneLogical;

// The translation's "no block on this socket".
constexpr u32 kNoBlock = 0xFFFFFFFFu;

// Whole zones of a device of devBlocks blocks.
inline u16 ZoneCount(u32 devBlocks) { return u16(devBlocks >> 10); }

// Stored bad blocks of one socket's table inside zone z.
inline u32 BadInZone(const BadBlockMgr::BadBlkTable* t, u32 listed, u32 z) {
    if (!t) return 0;
    const u64 lo = u64(z) * kZoneBlocks, hi = lo + kZoneBlocks;
    u32 n = 0;
    for (u32 i = 0; i < listed; ++i)
        if (t[i].bad_block >= lo && t[i].bad_block < hi) ++n;
    return n;
}

}  // namespace zoneskip
