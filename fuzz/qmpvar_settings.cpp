// Fuzz target of the QMP variant schemes (Infinion, Harman, Harman V2,
// OMAP, MLC, BroadCom XOR, BTTS, mixed ECC, ECC boot loader): partition and
// mark settings, geometry, work buffer and bad-block lists from the input,
// then the host's sequence -- Initialize, the power-up notifications, a
// translation of every logical block in the program range and the pages of
// the first blocks.  A setting the scheme cannot work with must end in the
// host's exception; a translation never names a block beyond the device; a
// mark table that is handed out ends inside the spare area; no page the
// scheme hands out lies outside its buffer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScheme.h"

namespace {

using fuzz::Check;

const uint32_t kSchemes[] = {0x88, 0xBE, 0xD9, 0x99, 0xDD, 0x56, 0xED, 0x103, 0x105};

struct Geo {
    uint32_t mainWords, spareWords, ppb;
    uint8_t width;
};
const Geo kGeos[] = {
    {2048, 64, 8, 8}, {1024, 32, 8, 16}, {512, 16, 8, 8}, {256, 8, 8, 16}, {4096, 224, 4, 8}, {4096, 128, 4, 8},
    {2048, 32, 8, 8}, {2048, 64, 64, 8},
};

const char* const kExtra[] = {
    "Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks",
    "QMP Partition 5 validpagecnt", "QMP Partition 6 validpagecnt", "QMP Partition 7 validpagecnt",
    "Required good block area: Start block", "Required good block area: Number of blocks",
};

void RunOne(fuzz::Input& in) {
    const uint32_t id = kSchemes[in.U8() % (sizeof kSchemes / sizeof kSchemes[0])];
    const Geo g = kGeos[in.U8() % (sizeof kGeos / sizeof kGeos[0])];
    // Block counts around the XOR window's sizes too.
    static const uint32_t kBlockChoices[] = {16, 40, 128, 512, 1024, 2048, 4096};
    const uint8_t bc = in.U8();
    const uint32_t blocks = bc < 128 ? 8 + bc % 120 : kBlockChoices[bc % 7];
    const uint32_t wordBytes = g.width / 8u;
    const uint32_t pageBytes = (g.mainWords + g.spareWords) * wordBytes;

    sim::JobSetup setup;
    setup.blocks = blocks;
    setup.workBufBytes = (in.U8() & 1) ? 1u << 16 : in.NumberOrAllOnes() % (1u << 16);
    setup.values["Bad block handling type"] = id;
    // Used partitions from the input, the rest unused; some settings left out.
    const std::string prefix = id == 0x88 ? "IMP" : "QMP";
    const uint8_t used = in.U8() % 17;
    for (uint32_t n = 1; n <= 16; ++n) {
        const std::string p = prefix + " Partition " + std::to_string(n);
        uint32_t s = 0xFFFFFFFFu, e = 0xFFFFFFFFu, l = 0;
        if (n <= used) {
            s = in.NumberOrAllOnes();
            e = in.NumberOrAllOnes();
            l = in.NumberOrAllOnes();
        }
        const uint8_t drop = in.U8();
        if (drop != 1) setup.values[p + " Start"] = s;
        if (drop != 2) setup.values[p + " End"] = e;
        if (drop != 3) setup.values[p + " Length"] = l;
        if (drop != 4) setup.values[p + " Attribute"] = in.NumberOrAllOnes();
        if (drop != 5) setup.values[p + " validpagecnt"] = in.NumberOrAllOnes();
    }
    const uint8_t nset = in.U8() % 8;
    for (uint8_t i = 0; i < nset; ++i)
        setup.values[kExtra[in.U8() % (sizeof kExtra / sizeof kExtra[0])]] = in.NumberOrAllOnes();
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.NumberOrAllOnes() % blocks);
    }
    setup.curDevOp = (in.U8() & 1) ? 3 : 5;

    fuzz::Host h(setup, {}, fuzz::Host::Registry::kFill);
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p =
        h.Params({blocks, blocks, g.ppb, g.mainWords, g.spareWords, g.width}, in.U8() % 24);

    // An image of the first blocks (erased pages too, for the MLC skip).
    static std::vector<uint8_t> image;
    const uint32_t imageBlocks = std::min<uint32_t>(blocks, 40);
    image.assign(size_t(imageBlocks) * g.ppb * pageBytes, 0xA5);
    for (size_t i = 0; i < image.size(); i += pageBytes * 3)
        std::fill_n(image.begin() + long(i), std::min<size_t>(pageBytes, image.size() - i), 0xFF);

    try {
        BadBlockMgr* m = h.Own(BadBlockMgr::Construct(p, nullptr));
        m->Initialize();
        if (m->HasSpecialBBmark()) {
            const u16* t = m->GetSpecialBBmark();
            Check(t != nullptr);
            bool end = false;
            for (uint32_t i = 0; i <= g.spareWords && !end; ++i) end = t[i] == 15;
            Check(end);
        }
        if (!fuzz::PowerUp(*m, bad, fuzz::AfterReports::kReportBackAndPost)) {
            const uint32_t n = std::min(m->NumBlocksProgGet(), blocks);
            for (uint32_t l = 0; l < n; ++l) {
                if (!host.SectorSelGet(1, l)) continue;
                fuzz::Translate(*m, l, blocks, fuzz::Answers::kInDeviceOrNone);
                (void)m->QueryExpOnChipECCState(int(l));
            }
            ImagePageInfo ipi = fuzz::WholeImage(image);
            for (uint32_t l = 0; l < imageBlocks; ++l)
                for (uint32_t pg = 0; pg < g.ppb; ++pg) {
                    fuzz::ReadPage(*m, l, pg, ipi, pageBytes);
                    uint8_t* r = nullptr;
                    m->PageDataGetRead(l, pg, r, ipi);
                    Check(r >= image.data() && r + pageBytes <= image.data() + image.size());
                }
        }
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
