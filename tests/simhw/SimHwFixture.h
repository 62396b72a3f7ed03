// Helpers for the simulated-hardware tests: a die on its own with a clock of
// its own, and a register-level driver that issues NAND cycles through the
// programmer's registers the way the module's bus layer does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AddressMap.h"
#include "hw/NandDie.h"
#include "hw/PageStore.h"
#include "hw/NandBus.h"
#include "hw/Programmer.h"
#include "hw/Socket.h"

namespace simtest {

using namespace sim;
namespace ad = sim::addr;

// A small device with the module device's page layout: 2048 + 64-byte pages,
// 5 address cycles, 4 pages per block, 16 blocks.
inline DieGeometry Tiny() {
    DieGeometry g;
    g.pagesPerBlock = 4;
    g.blocks = 16;
    return g;
}

inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return v;
}

inline bool HasViolation(const std::vector<Violation>& log, ViolationKind k) {
    return std::any_of(log.begin(), log.end(), [k](const Violation& v) { return v.kind == k; });
}

// One die, driven cycle by cycle; every cycle takes 50 ns.
struct DieHarness {
    DieGeometry g;
    DieTiming timing;
    SocketFaults faults;
    PageStore store;
    ViolationLog log;
    std::unique_ptr<NandDie> die;
    uint64_t t = 0;

    explicit DieHarness(DieGeometry geometry = Tiny(), SocketFaults f = {}, int dieIndex = 0)
        : g(std::move(geometry)), faults(std::move(f)), store(g.PageBytes()) {
        die = std::make_unique<NandDie>(g, timing, store, faults, log, 0, dieIndex);
        die->PowerOn(t);
    }
    void Cmd(uint8_t c) { die->Command(c, t += 50); }
    void Addr(uint8_t a) { die->Address(a, t += 50); }
    void In(uint16_t v) { die->DataIn(v, t += 50); }
    uint16_t Out() { return die->DataOut(t += 50); }
    void Wait() { t = std::max(t, die->ReadyAt()); }
    void Reset() {
        Cmd(0xFF);
        Wait();
    }
    // Column and row cycles of a page address (row cycles only for erase).
    void PageAddr(uint32_t row, uint32_t col = 0) {
        for (int i = 0; i < g.ColumnCycles(); ++i) Addr(uint8_t(col >> (8 * i)));
        for (int i = 0; i < g.RowCycles(); ++i) Addr(uint8_t(row >> (8 * i)));
    }
    uint8_t Status() {
        Cmd(0x70);
        return uint8_t(Out());
    }
    void Program(uint32_t row, const std::vector<uint8_t>& data, uint32_t col = 0) {
        Cmd(0x80);
        PageAddr(row, col);
        if (g.busWidth == 16) {
            for (size_t i = 0; i + 1 < data.size(); i += 2) In(uint16_t((data[i] << 8) | data[i + 1]));
        } else {
            for (uint8_t b : data) In(b);
        }
        Cmd(0x10);
        Wait();
    }
    void Erase(uint32_t block) {
        Cmd(0x60);
        for (int i = 0; i < g.RowCycles(); ++i) Addr(uint8_t((block * g.pagesPerBlock) >> (8 * i)));
        Cmd(0xD0);
        Wait();
    }
    // A large-page read of n bytes (x8) from col.
    std::vector<uint8_t> Read(uint32_t row, size_t n, uint32_t col = 0) {
        Cmd(0x00);
        PageAddr(row, col);
        Cmd(0x30);
        Wait();
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = uint8_t(Out());
        return v;
    }
    std::vector<uint8_t> Stored(uint32_t block, uint32_t page) const {
        std::vector<uint8_t> v(g.PageBytes());
        die->PeekPage(block, page, v.data());
        return v;
    }
};

// NAND cycles through the programmer's registers: CLE and ALE in the NAND
// control register (pins 189 and 188), per-socket address bytes through the
// per-socket data registers, status polls as compare reads with a pause.
class RegDriver {
public:
    static constexpr uint32_t kCle = 1u << (189 - 160);
    static constexpr uint32_t kAle = 1u << (188 - 160);

    explicit RegDriver(Programmer& p) : p_(p), bus_(p) {}

    // Supplies, WP# high, CE# low, drivers on, settle, sockets active, reset.
    void PowerUp(uint8_t active = 0x0F) {
        p_.SupplySet(0, 185);
        p_.SupplySet(2, 175);
        p_.SupplySet(1, 800);
        p_.PinLevelSet(12, 1);
        p_.PinLevelSet(8, 0);
        p_.PinDriversEnable(true);
        p_.AdvanceNs(10000000);
        Active(active);
    }
    void Active(uint8_t mask, int readSocket = 0) {
        bus_.Write16(ad::RegIndexAddr(ad::kSocketCtrl), uint16_t((mask << 12) | (readSocket << 8)));
    }
    void Cmd(uint8_t c) {
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) | kCle);
        bus_.Write16(ad::kGangData, c);
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) & ~kCle);
    }
    void Addr(uint8_t a) {
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) | kAle);
        bus_.Write16(ad::kGangData, a);
        bus_.Write32(kCtrl, bus_.Read32(kCtrl) & ~kAle);
    }
    // One address cycle with socket s's own byte.
    void AddrEach(const uint8_t b[4]) {
        for (int s = 0; s < 4; ++s) bus_.Write16(ad::RegIndexAddr(ad::kDutData0 + s), b[s]);
        bus_.Write16(ad::RegIndexAddr(ad::kDutSpecific), 0xFFFF);
        Addr(0);
        bus_.Write16(ad::RegIndexAddr(ad::kDutSpecific), 0);
        for (int s = 0; s < 4; ++s) bus_.Write16(ad::RegIndexAddr(ad::kDutData0 + s), 0);
    }
    void PageAddr(uint32_t row, uint32_t col = 0, int colCycles = 2, int rowCycles = 3) {
        for (int i = 0; i < colCycles; ++i) Addr(uint8_t(col >> (8 * i)));
        for (int i = 0; i < rowCycles; ++i) Addr(uint8_t(row >> (8 * i)));
    }
    // Compare-read poll of the status byte: ready, not protected, no fail.
    // Returns the sockets that still fail after polls reads.
    uint16_t Poll(int polls, uint32_t pause = 10, bool sendStatus = true) {
        bus_.Write16(ad::kExpData, 0xC0);
        bus_.Write16(ad::kCmpMask, uint16_t(~0xC1));
        if (sendStatus) Cmd(0x70);
        uint16_t m = 0xF;
        for (int i = 0; i < polls; ++i) {
            m = bus_.Read16(ad::kGangData);
            if (m == 0) break;
            bus_.Spin(pause);
        }
        return m;
    }
    uint16_t Reset() {
        Cmd(0xFF);
        return Poll(500);
    }
    uint16_t Program(uint32_t row, const std::vector<uint8_t>& data) {
        Cmd(0x80);
        PageAddr(row);
        bus_.Write8Rep(ad::kGangData, data.data(), data.size());
        Cmd(0x10);
        bus_.Spin(10);
        return Poll(500);
    }
    uint16_t Erase(uint32_t block, uint32_t pagesPerBlock = 4) {
        Cmd(0x60);
        const uint32_t row = block * pagesPerBlock;
        for (int i = 0; i < 3; ++i) Addr(uint8_t(row >> (8 * i)));
        Cmd(0xD0);
        bus_.Spin(10);
        return Poll(3000, 100);
    }
    // Two-command read set-up, ready wait, back to data output.
    uint16_t ReadSetup(uint32_t row, uint32_t col = 0) {
        Cmd(0x00);
        PageAddr(row, col);
        Cmd(0x30);
        const uint16_t m = Poll(300);
        Cmd(0x00);
        return m;
    }
    // Mismatch mask of a page compare (x8, low byte compared).
    uint16_t Compare(const std::vector<uint8_t>& data) {
        bus_.Write16(ad::kCmpMask, 0xFF00);
        uint16_t acc = 0;
        for (uint8_t b : data) {
            bus_.Write16(ad::kExpData, b);
            acc = uint16_t(acc | bus_.Read16(ad::kGangData));
        }
        return acc;
    }
    uint16_t ReadBack(int s) { return bus_.Read16(ad::RegIndexAddr(ad::kDutRead0 + s)); }
    hw::RegBus& Bus() { return bus_; }

private:
    static constexpr uint32_t kCtrl = ad::RegIndexAddr(ad::kNandCtrl);
    Programmer& p_;
    hw::RegBus& bus_;
};

inline ProgrammerConfig TinyConfig(FpgaConfig fpga = FpgaConfig::Standard()) {
    ProgrammerConfig c;
    c.fpga = fpga;
    for (auto& s : c.sockets) s.geometry = Tiny();
    return c;
}

}  // namespace simtest
