// Full-device program and verify on the simulated programmer, driven through
// the register bus the way the processor path of the module drives it:
// command and address cycles through the NAND control register, per-socket
// address cycles through the per-socket data registers, the page data as a
// 16-bit bulk write, the status polled with compare reads and pauses, and the
// verify as one expected-data write and one compare read per byte.
//
// Prints wall time, simulated time, register accesses and peak memory.
//   bench_sim_bus_bench [--blocks N] [--sm]
// --sm drives the state-machine path of an accelerated FPGA instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AddressMap.h"
#include "hw/Programmer.h"

namespace {

using namespace sim;
namespace a = sim::addr;

constexpr uint32_t kCle = 1u << (189 - 160);
constexpr uint32_t kAle = 1u << (188 - 160);
constexpr uint32_t kCtrl = a::RegIndexAddr(a::kNandCtrl);

long PeakRssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Image page content: distinct for every page (the worst case for sharing).
void FillPage(uint32_t row, uint8_t* p, size_t n) {
    uint64_t x = 0x9E3779B97F4A7C15ull * (row + 1);
    for (size_t i = 0; i < n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(p + i, &x, n - i < 8 ? n - i : 8);
    }
}

class Driver {
public:
    explicit Driver(hw::RegBus& bus) : bus_(bus) {}

    void Cmd(uint8_t c) {
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) | kCle);
        bus_.Write16(a::kGangData, c);
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) & ~kCle);
    }
    // One address cycle with a byte per socket (the same here), through the
    // per-socket data registers as the module's AddrWriteSet does.
    void AddrEach(uint8_t b) {
        for (int s = 0; s < 4; ++s) bus_.Write16(a::RegIndexAddr(a::kDutData0 + s), b);
        const uint16_t keep = bus_.Read16(a::RegIndexAddr(a::kDutSpecific));
        bus_.Write16(a::RegIndexAddr(a::kDutSpecific), 0xFFFF);
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) | kAle);
        bus_.Write16(a::kGangData, 0);
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) & ~kAle);
        bus_.Write16(a::RegIndexAddr(a::kDutSpecific), keep);
        for (int s = 0; s < 4; ++s) bus_.Write16(a::RegIndexAddr(a::kDutData0 + s), 0);
    }
    void PageAddr(uint32_t row) {
        AddrEach(0);
        AddrEach(0);
        AddrEach(uint8_t(row));
        AddrEach(uint8_t(row >> 8));
        AddrEach(uint8_t(row >> 16));
    }
    // Status poll: ready, not protected, no fail; polls with a pause between.
    uint16_t Poll(int polls) {
        bus_.Write16(a::kExpData, 0xC0);
        bus_.Write16(a::kCmpMask, uint16_t(~0xC1));
        Cmd(0x70);
        uint16_t m = 0;
        for (int i = 0; i < polls; ++i) {
            m = bus_.Read16(a::kGangData);
            if (m == 0) break;
            bus_.Spin(10);
        }
        return m;
    }

private:
    hw::RegBus& bus_;
};

}  // namespace

int main(int argc, char** argv) {
    uint32_t blocks = 2048;
    bool sm = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--blocks") && i + 1 < argc) blocks = uint32_t(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--sm")) sm = true;
    }
    ProgrammerConfig cfg;
    if (sm) cfg.fpga = FpgaConfig::Accelerated(0xF111, 6);
    Programmer prog(cfg);
    hw::RegBus& bus = prog;
    Driver drv(bus);

    const DieGeometry& g = prog.Geometry(0);
    const uint32_t pageBytes = g.PageBytes();
    if (blocks > g.blocks) blocks = g.blocks;

    // Power up: supplies, WP# high, CE# low, drivers on, a settling delay,
    // all four sockets active, reset.
    prog.SupplySet(0, 185);
    prog.SupplySet(2, 175);
    prog.SupplySet(1, 800);
    prog.PinLevelSet(12, 1);
    prog.PinLevelSet(8, 0);
    prog.PinDriversEnable(true);
    prog.AdvanceNs(10000000);
    bus.Write16(a::RegIndexAddr(a::kSocketCtrl), 0xF000);
    drv.Cmd(0xFF);
    if (drv.Poll(500) != 0) {
        std::printf("reset failed\n");
        return 1;
    }

    std::vector<uint8_t> page(pageBytes);
    std::vector<uint16_t> words(pageBytes);
    const auto w0 = std::chrono::steady_clock::now();
    const uint64_t s0 = prog.NowNs();
    uint64_t failed = 0;

    if (!sm) {
        // Program: status of each page collected before the next starts.
        for (uint32_t row = 0; row < blocks * g.pagesPerBlock; ++row) {
            FillPage(row, page.data(), pageBytes);
            if (row && drv.Poll(500)) ++failed;
            drv.Cmd(0x80);
            drv.PageAddr(row);
            for (uint32_t i = 0; i < pageBytes; ++i) words[i] = page[i];
            bus.Write16Rep(a::kGangData, words.data(), pageBytes);
            drv.Cmd(0x10);
            bus.Spin(10);
        }
        if (drv.Poll(500)) ++failed;
        // Verify: read set-up, wait, back to data output, compare every byte.
        for (uint32_t row = 0; row < blocks * g.pagesPerBlock; ++row) {
            FillPage(row, page.data(), pageBytes);
            drv.Cmd(0x00);
            drv.PageAddr(row);
            drv.Cmd(0x30);
            if (drv.Poll(300)) ++failed;
            drv.Cmd(0x00);
            bus.Spin(10);
            bus.Write16(a::kCmpMask, 0xFF00);
            uint16_t acc = 0;
            for (uint32_t i = 0; i < pageBytes; ++i) {
                bus.Write16(a::kExpData, page[i]);
                acc = uint16_t(acc | bus.Read16(a::kGangData));
            }
            if (acc) ++failed;
        }
    } else {
        // State machine: page into page RAM, address block, start, poll.
        bus.Write32(a::kSmMode, 5 | 0x10 | 0x300);
        bus.Write32(a::kSmDataMask, 0xFF);
        bus.Write32(a::kSmPinFlags, kCle | kAle);
        bus.Write16(a::kCmpMask, 0xFF00);
        for (int pass = 0; pass < 2; ++pass) {
            for (uint32_t row = 0; row < blocks * g.pagesPerBlock; ++row) {
                FillPage(row, page.data(), pageBytes);
                for (uint32_t i = 0; i < pageBytes; i += 4)
                    bus.Write32(a::kPageRam + i, (uint32_t(page[i]) << 24) | (uint32_t(page[i + 1]) << 16) |
                                                     (uint32_t(page[i + 2]) << 8) | page[i + 3]);
                const uint32_t rb[3] = {row & 0xFF, (row >> 8) & 0xFF, (row >> 16) & 0xFF};
                bus.Write32(a::kPageRamAddrBlocks + 0, 0);
                bus.Write32(a::kPageRamAddrBlocks + 4, 0);
                for (int k = 0; k < 3; ++k) bus.Write32(a::kPageRamAddrBlocks + 8 + 4 * uint32_t(k), rb[k] * 0x01010101u);
                bus.Write32(a::kSmStartAddr, pageBytes);
                bus.Write32(a::kSmCtrl, pass == 0 ? 0x100 : 0x200);
                int polls = 0;
                while ((bus.Read32(a::kSmCtrl) & 0xFF) && polls < 1000000) ++polls;
                if (polls >= 1000000 || (pass == 1 && bus.Read32(a::kSmCompQ))) ++failed;
            }
        }
    }

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const double simS = double(prog.NowNs() - s0) * 1e-9;
    std::printf("path: %s, %u blocks x %u pages x %u bytes, 4 sockets\n", sm ? "state machine" : "processor", blocks,
                g.pagesPerBlock, pageBytes);
    std::printf("wall time:        %.2f s\n", wall);
    std::printf("simulated time:   %.2f s\n", simS);
    std::printf("register accesses %llu (%.1f M/s wall)\n", static_cast<unsigned long long>(prog.RegisterAccesses()),
                double(prog.RegisterAccesses()) / wall * 1e-6);
    std::printf("stored pages:     %llu (%.1f MB of page data), footprint %.1f MB\n",
                static_cast<unsigned long long>(prog.StoredPages()), double(prog.StoredPageBytes()) / 1e6,
                double(prog.FootprintBytes()) / 1e6);
    std::printf("raw four devices: %.1f MB\n", 4.0 * double(g.DeviceBytes()) / 1e6);
    std::printf("peak memory:      %.1f MB\n", double(PeakRssKb()) / 1e3);
    std::printf("failed pages:     %llu, protocol violations: %llu\n", static_cast<unsigned long long>(failed),
                static_cast<unsigned long long>(prog.TotalViolations()));
    return failed || prog.TotalViolations() ? 1 : 0;
}
