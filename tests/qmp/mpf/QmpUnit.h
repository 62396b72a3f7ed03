// Scheme-level tests of the multi-partition schemes: the scheme built
// directly over the simulated host, with the power-up notifications played
// as StdNand plays them.
#pragma once

#include <string>
#include <vector>

#include "bbm/BbmFixture.h"

namespace qmpunit {

constexpr u32 kUnused = 0xFFFFFFFFu;
// What a map answers for an image block with no device block. It has the same value as kUnused but
// belongs to results, not settings.
constexpr u32 kNoBlock = 0xFFFFFFFFu;

// Tests write settings with Part() and Unused(), build a scheme on a new host, then feed PowerUp
// one bad-block list per socket index. Results are read back through Runs() for the selection and
// Map() for the placement.
class QmpUnit : public BbmFixture {
protected:
    void Part(u32 number, u32 start, u32 end, u32 length, const char* prefix = "QMP Partition") {
        const std::string n = std::string(prefix) + " " + std::to_string(number);
        setup_.values[n + " Start"] = start;
        setup_.values[n + " End"] = end;
        setup_.values[n + " Length"] = length;
    }
    void Unused(u32 from, u32 to = 16, const char* prefix = "QMP Partition") {
        for (u32 n = from; n <= to; ++n) Part(n, kUnused, kUnused, 0, prefix);
    }
    // Blocks of range r that are selected, as [first, last] runs.
    std::vector<std::pair<u32, u32>> Runs(int r, u32 blocks = 2048) {
        std::vector<std::pair<u32, u32>> out;
        for (u32 b = 0; b < blocks; ++b) {
            if (!host_->SectorSelGet(r, b)) continue;
            // A block directly after the last run extends it, otherwise a new run begins: blocks
            // 10..59 and 500..519 give {10, 59} and {500, 519}.
            if (!out.empty() && out.back().second + 1 == b)
                out.back().second = b;
            else
                out.push_back({b, b});
        }
        return out;
    }
    // Translates image blocks first..last, both included. The scheme fills in the device block of
    // all four sockets at once, and the one asked for is kept.
    std::vector<u32> Map(BadBlockMgr* m, u32 socket, u32 first, u32 last) {
        std::vector<u32> out;
        for (u32 l = first; l <= last; ++l) {
            u32 phys[4];
            m->BlockNumTranslate(l, phys);
            out.push_back(phys[socket]);
        }
        return out;
    }
    static std::vector<u32> Seq(u32 first, u32 last) {
        std::vector<u32> v;
        for (u32 b = first; b <= last; ++b) v.push_back(b);
        return v;
    }
    bool LogHas(const std::string& text) const {
        const auto& l = host_->eventLog();
        return std::find(l.begin(), l.end(), text) != l.end();
    }
    size_t LogCount(const std::string& text) const {
        const auto& l = host_->eventLog();
        return size_t(std::count(l.begin(), l.end(), text));
    }
    bool Reported(u8 mask) const {
        for (const auto& f : host_->failReports())
            if (f.mask == mask && f.op == AlgorithmTypes::DEV_OP_OTHER && f.address == 0 && f.data == 1) return true;
        return false;
    }
    // The result is a copy, so it can still be compared after the scheme is released. The caller's
    // n must not exceed the length of the scheme's table; a scheme without one gives an empty
    // vector.
    std::vector<u16> Table(BadBlockMgr* m, size_t n) {
        const u16* t = m->GetSpecialBBmark();
        if (!t) return {};
        return std::vector<u16>(t, t + n);
    }
};

}  // namespace qmpunit
