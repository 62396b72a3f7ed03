// Fuzz target of the FlashFX 3.3 schemes (plain, BCM5892, Tera), the HCC
// EFFS skip scheme and the HIFFS relocation map: geometry, their settings
// ("BB: max allowed", "Serial Number", "ECC store from"), the maximum bad
// blocks and the bad-block lists from the input, then the host's sequence --
// Initialize, the power-up notifications, a translation of every selected
// logical block and every page of the image.  A setting or geometry the
// scheme cannot work with must end in the host's exception; a translation
// never names a block beyond the device and no two selected logical blocks
// of a socket land on one physical block; every page handed out is read
// whole (the sanitizers catch a buffer that is too short).
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "FuzzScheme.h"

namespace {

using fuzz::Check;

const uint32_t kSchemes[] = {0xCE, 0xD0, 0x107, 0xA6, 0xD6};

struct Geo {
    uint32_t mainWords, spareWords, ppb;
    uint8_t width;
};
const Geo kGeos[] = {
    {2048, 64, 2, 8}, {1024, 32, 2, 16}, {512, 16, 4, 8}, {256, 8, 4, 16}, {4096, 128, 2, 8},
    {2048, 8, 2, 8},  {512, 4, 4, 8},    {2048, 64, 1, 8}, {128, 4, 4, 8},
};

const char* const kSettings[] = {"BB: max allowed", "Serial Number", "ECC store from"};

void RunOne(fuzz::Input& in) {
    const uint32_t id = kSchemes[in.U8() % (sizeof kSchemes / sizeof kSchemes[0])];
    const Geo g = kGeos[in.U8() % (sizeof kGeos / sizeof kGeos[0])];
    const uint32_t blocks = 2 + in.U8() % 160;
    const uint8_t ub = in.U8();
    const uint32_t userBlocks = ub < 200 ? blocks : 1 + ub % blocks;
    const uint32_t wordBytes = g.width / 8u;
    const uint32_t pageBytes = (g.mainWords + g.spareWords) * wordBytes;

    sim::JobSetup setup;
    setup.blocks = blocks;
    setup.values["Bad block handling type"] = id;
    for (const char* name : kSettings)
        if (in.U8() & 1) setup.values[name] = in.NumberOrAllOnes();
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        // Mostly near the top of the device, where the reserves are.
        const uint32_t v = in.NumberOrAllOnes();
        bad[s].push_back((in.U8() & 1) ? blocks - 1 - v % blocks : v % blocks);
    }

    fuzz::Host h(setup, {}, fuzz::Host::Registry::kFill);
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p =
        h.Params({blocks, userBlocks, g.ppb, g.mainWords, g.spareWords, g.width}, in.U8() % 130);

    // The whole image, so that every page of every block can be asked for.
    static std::vector<uint8_t> image;
    image.assign(size_t(userBlocks) * g.ppb * pageBytes, 0xA5);

    try {
        BadBlockMgr* m = h.Own(BadBlockMgr::Construct(p, nullptr));
        m->Initialize();
        fuzz::PowerUp(*m, bad, fuzz::AfterReports::kReportBackAndPost);
        const uint32_t n = std::min(m->NumBlocksProgGet(), userBlocks);
        std::set<uint32_t> used[4];
        for (uint32_t l = 0; l < n; ++l) {
            if (!host.SectorSelGet(1, l)) continue;
            uint32_t phys[4];
            m->BlockNumTranslate(l, phys);
            for (uint32_t s = 0; s < 4; ++s) {
                if (host.socketFailed(int(s))) continue;
                Check(phys[s] < blocks);
                Check(used[s].insert(phys[s]).second);
            }
        }
        ImagePageInfo ipi = fuzz::WholeImage(image);
        for (uint32_t l = 0; l < n; ++l)
            for (uint32_t pg = 0; pg < g.ppb; ++pg) fuzz::ReadPage(*m, l, pg, ipi, pageBytes, fuzz::Buffers::kModeSays);
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
    h.DeleteScheme();
    Check(host.liveAllocations() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    RunOne(in);
    return 0;
}
