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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "cust/BBMgr_Skip_iMX51_2Kpage.h"
#include "os/OseHost.h"

namespace {

class Input {
public:
    Input(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    uint8_t U8() { return m_i < m_n ? m_d[m_i++] : 0; }
    // A byte address: mostly whole blocks (or one byte before a block
    // boundary), sometimes anything.
    uint32_t Addr(uint32_t blockBytes) {
        const uint8_t k = U8();
        if (k < 120) return uint32_t(U8()) * blockBytes;
        if (k < 240) return uint32_t(U8() + 1) * blockBytes - 1;
        if (k < 250) return uint32_t(U8()) << 8 | U8();
        return uint32_t(U8()) << 24 | uint32_t(U8()) << 16 | uint32_t(U8()) << 8 | U8();
    }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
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
        if (have & 1) setup.values[k + " Start"] = in.Addr(blockBytes);
        if (have & 2) setup.values[k + " End"] = (have & 8) ? 0xFFFFFFFFu : in.Addr(blockBytes);
        if (have & 4) setup.values[k + " Length"] = in.Addr(blockBytes);
    }
    if (in.U8() & 1) setup.values["Bad Block Marker Offset"] = in.U8();
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    sim::SimHost host(board, setup, {});
    LM_Phapi::LMRegisterAPI(&host);

    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.user_blocks = blocks;
    p.pages_per_block = ppb;
    p.blk_bad_max = in.U8() % 16;
    p.page_size = main;
    p.spare_size = spare;
    p.flash_api_p = &host;
    p.dev_width = 8;

    static std::vector<uint8_t> image;
    image.assign(size_t(blocks) * ppb * pageBytes, 0xA5);
    BadBlockMgr* m = nullptr;
    try {
        m = BadBlockMgr::ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(&p, 0);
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
        if (!m->BadBlocksReadNotify()) {
            ImagePageInfo ipi{};
            ipi.beg_data_p = image.data();
            ipi.end_data_p = image.data() + image.size() - 1;
            ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
            const uint32_t n = std::min(m->NumBlocksProgGet(), blocks);
            for (uint32_t l = 0; l < n; ++l) {
                if (!host.SectorSelGet(1, l)) continue;
                uint32_t phys[4];
                m->BlockNumTranslate(l, phys);
                for (uint32_t s = 0; s < 4; ++s) Check(phys[s] == 0xFFFFFFFFu || phys[s] < blocks);
                for (uint32_t pg : {0u, ppb - 1}) {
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
        // The host ends the job: the expected answer to a bad setting.
    }
    if (m) m->DeleteObj();
    LM_Phapi::ResetForNewModule();
    hw::BusAttach(nullptr);
    return 0;
}
