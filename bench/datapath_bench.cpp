// The module's three data paths side by side: a full-device program and
// verify on four sockets through StdNand on the simulated programmer, once
// on the standard FPGA (processor-driven), once on the accelerated FPGA
// (state machine, double-buffered page RAM) and once on the Hyper-Rush FPGA
// (image streamed into the page RAM).
//
// For each path and operation: wall time, simulated device time, the
// physical bound at the simulator's timings, simulated / bound, this host's
// CPU time per page, and the controller's modelled bus time per page
// (register accesses and pause loops of the processor).
//   bench_datapath_bench [--blocks N] [--window N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "DeviceDefinition.h"
#include "JobRunner.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "SimHost.h"
#include "hw/Programmer.h"
#include "os/OseHost.h"
#include "stdnand.h"

namespace {

// The board of the path now running. The clock hook is a plain function without a context
// argument, so it has to find the board here.
sim::Programmer* g_board = nullptr;
uint64_t BoardClock() { return g_board ? g_board->NowNs() : 0; }

// CPU time of the whole process, all threads included; only differences between two calls are
// used.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
// The steady clock keeps a change of the system time out of the measured differences.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Differences over one pass of the window loop. The result stays -1 when the pass is aborted
// before its end, which main counts as a failure.
struct Measure {
    double wall = 0, cpu = 0;
    uint64_t simNs = 0;
    uint64_t accesses = 0, spins = 0;
    int result = -1;
};

// Unlike the two Measures, the counters here are read once after both passes, so they cover the
// path's whole run, setup included.
struct PathResult {
    const char* name;
    Measure program, verify;
    uint64_t machineOps = 0, loaderSectors = 0, violations = 0, failures = 0;
    bool devicesMatch = false;
};

// Builds a fresh board, host and algorithm, programs and then verifies the first blocks of the
// device window by window, compares samples of the simulated devices with the image, and takes
// everything down again. An abort by the host is printed and leaves the unfinished passes at
// result -1.
PathResult RunPath(const char* name, sim::FpgaConfig fpga, uint32_t pageMode, const std::vector<uint8_t>& image,
                   uint32_t blocks, uint32_t windowBlocks) {
    PathResult pr{name, {}, {}};
    // The paths run one after another in the same process, so the module-wide state is reset
    // before each one.
    ose::host::reset();
    ose::host::debug_clear();
    LM_Phapi::ResetForNewModule();
    StdNand::ResetModuleStatics();
    BBSchemeRegisterAll();

    sim::ProgrammerConfig cfg;
    cfg.fpga = fpga;
    auto board = std::make_unique<sim::Programmer>(cfg);
    hw::BusAttach(board.get());
    g_board = board.get();
    ose::host::set_clock(&BoardClock);
    sim::JobSetup setup;
    // Scheme None: every block of the device carries the image.
    setup.values["Bad block handling type"] = 0;
    auto host = std::make_unique<sim::SimHost>(*board, setup, image);
    auto* alg = static_cast<StdNand*>(static_cast<FlashAlg*>(AlgoCreate()));
    TwAlgorithm* tw = static_cast<FlashAlg*>(alg);
    tw->ProgApiPtrSet(host.get());

    // One block is 64 x 2112 = 135168 bytes; the 64-bit type carries over to the window offsets
    // computed from it.
    const uint64_t blockBytes = 64ull * 2112;
    try {
        alg->Initialize();
        alg->PowerUp();
        // Program has to come first, since the verify pass checks what it wrote into the devices.
        for (int pass = 0; pass < 2; ++pass) {
            Measure& m = pass == 0 ? pr.program : pr.verify;
            host->setCurDevOp(pass == 0 ? 3 : 10);
            // The board's counters run on from its creation, so the pass is measured as the
            // difference from these starting values; Initialize and PowerUp stay outside.
            const uint64_t t0 = board->NowNs(), a0 = board->RegisterAccesses(), s0 = board->SpinLoops();
            const double w0 = WallSeconds(), c0 = CpuSeconds();
            int r = 0;
            // Stops at the first nonzero result. With 20 blocks and windows of 8, the windows
            // start at 0, 8 and 16 and hold 8, 8 and 4 blocks.
            for (uint32_t b = 0; b < blocks && r == 0; b += windowBlocks) {
                sim::WindowPlan w;
                w.firstBlock = b;
                w.numBlocks = std::min(windowBlocks, blocks - b);
                w.offset = b * blockBytes;
                w.bytes = w.imageBytes = w.numBlocks * blockBytes;
                // The window points straight into the host's image instead of a copy, so no
                // copying by the bench enters the measured times.
                uint8_t* data = const_cast<uint8_t*>(host->image().data()) + w.offset;
                ImagePageInfo ipi = sim::MakeWindow(w, data, pageMode, false);
                r = pass == 0 ? alg->Program(ipi) : alg->Verify(ipi);
            }
            m.wall = WallSeconds() - w0;
            m.cpu = CpuSeconds() - c0;
            m.simNs = board->NowNs() - t0;
            m.accesses = board->RegisterAccesses() - a0;
            m.spins = board->SpinLoops() - s0;
            // Stored last: a pass left by an exception keeps both its zero times and the -1.
            m.result = r;
        }
        alg->PowerDown();
    } catch (const sim::HostJobAbort& e) {
        std::fprintf(stderr, "%s: error %u at %s:%u %s\n", name, e.code, e.file.c_str(), e.line, e.text.c_str());
    }
    pr.machineOps = board->MachineOps();
    pr.loaderSectors = board->LoaderSectors();
    pr.violations = board->TotalViolations();
    pr.failures = host->failReports().size();
    // A sample rather than a full comparison: every 97th block, and in it pages 0, 21, 42 and 63,
    // so the first and last page are included. For 2048 blocks that is 22 blocks x 4 pages on each
    // of the 4 sockets, 352 pages in all.
    pr.devicesMatch = true;
    for (int s = 0; s < 4 && pr.devicesMatch; ++s)
        for (uint32_t b = 0; b < blocks && pr.devicesMatch; b += 97)
            for (uint32_t p = 0; p < 64; p += 21) {
                auto got = board->ReadPage(s, b, p);
                if (std::memcmp(got.data(), image.data() + (uint64_t(b) * 64 + p) * 2112, 2112) != 0) {
                    pr.devicesMatch = false;
                    // Leaves only the page loop; the two outer loops end through their test of
                    // devicesMatch.
                    break;
                }
            }
    // The algorithm goes first, while the host it was given and the board still exist. The bus,
    // the clock hook and g_board are then cleared before the board is freed on return, so none of
    // them is left pointing at it.
    TwAlgorithm::AlgorithmDestruct(tw);
    host.reset();
    hw::BusAttach(nullptr);
    ose::host::set_clock(nullptr);
    g_board = nullptr;
    return pr;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t blocks = 2048, window = 8;
    // Options are read in pairs of name and value; an unknown name is skipped with its value, and
    // a last argument without a partner is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--blocks")) blocks = uint32_t(std::strtoul(argv[i + 1], nullptr, 0));
        if (!std::strcmp(argv[i], "--window")) window = uint32_t(std::strtoul(argv[i + 1], nullptr, 0));
    }
    // Text that is not a number reads as 0 and becomes 1 here. For the window this matters most: a
    // step of 0 would keep RunPath's loop at block 0 forever.
    blocks = std::max(1u, std::min(blocks, 2048u));
    window = std::max(1u, window);
    const std::vector<uint8_t> image =
        sim::MakePatternImage(sim::ImagePattern::Random, blocks, 1, sim::Geometry{});

    const sim::DieTiming dt;
    const sim::BusTiming bt;
    const uint64_t pages = uint64_t(blocks) * 64;
    // One bus cycle per byte, 2112 for a page with its spare; a cycle of 25 ns, for example, would
    // give 52800 ns.
    const double xfer = 2112.0 * bt.nandCycleNs;
    // Pages are counted once, not once per socket, so the bound takes the four sockets as working
    // in parallel.
    const double progBound = double(pages) * (xfer + double(dt.tProg));
    const double verBound = double(pages) * (double(dt.tR) + xfer);

    std::printf("full-device data paths: %u blocks x 64 pages x 2112 bytes on 4 sockets, windows of %u blocks\n",
                blocks, window);
    std::printf("timings: bus cycle %u ns, tPROG %llu ns, tR %llu ns, register access %u ns\n", bt.nandCycleNs,
                (unsigned long long)dt.tProg, (unsigned long long)dt.tR, bt.regAccessNs);
    std::printf("bound: program %.3f s (pages x (transfer + tPROG)), verify %.3f s (pages x (tR + transfer))\n\n",
                progBound * 1e-9, verBound * 1e-9);

    // The elements of a braced list are evaluated in order, so one path is finished and taken down
    // before the next sets g_board. All three get the same image.
    PathResult res[3] = {
        RunPath("processor", sim::FpgaConfig::Standard(), 1, image, blocks, window),
        RunPath("state machine", sim::FpgaConfig::Accelerated(), 1, image, blocks, window),
        RunPath("Hyper-Rush", sim::FpgaConfig::HyperRush(), 4, image, blocks, window),
    };

    std::printf("%-14s %-7s %7s %9s %9s %8s %12s %12s %6s\n", "path", "op", "result", "wall s", "sim s",
                "sim/bnd", "cpu us/page", "ctl us/page", "");
    for (const PathResult& r : res)
        for (int k = 0; k < 2; ++k) {
            const Measure& m = k == 0 ? r.program : r.verify;
            const double bound = k == 0 ? progBound : verBound;
            // Modelled time, not measured: accesses and pause loops times their simulated cost, in
            // microseconds for the whole pass and divided by the pages when printed.
            const double ctl = (double(m.accesses) * bt.regAccessNs + double(m.spins) * bt.spinLoopNs) / 1e3;
            std::printf("%-14s %-7s %7d %9.2f %9.3f %8.4f %12.2f %12.2f\n", r.name, k == 0 ? "program" : "verify",
                        m.result, m.wall, double(m.simNs) * 1e-9, double(m.simNs) / bound,
                        m.cpu * 1e6 / double(pages), ctl / double(pages));
        }
    std::printf("\n%-14s %12s %14s %10s %9s %8s\n", "path", "machine ops", "loader sectors", "violations",
                "failures", "devices");
    bool ok = true;
    for (const PathResult& r : res) {
        std::printf("%-14s %12llu %14llu %10llu %9llu %8s\n", r.name, (unsigned long long)r.machineOps,
                    (unsigned long long)r.loaderSectors, (unsigned long long)r.violations,
                    (unsigned long long)r.failures, r.devicesMatch ? "match" : "DIFFER");
        // One bad path is enough for exit code 1: a sample that differs, a violation, a reported
        // socket failure, or a pass that returned nonzero or never finished.
        ok = ok && r.devicesMatch && r.violations == 0 && r.failures == 0 && r.program.result == 0 &&
             r.verify.result == 0;
    }
    return ok ? 0 : 1;
}
