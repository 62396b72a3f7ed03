// FMD 4 placement from an arbitrary file-system block table and bad-block
// list: every map write stays inside the map, every mapped block lies in
// the file-system area or is the skip's overflow, and the spare writers
// stay inside their page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzScheme.h"
#include "mtk/MtkFmd4.h"
#include "mtk/MtkPages.h"
#include "mtk/MtkSpare.h"

using fuzz::Take;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MtkFmd4Layout l;
    l.regions = Take(data, size) % 4u;
    l.blocks = Take(data, size) % (l.regions * kFmd4RegionData + 1u);
    l.fs_start_l = Take(data, size) % 64u;
    l.fs_start_p = Take(data, size) % 4096u;
    l.pattern_l = l.fs_start_l + l.blocks;
    const u32 mapBlocks = l.pattern_l + l.regions;
    std::vector<BadBlockMgr::BadBlkTable> t;
    const u32 nbad = Take(data, size) % 64u;
    for (u32 i = 0; i < nbad; ++i) t.push_back({Take(data, size) % 8192u, 0});
    std::vector<u32> seq(l.blocks);
    for (auto& v : seq) v = Take(data, size);
    std::vector<u32> map(mapBlocks, 0xFFFFFFFFu), bad(l.regions ? l.regions : 1);
    MtkFmd4Place(t.data(), u32(t.size()), l, [&](u32 i) { return seq.at(i); }, map.data(), bad.data());
    for (u32 b = l.fs_start_l; b < mapBlocks; ++b)
        if (map[b] != 0xFFFFFFFFu && map[b] < l.fs_start_p) std::abort();

    std::vector<u8> page(2048 + 64);
    std::memcpy(page.data(), data, size < page.size() ? size : page.size());
    MtkSpareGeometry g;
    g.main_bytes = 2048;
    g.spare_bytes = 64;
    MtkSpareVer1(g, page.data(), page.data() + 2048, size & 1, 7);
    MtkSpareVer2(g, page.data(), page.data() + 2048, size & 2);
    return 0;
}
