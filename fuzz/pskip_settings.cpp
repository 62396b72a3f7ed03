// Fuzz target of the partition-skip schemes: job settings and bad-block
// lists from the input, then the host's sequence -- Initialize, the
// power-up notifications, a translation of every logical block and the
// pages of the blocks around the tables.  A setting the scheme cannot work
// with must end in the host's exception; a translation must never name a
// block beyond the device, and no page may lie outside its buffer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScheme.h"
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

BadBlockMgr* Build(uint8_t pick, BadBlockMgr::BB_SCHEME_PARAMS* p) {
    switch (pick) {
        case 0: return Make<BBMgr_SkipMPF>(p);
        case 1: return Make<BBMgr_SkipMPF_OMAP>(p);
        case 2: return Make<BBMgr_SkipMPF_No_OMAP>(p);
        case 3: return Make<BBMgr_SkipMPF_V21>(p);
        case 4: return Make<BBMgr_PhoenixSkipType>(p);
        case 5: return Make<BBMgr_PalmMP>(p);
        case 6: return Make<BBMgr_SG_BBT>(p);
        case 7: return Make<BBMgr_SG_BBT_MPF>(p);
        default: return Make<BBMgr_Skip_Partition_Table>(p);
    }
}

void RunOne(fuzz::Input& in) {
    const uint8_t pick = in.U8() % 9;
    const bool bigPage = pick == 8;
    const uint32_t blocks = 8 + in.U8() % 121;
    const uint32_t ppb = bigPage ? 16 : 8;
    const uint32_t main = bigPage ? 4096 : 2048, spare = bigPage ? 128 : 64;

    sim::JobSetup setup;
    setup.blocks = blocks;
    setup.workBufBytes = (in.U8() & 1) ? 1u << 16 : in.Number() % (1u << 16);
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
        setup.values[kNames[which % (sizeof kNames / sizeof kNames[0])]] = in.Number();
    }
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    // The image's first block (what the boot-copy scheme reads at Initialize).
    fuzz::Host h(setup, std::vector<uint8_t>(size_t(ppb) * (main + spare), 0x5A));
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p = h.Params({blocks, blocks, ppb, main, spare, 8}, in.U8() % 16);

    const uint32_t pageBytes = main + spare;
    // One image buffer for every run: only its size matters.
    static std::vector<uint8_t> image;
    image.resize(size_t(blocks) * ppb * pageBytes, 0xA5);
    try {
        BadBlockMgr* m = h.Own(Build(pick, p));
        m->Initialize();
        if (!fuzz::PowerUp(*m, bad, fuzz::AfterReports::kReportBackAndPost)) {
            const uint32_t n = std::min(m->NumBlocksProgGet(), blocks);
            fuzz::Distinct distinct(blocks);
            for (uint32_t l = 0; l < n; ++l)
                if (host.SectorSelGet(1, l)) fuzz::Translate(*m, l, blocks, fuzz::Answers::kInDeviceOrNone, &distinct);
            ImagePageInfo ipi = fuzz::WholeImage(image);
            std::vector<uint32_t> probe;
            for (uint32_t l = 0; l < n && l < 24; ++l) probe.push_back(l);
            for (uint32_t l : {blocks - 2, blocks - 1})
                if (l < n) probe.push_back(l);
            for (uint32_t l : probe)
                for (uint32_t pg : {0u, 1u, ppb - 1}) fuzz::ReadPage(*m, l, pg, ipi, pageBytes);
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
