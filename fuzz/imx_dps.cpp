// Fuzz target of the i.MX boot-parameter skip schemes (Skip_MX31,
// Skip_MX51): the boot structure in the image's top blocks, the bad-block
// lists and the allowance come from the input.  A structure the scheme
// cannot place must end in the host's exception; a translation must never
// name a block beyond the device, and the per-socket pages must stay inside
// their buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzScheme.h"
#include "cust/BBMgr_Skip_MX31.h"
#include "cust/BBMgr_Skip_MX51.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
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
        for (size_t k = 0; k < 1100 && in.More(); ++k) a[k] = in.U8();
        if (forceSig) {
            const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
            std::memcpy(a, sig, 4);
        }
    }
    std::vector<uint32_t> bad[4];
    while (in.More()) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    sim::JobSetup setup;
    setup.blocks = blocks;
    fuzz::Host h(setup, image);
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p = h.Params({blocks, blocks, ppb, main, spare, 8}, maxBad);

    try {
        BadBlockMgr* m = h.Own(mx51 ? BadBlockMgr::ConstructScheme<BBMgr_Skip_MX51>(p, 0)
                                    : BadBlockMgr::ConstructScheme<BBMgr_Skip_MX31>(p, 0));
        m->Initialize();
        if (!fuzz::PowerUp(*m, bad, fuzz::AfterReports::kNothing)) {
            ImagePageInfo ipi = fuzz::WholeImage(image);
            for (uint32_t l = 0; l < m->NumBlocksProgGet(); ++l) {
                fuzz::Translate(*m, l, blocks, fuzz::Answers::kInDeviceOrNone);
                if (!host.SectorSelGet(1, l)) continue;
                for (uint32_t pg = 0; pg < ppb; ++pg) fuzz::ReadPage(*m, l, pg, ipi, pageBytes);
            }
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad structure.
    }
    return 0;
}
