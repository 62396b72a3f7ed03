// Fuzz target of the reserve-map schemes (PocketMory, HYUNDAI, the two PAN
// boot-area schemes, Motorola NAND): geometry, partition and mark settings
// and the bad-block lists from the input, then the host's sequence --
// Initialize, the power-up notifications, a translation of every logical
// block in the program range and the pages of the first blocks and of the
// blocks the schemes generate.  A setting the scheme cannot work with must
// end in the host's exception; a translation never names a block beyond the
// device; a mark table that is handed out ends inside the spare area; every
// page handed out is readable in full.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "FuzzScheme.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "os/OseHost.h"

namespace {

class Input {
public:
    Input(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    uint8_t U8() { return m_i < m_n ? m_d[m_i++] : 0; }
    uint32_t U32() {
        // Mostly small numbers, sometimes -1 or anything.
        const uint8_t k = U8();
        if (k < 190) return uint32_t(k) * (U8() % 8 + 1);
        if (k < 220) return 0xFFFFFFFFu;
        if (k < 250) return uint32_t(U8()) << 8 | U8();
        return uint32_t(U8()) << 24 | uint32_t(U8()) << 16 | uint32_t(U8()) << 8 | U8();
    }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

const uint32_t kSchemes[] = {0x6F, 0xDA, 0x7F, 0xA9, 0xAE};

struct Geo {
    uint32_t mainWords, spareWords, ppb;
    uint8_t width;
};
const Geo kGeos[] = {
    {2048, 64, 4, 8}, {4096, 128, 4, 8}, {1024, 32, 4, 16}, {512, 16, 32, 8},
    {2048, 64, 128, 8}, {2048, 64, 64, 8}, {512, 64, 4, 8}, {2048, 64, 4, 16},
};

const char* const kExtra[] = {
    "Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks",
    "# of Allowable Bad Blocks in Boot Area", "Required good block area: Start block",
    "Required good block area: Number of blocks",
};

void Check(bool ok) {
    if (!ok) std::abort();
}

void RunOne(Input& in) {
    const uint32_t id = kSchemes[in.U8() % (sizeof kSchemes / sizeof kSchemes[0])];
    const Geo g = kGeos[in.U8() % (sizeof kGeos / sizeof kGeos[0])];
    static const uint32_t kBlockChoices[] = {32, 64, 512, 1024, 2048, 4096, 16384};
    const uint8_t bc = in.U8();
    const uint32_t blocks = bc < 128 ? 8 + bc % 120 : kBlockChoices[bc % 7];
    const uint32_t wordBytes = g.width / 8u;
    const uint32_t pageBytes = (g.mainWords + g.spareWords) * wordBytes;

    sim::JobSetup setup;
    setup.blocks = blocks;
    setup.values["Bad block handling type"] = id;
    // The seven PocketMory partitions, some settings left out; option 1
    // with the bank and plane bits.
    for (uint32_t n = 1; n <= 7; ++n) {
        const std::string p = "PocketMory " + std::to_string(n);
        const uint8_t drop = in.U8();
        if (drop != 1) setup.values[p + " Start"] = in.U32();
        if (drop != 2) setup.values[p + " End"] = in.U32();
        if (drop != 3) setup.values[p + " Length"] = in.U32();
        if (drop != 4) setup.values[p + " Option"] = n == 1 ? uint32_t(in.U8()) << 24 | uint32_t(in.U8() & 1) << 16 : 0;
    }
    const uint8_t nset = in.U8() % 6;
    for (uint8_t i = 0; i < nset; ++i) setup.values[kExtra[in.U8() % (sizeof kExtra / sizeof kExtra[0])]] = in.U32();
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 48;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        const uint8_t where = in.U8();
        // Near the top too, where the reserves and tables are.
        bad[s].push_back(where & 1 ? blocks - 1 - in.U32() % blocks : in.U32() % blocks);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    BBSchemeRegisterAll();
    sim::SimHost host(board, setup);
    LM_Phapi::LMRegisterAPI(&host);

    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.user_blocks = (in.U8() & 3) ? blocks : in.U32() % (blocks + 8);
    p.pages_per_block = g.ppb;
    p.blk_bad_max = in.U8() % 48;
    p.page_size = g.mainWords;
    p.spare_size = g.spareWords;
    p.flash_api_p = &host;
    p.dev_width = g.width;

    static std::vector<uint8_t> image;
    const uint32_t imageBlocks = std::min<uint32_t>(blocks, g.ppb >= 64 ? 4 : 24);
    image.assign(size_t(imageBlocks) * g.ppb * pageBytes, 0x5A);
    for (size_t i = 0; i < image.size(); i += pageBytes * 5)
        std::fill_n(image.begin() + long(i), std::min<size_t>(pageBytes, image.size() - i), 0xFF);

    BadBlockMgr* m = nullptr;
    try {
        m = BadBlockMgr::Construct(&p, nullptr);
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
            fuzz::Distinct distinct(blocks);
            for (uint32_t l = 0; l < n; ++l)
                fuzz::Translate(*m, l, blocks, fuzz::Answers::kInDeviceOrNone,
                                host.SectorSelGet(1, l) ? &distinct : nullptr);
            ImagePageInfo ipi = fuzz::WholeImage(image);
            // The image's first blocks, then every block with the pages the
            // schemes generate (0 and 126) and the last page.
            std::vector<std::pair<uint32_t, uint32_t>> pages;
            for (uint32_t l = 0; l < imageBlocks; ++l)
                for (uint32_t pg = 0; pg < g.ppb; ++pg) pages.push_back({l, pg});
            for (uint32_t l = imageBlocks; l < n; ++l) {
                const bool edge = l < 64 || l + 64 >= n;
                for (uint32_t pg : {0u, 126u, edge ? g.ppb - 1 : 0u})
                    if (pg < g.ppb && (pg || !pages.size() || pages.back() != std::make_pair(l, 0u)))
                        pages.push_back({l, pg});
            }
            for (auto& lp : pages) {
                try {
                    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
                    uint8_t* d[4] = {};
                    m->PageDataGet(lp.first, lp.second, mode, d, ipi);
                    uint8_t sum = 0;
                    for (uint32_t s = 0; s < 4; ++s) {
                        if (!d[s]) continue;
                        for (uint32_t i = 0; i < pageBytes; ++i) sum = uint8_t(sum + d[s][i]);
                        if (mode == BadBlockMgr::DATA_MODE_SHARED) break;
                    }
                    (void)sum;
                } catch (const sim::HostJobAbort&) {
                    // A page beyond the image window.
                }
            }
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
    if (m) m->DeleteObj();
    Check(host.liveAllocations() == 0);
    LM_Phapi::ResetForNewModule();
    hw::BusAttach(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    RunOne(in);
    return 0;
}
