#include "RbaLayout.h"

const char* const RbaLayout::kUnlockedStartName = "Unlocked area: Start block";
const char* const RbaLayout::kErrImageBlocks = "Image blks exceed device blks";
const char* const RbaLayout::kErrUbaSize = "UBA area exceeds device size.";
const char* const RbaLayout::kErrRbaSize = "RBA area exceeds device size.";
const char* const RbaLayout::kErrRbaNotAtEnd = "RBA area is not at the end of the device";
const char* const RbaLayout::kErrUbaInRba = "UBA start block is in RBA area.";
const char* const RbaLayout::kErrUnlockedBelowUba = "Start of second partition is below UBA start";
const char* const RbaLayout::kErrUnlockedInRba = "Start of second partition overlaps with RBA area";
const char* const RbaLayout::kErrRbaTooSmall = "RBA area too small for the PCB blocks";

const char* RbaLayout::Check() const {
    const u64 rbaEnd = u64(rba_start) + rba_count;
    if (user_blocks > dev_blocks) return kErrImageBlocks;
    if (uba_start >= dev_blocks) return kErrUbaSize;
    if (rbaEnd > dev_blocks) return kErrRbaSize;
    if (rbaEnd != dev_blocks) return kErrRbaNotAtEnd;
    if (rba_start <= uba_start && uba_start <= rbaEnd) return kErrUbaInRba;
    if (unlocked_start < uba_start) return kErrUnlockedBelowUba;
    if (unlocked_start >= rba_start) return kErrUnlockedInRba;
    return nullptr;
}

u32 RbaLayout::ImageCount() const {
    // The image covers the blocks from the UBA start to the device end minus
    // the RBA; a layout the checks refuse gives 0 rather than a wrapped count.
    u64 skip = u64(uba_start) + (uba_start < rba_start ? rba_count : 0u);
    return user_blocks > skip ? u32(user_blocks - skip) : 0u;
}

u64 RbaLayout::ImageBlockPhys(u32 logical) const {
    u64 p = u64(logical) + uba_start;
    if (uba_start <= rba_start && p >= rba_start) p += rba_count;
    return p;
}

RbaLayout::Area RbaLayout::AreaOf(u32 block) const {
    if (block >= rba_start) return kReserved;
    if (block >= unlocked_start) return kUnlocked;
    if (block >= uba_start) return kLocked;
    return kUntouched;
}

namespace {

typedef long long i64;

bool Listed(const BadBlockMgr::BadBlkTable* t, u32 n, i64 b) {
    for (u32 i = 0; i < n; ++i)
        if (i64(t[i].bad_block) == b) return true;
    return false;
}

}  // namespace

bool RbaAssignBlocks(const RbaLayout& l, BadBlockMgr::BadBlkTable* t, u32 n, u32 up, u32* upBlocks,
                     u32 down, u32* downBlocks, u32 noReplaceBelow) {
    const i64 lo = l.rba_start;
    const i64 hi = i64(l.dev_blocks) - 1;
    i64 j = hi;
    i64 k = lo;
    bool ok = true;
    // A cursor never leaves the RBA: beyond it lie image blocks or nothing.
    auto takeDown = [&]() -> u32 {
        while (j >= lo && Listed(t, n, j)) --j;
        if (j < lo) {
            ok = false;
            return 0xFFFFFFFFu;
        }
        return u32(j--);
    };
    auto takeUp = [&]() -> u32 {
        while (k <= hi && Listed(t, n, k)) ++k;
        if (k > hi) {
            ok = false;
            return 0xFFFFFFFFu;
        }
        return u32(k++);
    };
    for (u32 i = 0; i < down; ++i) downBlocks[i] = takeDown();
    for (u32 i = 0; i < up; ++i) upBlocks[i] = takeUp();
    for (u32 i = 0; i < n; ++i) {
        const u32 b = t[i].bad_block;
        if (b < noReplaceBelow) continue;
        if (b < l.unlocked_start)
            t[i].repl_block = takeDown();
        else if (b < l.rba_start)
            t[i].repl_block = takeUp();
        else
            t[i].repl_block = b;
    }
    if (k - 1 >= j + 1) ok = false;
    return ok;
}

u32 RbaReplacementOf(const BadBlockMgr::BadBlkTable* t, u32 n, u32 block) {
    for (u32 i = 0; i < n; ++i)
        if (t[i].bad_block == block) return t[i].repl_block;
    return block;
}
