// FMD 4 file-system placement of one socket: the physical area cut into
// regions of 256 blocks (244 for data, 12 in reserve), each opened by a
// pattern block on its first good block; each file-system image block goes
// to the next good block of the region its sequence number falls in.
#pragma once

#include "BadBlockMgr.h"

static constexpr u32 kFmd4RegionBlocks = 256;
static constexpr u32 kFmd4RegionData = 244;
static constexpr u32 kFmd4Reserve = 12;

struct MtkFmd4Layout {
    u32 fs_start_l = 0;   // logical block of file-system image block 0
    u32 fs_start_p = 0;   // physical block of region 0
    u32 regions = 0;
    u32 blocks = 0;       // file-system image blocks
    u32 pattern_l = 0;    // logical block of region 0's pattern block (then one per region)
};

// The stored bad blocks b with first <= b <= last.
u32 MtkCountBad(const BadBlockMgr::BadBlkTable* t, u32 listed, u32 first, u32 last);

enum MtkFmd4Result { kFmd4Ok = 0, kFmd4SequenceBeyondArea = 1 };

// Fills map[logical] (map holds mapBlocks entries; the layout's logical
// blocks were checked to fit) and badInRegion[j].  v(i) is the sequence
// number of file-system image block i.  kFmd4SequenceBeyondArea: a sequence
// number past the capacity of the last region (nothing of the walk after it
// is mapped).
template <class Seq>
MtkFmd4Result MtkFmd4Place(const BadBlockMgr::BadBlkTable* t, u32 listed, const MtkFmd4Layout& l, Seq v,
                           u32* map, u32* badInRegion) {
    const u32 R = l.regions;
    if (R == 0) return l.blocks ? kFmd4SequenceBeyondArea : kFmd4Ok;
    auto regionStart = [&](u32 j) { return l.fs_start_p + kFmd4RegionBlocks * j; };
    for (u32 j = 0; j < R; ++j)
        badInRegion[j] = MtkCountBad(t, listed, regionStart(j), regionStart(j) + kFmd4RegionBlocks - 1);
    auto pattern = [&](u32 j) {
        map[l.pattern_l + j] = BadBlockMgr::SkipOnTable(t, listed, regionStart(j), regionStart(j));
    };
    long long c = -1;
    u32 n = 0;
    MtkFmd4Result res = kFmd4Ok;
    for (u32 i = 0; i < l.blocks; ++i) {
        const u32 vi = v(i);
        // k = the regions whose cumulative capacity vi reaches.
        u32 k = 0;
        long long cap = 0;
        for (u32 j = 0; j < R; ++j) {
            cap += (long long)kFmd4RegionData - (long long)badInRegion[j];
            if ((long long)vi >= cap) ++k;
        }
        if (k >= R) {
            res = kFmd4SequenceBeyondArea;
            break;
        }
        if ((long long)k > c) {
            for (long long j = c + 1; j < (long long)k; ++j) pattern(u32(j));
            n = 0;
            c = k;
        }
        if (n == 0) pattern(k);
        ++n;
        map[l.fs_start_l + i] = BadBlockMgr::SkipOnTable(t, listed, regionStart(k) + n, regionStart(k));
    }
    for (long long j = c + 1; j < (long long)R; ++j) pattern(u32(j));
    return res;
}
