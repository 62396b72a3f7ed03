// Fuzz target of the partition-skip schemes: job settings and bad-block
// lists from the input, then the host's sequence -- Initialize, the
// power-up notifications, a translation of every logical block and the
// pages of the blocks around the tables.  A setting the scheme cannot work
// with must end in the host's exception; a translation must never name a
// block beyond the device, and no page may lie outside its buffer.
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
#include "os/OseHost.h"
#include "pskip/BBMgr_PalmMP.h"
#include "pskip/BBMgr_PhoenixSkipType.h"
#include "pskip/BBMgr_SG_BBT.h"
#include "pskip/BBMgr_SG_BBT_MPF.h"
#include "pskip/BBMgr_SkipMPF.h"
#include "pskip/BBMgr_SkipMPF_No_OMAP.h"
#include "pskip/BBMgr_SkipMPF_OMAP.h"
#include "pskip/BBMgr_SkipMPF_V21.h"
#include "pskip/BBMgr_Skip_Partition_Table.h"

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
    bool More() const { return m_i < m_n; }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

const char* const kNames[] = {
    "SMP Partition Number", "SMP Partition 1 Start", "SMP Partition 1 End", "SMP Partition 1 Length",
    "SMP Partition 2 Start", "SMP Partition 2 End", "SMP Partition 2 Length", "SMP Partition 3 Start",
    "SMP Partition 3 End", "SMP Partition 3 Length", "SWP: Special Range Start Block",
    "SWP: Special Range End Block", "Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks",
    "Phoenix FileSystem Partition Length", "PMP: BootCode Parition MaxBB", "PMP: Tokens Parition MaxBB",
    "PMP: Tokens Parition Physical Block starts", "PMP: OS Image Parition Physical Block starts",
    "SPWT:Table Partition Start Block", "SPWT:Table Partition Block Number", "SPWT:Data Partition Start Block",
    "SPWT:Free Block Numer", "QMP Partition 1 Start", "QMP Partition 1 End", "QMP Partition 1 Length",
    "QMP Partition 2 Start", "QMP Partition 2 End", "QMP Partition 2 Length",
    "Required good block area: Start block", "Required good block area: Number of blocks",
};

template <class Scheme>
BadBlockMgr* Make(BadBlockMgr::BB_SCHEME_PARAMS* p) {
    return BadBlockMgr::ConstructScheme<Scheme>(p, 0);
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void RunOne(Input& in) {
    const uint8_t pick = in.U8() % 9;
    const bool bigPage = pick == 8;
    const uint32_t blocks = 8 + in.U8() % 121;
    const uint32_t ppb = bigPage ? 16 : 8;
    const uint32_t main = bigPage ? 4096 : 2048, spare = bigPage ? 128 : 64;

    sim::JobSetup setup;
    setup.blocks = blocks;
    setup.workBufBytes = (in.U8() & 1) ? 1u << 16 : in.U32() % (1u << 16);
    // Unused QMP partitions unless the input names them.
    for (int n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        setup.values[p + " Start"] = 0xFFFFFFFFu;
        setup.values[p + " End"] = 0xFFFFFFFFu;
        setup.values[p + " Length"] = 0;
        setup.values[p + " Attribute"] = 0;
    }
    const uint8_t nset = in.U8() % 24;
    for (uint8_t i = 0; i < nset; ++i) {
        const uint8_t which = in.U8();
        setup.values[kNames[which % (sizeof kNames / sizeof kNames[0])]] = in.U32();
    }
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    // The image's first block (what the boot-copy scheme reads at Initialize).
    sim::SimHost host(board, setup, std::vector<uint8_t>(size_t(ppb) * (main + spare), 0x5A));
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

    BadBlockMgr* m = nullptr;
    const uint32_t pageBytes = main + spare;
    // One image buffer for every run: only its size matters.
    static std::vector<uint8_t> image;
    image.resize(size_t(blocks) * ppb * pageBytes, 0xA5);
    try {
        switch (pick) {
            case 0: m = Make<BBMgr_SkipMPF>(&p); break;
            case 1: m = Make<BBMgr_SkipMPF_OMAP>(&p); break;
            case 2: m = Make<BBMgr_SkipMPF_No_OMAP>(&p); break;
            case 3: m = Make<BBMgr_SkipMPF_V21>(&p); break;
            case 4: m = Make<BBMgr_PhoenixSkipType>(&p); break;
            case 5: m = Make<BBMgr_PalmMP>(&p); break;
            case 6: m = Make<BBMgr_SG_BBT>(&p); break;
            case 7: m = Make<BBMgr_SG_BBT_MPF>(&p); break;
            default: m = Make<BBMgr_Skip_Partition_Table>(&p); break;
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
            const uint32_t n = std::min(m->NumBlocksProgGet(), blocks);
            for (uint32_t l = 0; l < n; ++l) {
                if (!host.SectorSelGet(1, l)) continue;
                uint32_t phys[4];
                m->BlockNumTranslate(l, phys);
                for (uint32_t s = 0; s < 4; ++s) Check(phys[s] == 0xFFFFFFFFu || phys[s] < blocks);
            }
            ImagePageInfo ipi{};
            ipi.beg_data_p = image.data();
            ipi.end_data_p = image.data() + image.size() - 1;
            ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
            std::vector<uint32_t> probe;
            for (uint32_t l = 0; l < n && l < 24; ++l) probe.push_back(l);
            for (uint32_t l : {blocks - 2, blocks - 1})
                if (l < n) probe.push_back(l);
            for (uint32_t l : probe)
                for (uint32_t pg : {0u, 1u, ppb - 1}) {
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
