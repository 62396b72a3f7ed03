// Fuzz target of the Skip_iMX51_2Kpage scheme: the "SMP Partition"
// settings (bytes of main area), the allowance and the bad-block lists come
// from the input, then the host's sequence -- Initialize, the power-up
// notifications, a translation of every logical block and the pages of the
// selected blocks and the two table blocks.  A setting the scheme cannot
// work with must end in the host's exception; a translation must never name
// a block beyond the device, the block selection must stay inside the
// device, and no page may lie outside its buffer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScheme.h"
#include "cust/BBMgr_Skip_iMX51_2Kpage.h"

namespace {

// A byte address: mostly whole blocks (or one byte before a block
// boundary), sometimes anything.
uint32_t Addr(fuzz::Input& in, uint32_t blockBytes) {
    const uint8_t k = in.U8();
    if (k < 120) return uint32_t(in.U8()) * blockBytes;
    if (k < 240) return uint32_t(in.U8() + 1) * blockBytes - 1;
    if (k < 250) return in.U16();
    return in.U32();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint32_t blocks = 2 + in.U8() % 99;
    const uint32_t ppb = 4;
    const uint32_t main = 2048, spare = (in.U8() & 1) ? 64 : 128;
    const uint32_t pageBytes = main + spare;
    const uint32_t blockBytes = ppb * main;

    sim::JobSetup setup;
    setup.blocks = blocks;
    const uint8_t num = in.U8() % 19;
    if (num != 18) setup.values["SMP Partition Number"] = num;
    for (uint32_t j = 1; j <= 17; ++j) {
        const std::string k = "SMP Partition " + std::to_string(j);
        const uint8_t have = in.U8();
        if (have & 1) setup.values[k + " Start"] = Addr(in, blockBytes);
        if (have & 2) setup.values[k + " End"] = (have & 8) ? 0xFFFFFFFFu : Addr(in, blockBytes);
        if (have & 4) setup.values[k + " Length"] = Addr(in, blockBytes);
    }
    if (in.U8() & 1) setup.values["Bad Block Marker Offset"] = in.U8();
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    fuzz::Host h(setup);
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p = h.Params({blocks, blocks, ppb, main, spare, 8}, in.U8() % 16);

    static std::vector<uint8_t> image;
    image.assign(size_t(blocks) * ppb * pageBytes, 0xA5);
    try {
        BadBlockMgr* m = h.Own(BadBlockMgr::ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(p, 0));
        m->Initialize();
        if (!fuzz::PowerUp(*m, bad, fuzz::AfterReports::kReportBack)) {
            ImagePageInfo ipi = fuzz::WholeImage(image);
            const uint32_t n = std::min(m->NumBlocksProgGet(), blocks);
            for (uint32_t l = 0; l < n; ++l) {
                if (!host.SectorSelGet(1, l)) continue;
                fuzz::Translate(*m, l, blocks, fuzz::Answers::kInDeviceOrNone);
                for (uint32_t pg : {0u, ppb - 1}) fuzz::ReadPage(*m, l, pg, ipi, pageBytes);
            }
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
    return 0;
}
