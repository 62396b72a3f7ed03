// Fuzz target of the i.MX boot-parameter skip schemes (Skip_MX31,
// Skip_MX51): the boot structure in the image's top blocks, the bad-block
// lists and the allowance come from the input.  A structure the scheme
// cannot place must end in the host's exception; a translation must never
// name a block beyond the device, and the per-socket pages must stay inside
// their buffers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "cust/BBMgr_Skip_MX31.h"
#include "cust/BBMgr_Skip_MX51.h"
#include "os/OseHost.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Input {
    const uint8_t* d;
    size_t n;
    size_t i = 0;
    uint8_t U8() { return i < n ? d[i++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const bool mx51 = in.U8() & 1;
    const uint32_t blocks = 4 + in.U8() % 60;
    const uint32_t ppb = mx51 ? 4 : 8;
    const uint32_t main = mx51 ? 4096 : 2048, spare = mx51 ? 224 : 64;
    const uint32_t pageBytes = main + spare;
    const uint32_t maxBad = in.U8() % 12;
    const bool forceSig = in.U8() & 1;

    std::vector<uint8_t> image(size_t(blocks) * ppb * pageBytes, 0xA5);
    // The structure's first bytes (the fields it reads lie in the first 1100).
    if (blocks >= 4) {
        uint8_t* a = image.data() + size_t(blocks - 4) * ppb * pageBytes;
        for (size_t k = 0; k < 1100 && in.i < in.n; ++k) a[k] = in.U8();
        if (forceSig) {
            const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
            std::memcpy(a, sig, 4);
        }
    }
    std::vector<uint32_t> bad[4];
    while (in.i < in.n) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    sim::JobSetup setup;
    setup.blocks = blocks;
    sim::SimHost host(board, setup, image);
    LM_Phapi::LMRegisterAPI(&host);

    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.user_blocks = blocks;
    p.pages_per_block = ppb;
    p.blk_bad_max = maxBad;
    p.page_size = main;
    p.spare_size = spare;
    p.flash_api_p = &host;
    p.dev_width = 8;

    BadBlockMgr* m = nullptr;
    try {
        m = mx51 ? BadBlockMgr::ConstructScheme<BBMgr_Skip_MX51>(&p, 0)
                 : BadBlockMgr::ConstructScheme<BBMgr_Skip_MX31>(&p, 0);
        m->Initialize();
        m->NewDevicesNotify();
        std::vector<uint32_t> all;
        for (auto& v : bad) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
            all.insert(all.end(), v.begin(), v.end());
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (uint32_t b : all) {
            uint16_t mask = 0;
            for (int s = 0; s < 4; ++s)
                if (std::binary_search(bad[s].begin(), bad[s].end(), b)) mask = uint16_t(mask | (1u << s));
            m->ReportBadBlock(mask, b);
        }
        if (!m->BadBlocksReadNotify()) {
            ImagePageInfo ipi{};
            ipi.beg_data_p = image.data();
            ipi.end_data_p = image.data() + image.size() - 1;
            ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
            for (uint32_t l = 0; l < m->NumBlocksProgGet(); ++l) {
                uint32_t phys[4];
                m->BlockNumTranslate(l, phys);
                for (uint32_t s = 0; s < 4; ++s) Check(phys[s] == 0xFFFFFFFFu || phys[s] < blocks);
                if (!host.SectorSelGet(1, l)) continue;
                for (uint32_t pg = 0; pg < ppb; ++pg) {
                    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
                    uint8_t* d[4] = {};
                    m->PageDataGet(l, pg, mode, d, ipi);
                    uint8_t sum = 0;
                    for (uint32_t s = 0; s < 4; ++s)
                        if (d[s])
                            for (uint32_t i = 0; i < pageBytes; ++i) sum = uint8_t(sum + d[s][i]);
                    (void)sum;
                }
            }
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad structure.
    }
    if (m) m->DeleteObj();
    LM_Phapi::ResetForNewModule();
    hw::BusAttach(nullptr);
    return 0;
}
