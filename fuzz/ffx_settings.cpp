// Fuzz target of the FlashFX map-page schemes (3.0, its 4.1, Marvell and TI
// copies, and the Monahans / FlashFX 4.1 composite): geometry, job settings
// and bad-block lists from the input, then the host's sequence --
// Initialize, the power-up notifications, a translation of every selected
// logical block and the pages of the map blocks.  A setting or layout the
// scheme cannot work with must end in the host's exception; a translation
// must never name a block beyond the device, and no page may lie outside
// its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "ffx/BBMgrDatalight_v3.h"
#include "ffx/BBMgrDatalight_v3MVECC.h"
#include "ffx/BBMgrDatalight_v41.h"
#include "ffx/BBMgrDatalight_v41_OMAP.h"
#include "ffx/BBMgr_Monahans_FX41_MIX.h"
#include "ffx/BBMgr_TI_XL_FFX3.h"
#include "os/OseHost.h"

void BBSchemeRegisterAll();

namespace {

class Input {
public:
    Input(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    uint8_t U8() { return m_i < m_n ? m_d[m_i++] : 0; }
    uint32_t U32() {
        // Mostly small numbers, sometimes anything.
        const uint8_t k = U8();
        if (k < 200) return uint32_t(k) * (U8() % 8 + 1);
        if (k < 250) return uint32_t(U8()) << 8 | U8();
        return uint32_t(U8()) << 24 | uint32_t(U8()) << 16 | uint32_t(U8()) << 8 | U8();
    }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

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

void Check(bool ok) {
    if (!ok) std::abort();
}

void RunOne(Input& in) {
    const uint8_t pick = in.U8() % 6;
    const uint8_t geo = in.U8() % 3;
    const uint32_t main = geo == 0 ? 512 : geo == 1 ? 2048 : 4096;
    const uint32_t spare = main / 32;
    const uint32_t ppb = 4;
    const uint32_t width = (in.U8() & 1) ? 16 : 8;
    const uint32_t blocks = 16 + in.U32() % 600;
    const uint32_t users = (in.U8() & 3) ? blocks : in.U32() % (blocks + 8);

    sim::JobSetup setup;
    setup.blocks = blocks;
    const uint8_t nset = in.U8() % 12;
    for (uint8_t i = 0; i < nset; ++i) {
        const uint8_t which = in.U8();
        setup.values[kNames[which % (sizeof kNames / sizeof kNames[0])]] = in.U32();
    }
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        // Half of them near the top, where the reserves are.
        const uint32_t b = (in.U8() & 1) ? blocks - 1 - in.U8() % 32 % blocks : in.U32() % blocks;
        bad[s].push_back(b);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    BBSchemeRegisterAll();  // the composite builds its parts through the registry
    sim::SimHost host(board, setup, std::vector<uint8_t>(size_t(ppb) * (main + spare), 0x5A));
    LM_Phapi::LMRegisterAPI(&host);

    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.user_blocks = users;
    p.pages_per_block = ppb;
    p.blk_bad_max = in.U8() % 40;
    p.page_size = main * 8 / width;
    p.spare_size = spare * 8 / width;
    p.flash_api_p = &host;
    p.dev_width = uint8_t(width);

    BadBlockMgr* m = nullptr;
    const uint32_t pageBytes = main + spare;
    static std::vector<uint8_t> image;
    image.resize(size_t(blocks) * ppb * pageBytes, 0xA5);
    try {
        switch (pick) {
            case 0: m = Make<BBMgrDatalight_v3>(&p); break;
            case 1: m = Make<BBMgrDatalight_v41>(&p); break;
            case 2: m = Make<BBMgrDatalight_v41_OMAP>(&p); break;
            case 3: m = Make<BBMgrDatalight_v3MVECC>(&p); break;
            case 4: m = Make<BBMgr_TI_XL_FFX3>(&p); break;
            default: m = Make<BBMgr_Monahans_FX41_MIX>(&p); break;
        }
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
        if (!m->BadBlocksReadNotify()) {
            const uint32_t n = m->NumBlocksProgGet();
            Check(n <= blocks);
            for (uint32_t l = 0; l < n; ++l) {
                if (!host.SectorSelGet(1, l)) continue;
                uint32_t phys[4];
                m->BlockNumTranslate(l, phys);
                for (uint32_t s = 0; s < 4; ++s) Check(phys[s] < blocks);
            }
            ImagePageInfo ipi{};
            ipi.beg_data_p = image.data();
            ipi.end_data_p = image.data() + image.size() - 1;
            ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
            std::vector<uint32_t> probe = {0, 1};
            for (uint32_t k = 1; k <= 3 && k <= n; ++k) probe.push_back(n - k);
            for (uint32_t l : probe)
                for (uint32_t pg : {0u, 1u, ppb - 1}) {
                    if (l >= n) continue;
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
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
    if (m) m->DeleteObj();
    LM_Phapi::ResetForNewModule();
    hw::BusAttach(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    RunOne(in);
    return 0;
}
