// Reserved-area layouts and bad-block tables from arbitrary bytes: the
// layout checks, the block hand-out and the map writer must stay inside
// their buffers and never hand out a block outside the RBA.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzScheme.h"
#include "pcb/PcbRecords.h"
#include "RbaLayout.h"

using fuzz::Take;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RbaLayout l;
    l.dev_blocks = Take(data, size) % 65536u + 1;
    l.user_blocks = Take(data, size);
    l.uba_start = Take(data, size);
    l.unlocked_start = Take(data, size);
    l.rba_start = Take(data, size);
    l.rba_count = Take(data, size);
    if (l.Check()) return 0;
    (void)l.ImageCount();
    BadBlockMgr::BadBlkTable t[200];
    u32 n = 0;
    while (size && n < 200) t[n++] = BadBlockMgr::BadBlkTable{Take(data, size) % l.dev_blocks, 0};
    u32 up[4], down[2];
    if (RbaAssignBlocks(l, t, n, 4, up, 2, down, 0)) {
        for (u32 i = 0; i < 4; ++i)
            if (up[i] < l.rba_start || up[i] >= l.dev_blocks) std::abort();
        for (u32 i = 0; i < n; ++i)
            if (t[i].repl_block < l.rba_start || t[i].repl_block >= l.dev_blocks) std::abort();
    }
    uint8_t page[528];
    std::memset(page, 0xFF, sizeof page);
    PcbBlockMap::Write(page, 512, t, n, 0, l.unlocked_start, l.rba_start);
    PcbSpareLayout::SmallPage(page, page + 512, kPcbLockedMap, l.rba_start, l.dev_blocks, 32);
    return 0;
}
