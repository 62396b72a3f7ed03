// Fuzz target of the FlashFX map-page schemes (3.0, its 4.1, Marvell and TI
// copies, and the Monahans / FlashFX 4.1 composite): geometry, job settings
// and bad-block lists from the input, then the host's sequence --
// Initialize, the power-up notifications, a translation of every selected
// logical block and the pages of the map blocks.  A setting or layout the
// scheme cannot work with must end in the host's exception; a translation
// must never name a block beyond the device, and no page may lie outside
// its buffer.
#include <cstdint>
#include <vector>

#include "FuzzScheme.h"
#include "ffx/BBMgrDatalight_v3.h"
#include "ffx/BBMgrDatalight_v3MVECC.h"
#include "ffx/BBMgrDatalight_v41.h"
#include "ffx/BBMgrDatalight_v41_OMAP.h"
#include "ffx/BBMgr_Monahans_FX41_MIX.h"
#include "ffx/BBMgr_TI_XL_FFX3.h"

namespace {

using fuzz::Check;

const char* const kNames[] = {
    "ECC1 store from", "ECC2 store from", "Hardware ECC", "Block Status Position", "FlashFX: Header ECC",
    "OMAP ECC Block Cnt", "ECC store from", "TI Parition: 1st Image Start Block",
    "TI Partition: 2nd Image Start Block", "TI Partition: FS Image Start Block",
    "TI Partition: 1st Image Code Size (blocks)", "TI Partition: 2nd Image Code Size (blocks)",
    "MONFX41_MIX: Monahans blocks", "MON: Number of Reserved blocks", "MON: Next Block of Reserved Area",
    "Spare area", "Required good block area: Start block", "Required good block area: Number of blocks",
};

template <class Scheme>
BadBlockMgr* Make(BadBlockMgr::BB_SCHEME_PARAMS* p) {
    return BadBlockMgr::ConstructScheme<Scheme>(p, 0);
}

BadBlockMgr* Build(uint8_t pick, BadBlockMgr::BB_SCHEME_PARAMS* p) {
    switch (pick) {
        case 0: return Make<BBMgrDatalight_v3>(p);
        case 1: return Make<BBMgrDatalight_v41>(p);
        case 2: return Make<BBMgrDatalight_v41_OMAP>(p);
        case 3: return Make<BBMgrDatalight_v3MVECC>(p);
        case 4: return Make<BBMgr_TI_XL_FFX3>(p);
        default: return Make<BBMgr_Monahans_FX41_MIX>(p);
    }
}

void RunOne(fuzz::Input& in) {
    const uint8_t pick = in.U8() % 6;
    const uint8_t geo = in.U8() % 3;
    const uint32_t main = geo == 0 ? 512 : geo == 1 ? 2048 : 4096;
    const uint32_t spare = main / 32;
    const uint32_t ppb = 4;
    const uint32_t width = (in.U8() & 1) ? 16 : 8;
    const uint32_t blocks = 16 + in.Number() % 600;
    const uint32_t users = (in.U8() & 3) ? blocks : in.Number() % (blocks + 8);

    sim::JobSetup setup;
    setup.blocks = blocks;
    const uint8_t nset = in.U8() % 12;
    for (uint8_t i = 0; i < nset; ++i) {
        const uint8_t which = in.U8();
        setup.values[kNames[which % (sizeof kNames / sizeof kNames[0])]] = in.Number();
    }
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        // Half of them near the top, where the reserves are.
        const uint32_t b = (in.U8() & 1) ? blocks - 1 - in.U8() % 32 % blocks : in.Number() % blocks;
        bad[s].push_back(b);
    }

    // The composite builds its parts through the registry.
    fuzz::Host h(setup, std::vector<uint8_t>(size_t(ppb) * (main + spare), 0x5A), fuzz::Host::Registry::kFill);
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p =
        h.Params({blocks, users, ppb, main * 8 / width, spare * 8 / width, uint8_t(width)}, in.U8() % 40);

    const uint32_t pageBytes = main + spare;
    static std::vector<uint8_t> image;
    image.resize(size_t(blocks) * ppb * pageBytes, 0xA5);
    try {
        BadBlockMgr* m = h.Own(Build(pick, p));
        m->Initialize();
        if (!fuzz::PowerUp(*m, bad, fuzz::AfterReports::kReportBackAndPost)) {
            const uint32_t n = m->NumBlocksProgGet();
            Check(n <= blocks);
            fuzz::Distinct distinct(blocks);
            for (uint32_t l = 0; l < n; ++l)
                if (host.SectorSelGet(1, l)) fuzz::Translate(*m, l, blocks, fuzz::Answers::kInDevice, &distinct);
            ImagePageInfo ipi = fuzz::WholeImage(image);
            std::vector<uint32_t> probe = {0, 1};
            for (uint32_t k = 1; k <= 3 && k <= n; ++k) probe.push_back(n - k);
            for (uint32_t l : probe)
                for (uint32_t pg : {0u, 1u, ppb - 1})
                    if (l < n) fuzz::ReadPage(*m, l, pg, ipi, pageBytes);
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    RunOne(in);
    return 0;
}
