// FMD 5 file-system regions from an arbitrary region header, block list and
// bad-block set: a header the check accepts is placed without writing the
// map outside the region's blocks or the records beyond their capacity,
// and its mapping-table pages and the ex-header stay inside their page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "mtk/MtkExHeader.h"
#include "mtk/MtkFmd5.h"

namespace {
uint32_t Take(const uint8_t*& d, size_t& n) {
    uint32_t v = 0;
    for (int i = 0; i < 4 && n; ++i, --n) v = v | (uint32_t(*d++) << (8 * i));
    return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* d = data;
    size_t n = size;
    uint8_t raw[kFmd5HeaderBytes] = {};
    for (uint32_t i = 0; i < kFmd5HeaderBytes && n; ++i, --n) raw[i] = *d++;
    const MtkFsRegionHeader h = MtkFsRegionHeaderParse(raw);
    const u32 devBlocks = 1 + Take(d, n) % 4096u;
    const u32 first = Take(d, n) % 4096u;
    const u32 capacity = Take(d, n) % 8u;
    const u32 exAddr = Take(d, n);
    const u32 mainBytes = (exAddr & 1u) ? 512u : 2048u;

    // The ex-header lands inside the page whatever its address.
    std::vector<u8> page(mainBytes, 0xFF);
    u8 ex[kMtkExHeaderBytes];
    std::memset(ex, 0xA5, sizeof ex);
    const MtkExHeaderPlace at = MtkExHeaderAt(exAddr, mainBytes);
    MtkExHeaderToPage(page.data(), mainBytes, at.page, at, ex);
    MtkExHeaderToPage(page.data(), mainBytes, at.page + 1, at, ex);

    if (MtkFsRegionHeaderCheck(h, first, devBlocks)) return 0;
    if (h.phys_blk_num > 4096) return 0;
    std::vector<u32> list(h.phys_blk_num);
    for (auto& e : list) {
        e = Take(d, n);
        // Initialize refuses a list that names a group beyond the header's.
        if ((e & 0xFFu) >= h.group_num) e = (e & ~0xFFu) | ((e & 0xFFu) % h.group_num);
    }
    std::set<u32> bad;
    const u32 nbad = Take(d, n) % 64u;
    for (u32 i = 0; i < nbad; ++i) bad.insert(Take(d, n) % 8192u);

    std::vector<u32> map(devBlocks, 0xFFFFFFFFu);
    std::vector<MtkRemapRecord> rec(capacity ? capacity : 1u);
    u32 count = 0, firstData = 0;
    MtkFmd5PlaceRegion(
        h, 3, first, [&](u32 i) { return list.at(i); }, [&](u32 b) { return bad.count(b) != 0; }, map.data(),
        rec.data(), count, capacity, firstData);
    if (count > capacity) std::abort();
    const u64 last = u64(first) + h.table_offset + h.data_blk_num;
    for (u32 b = 0; b < devBlocks; ++b)
        if (map[b] != 0xFFFFFFFFu && (b < u64(first) + h.table_offset || b > last)) std::abort();

    for (u32 p = 0; p < 4; ++p)
        MtkMappingTablePage(page.data(), mainBytes, p, h.table_size, 3, rec.data(), count);
    return 0;
}
