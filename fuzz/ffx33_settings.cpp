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
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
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

#define Check(ok) CheckAt((ok), __LINE__)
void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

void RunOne(Input& in) {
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
        if (in.U8() & 1) setup.values[name] = in.U32();
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        // Mostly near the top of the device, where the reserves are.
        const uint32_t v = in.U32();
        bad[s].push_back((in.U8() & 1) ? blocks - 1 - v % blocks : v % blocks);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    BBSchemeRegisterAll();
    sim::SimHost host(board, setup);
    LM_Phapi::LMRegisterAPI(&host);

    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.user_blocks = userBlocks;
    p.pages_per_block = g.ppb;
    p.blk_bad_max = in.U8() % 130;
    p.page_size = g.mainWords;
    p.spare_size = g.spareWords;
    p.flash_api_p = &host;
    p.dev_width = g.width;

    // The whole image, so that every page of every block can be asked for.
    static std::vector<uint8_t> image;
    image.assign(size_t(userBlocks) * g.ppb * pageBytes, 0xA5);

    BadBlockMgr* m = nullptr;
    try {
        m = BadBlockMgr::Construct(&p, nullptr);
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
        m->ReportBackBadBlock(nullptr);
        m->PostBadBlockInfo();
        m->BadBlocksReadNotify();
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
        ImagePageInfo ipi{};
        ipi.beg_data_p = image.data();
        ipi.end_data_p = image.data() + image.size() - 1;
        ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
        for (uint32_t l = 0; l < n; ++l)
            for (uint32_t pg = 0; pg < g.ppb; ++pg) {
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
                uint8_t* d[4] = {};
                m->PageDataGet(l, pg, mode, d, ipi);
                uint8_t sum = 0;
                for (uint32_t s = 0; s < 4; ++s)
                    if (d[s] && (mode == BadBlockMgr::DATA_MODE_PER_SOCKET || s == 0))
                        for (uint32_t i = 0; i < pageBytes; ++i) sum = uint8_t(sum + d[s][i]);
                (void)sum;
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
