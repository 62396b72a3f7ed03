// Sockets on the shared bus: what reaches a die (supply, pin drivers, CE#),
// the floating data lines of an empty socket, the routing of cycles by the
// socket mask, the four values of a read cycle, the compare read, and the
// equivalence of the bulk data paths with single cycles.
#include <random>

#include "SimHwFixture.h"

namespace simtest {
namespace {

struct Rig {
    std::array<SocketConfig, 4> cfg;
    PageStore store{2112};
    std::array<std::unique_ptr<Socket>, 4> sockets;
    std::unique_ptr<NandBus> bus;
    uint64_t t = 0;

    explicit Rig(int dies = 1, bool presentAll = true) {
        for (int s = 0; s < 4; ++s) {
            cfg[size_t(s)].geometry = Tiny();
            cfg[size_t(s)].geometry.dies = dies;
            cfg[size_t(s)].present = presentAll || s != 3;
        }
        std::array<Socket*, 4> raw{};
        for (int s = 0; s < 4; ++s) {
            sockets[size_t(s)] = std::make_unique<Socket>(s, cfg[size_t(s)], store);
            raw[size_t(s)] = sockets[size_t(s)].get();
        }
        bus = std::make_unique<NandBus>(raw);
    }
    void PowerOn(int die = 0) {
        for (auto& s : sockets) {
            s->SetPower(true, t);
            s->SetDrivers(true);
            s->SetCe(die, false, t);
        }
        t += 1000000;
    }
    void Cmd(uint8_t mask, uint8_t c) { bus->Cycle(BusCycle::kCommand, mask, c, t += 50); }
    void Addr(uint8_t mask, uint8_t a) { bus->Cycle(BusCycle::kAddress, mask, a, t += 50); }
    void Reset(uint8_t mask) {
        Cmd(mask, 0xFF);
        t += 1000000;
    }
    std::array<uint16_t, 4> Read(uint8_t mask) {
        std::array<uint16_t, 4> v{0, 0, 0, 0};
        bus->ReadCycle(mask, t += 50, v.data());
        return v;
    }
};

TEST(SocketBus, CyclesReachOnlyTheSocketsOfTheMask) {
    Rig r;
    r.PowerOn();
    r.Reset(0x0F);
    r.Cmd(0b0101, 0x90);
    r.Addr(0b0101, 0x00);
    r.Cmd(0b1010, 0x70);
    const auto v = r.Read(0x0F);
    EXPECT_EQ(v[0], 0xAD);
    EXPECT_EQ(v[2], 0xAD);
    EXPECT_EQ(v[1], 0xE0);
    EXPECT_EQ(v[3], 0xE0);
    EXPECT_EQ(r.sockets[1]->Counters().idReads, 0u);
    EXPECT_EQ(r.sockets[0]->Counters().idReads, 1u);
}

TEST(SocketBus, CompareReadFlagsSocketsDifferingInBitsThatAreCompared) {
    Rig r;
    r.PowerOn();
    r.Reset(0x0F);
    r.Cmd(0x0F, 0x70);
    r.sockets[2]->Die(0)->SetWriteProtect(true);  // status 0x60 instead of 0xE0
    EXPECT_EQ(r.bus->CompareRead(0x0F, 0xE0, nullptr, 0xFF00, r.t += 50), 0b0100);
    EXPECT_EQ(r.bus->CompareRead(0x0F, 0xE0, nullptr, 0xFF80, r.t += 50), 0);  // bit 7 ignored
    const uint16_t each[4] = {0xE0, 0xE0, 0x60, 0x00};
    EXPECT_EQ(r.bus->CompareRead(0x0F, 0, each, 0xFF00, r.t += 50), 0b1000);
    EXPECT_EQ(r.bus->CompareRead(0x07, 0, each, 0xFF00, r.t += 50), 0);  // socket 3 not read
    EXPECT_EQ(r.sockets[2]->ReadBack(), 0x60);
}

TEST(SocketBus, EmptySocketAndUnselectedDieReturnTheLastDrivenValue) {
    Rig r(1, false);
    r.PowerOn();
    r.Reset(0x0F);
    r.Cmd(0x0F, 0x90);
    r.Addr(0x0F, 0x00);
    auto v = r.Read(0x0F);
    EXPECT_EQ(v[0], 0xAD);
    EXPECT_EQ(v[3], 0x00);  // the address byte is still on the lines
    r.bus->Cycle(BusCycle::kDataIn, 0x08, 0x5A, r.t += 50);
    EXPECT_EQ(r.Read(0x08)[3], 0x5A);
    // CE# high: the die does not drive; the lines keep the identity byte read.
    r.sockets[0]->SetCe(0, true, r.t);
    EXPECT_EQ(r.Read(0x01)[0], 0xAD);
    EXPECT_EQ(r.Read(0x01)[0], 0xAD);
}

TEST(SocketBus, NoSupplyOrNoPinDriversMeansTheDieSeesNothing) {
    for (int variant = 0; variant < 2; ++variant) {
        Rig r;
        r.PowerOn();
        r.Reset(0x01);
        const auto before = r.sockets[0]->Counters().commands;
        if (variant == 0) r.sockets[0]->SetDrivers(false);
        else r.sockets[0]->SetPower(false, r.t);
        r.Cmd(0x01, 0x90);
        r.Addr(0x01, 0x00);
        EXPECT_EQ(r.sockets[0]->Counters().commands, before) << variant;
    }
}

TEST(SocketBus, CeOfEachDieSelectsItAndTwoSelectedDiesContend) {
    Rig r(2);
    r.PowerOn(0);
    r.Reset(0x01);
    r.sockets[0]->SetCe(0, true, r.t);
    r.sockets[0]->SetCe(1, false, r.t);
    r.Reset(0x01);
    r.Cmd(0x01, 0x90);
    r.Addr(0x01, 0x00);
    EXPECT_EQ(r.sockets[0]->Die(1)->Counters().idReads, 1u);
    EXPECT_EQ(r.sockets[0]->Die(0)->Counters().idReads, 0u);
    EXPECT_EQ(r.Read(0x01)[0], 0xAD);
    r.sockets[0]->SetCe(0, false, r.t);
    r.Cmd(0x01, 0x70);
    r.Read(0x01);
    EXPECT_TRUE(HasViolation(r.sockets[0]->Log().Kept(), ViolationKind::kBusContention));
}

// --- bulk paths ---------------------------------------------------------------------
//
// The same job on two programmers, once with single register accesses, once
// with the bulk forms, through states where the bulk path cannot simply copy:
// data beyond the page register, data while the devices show status, parked
// sockets, per-socket data mode, CLE left set, the single-socket register.
// Everything observable must come out the same.

struct JobRun {
    Programmer p{TinyConfig()};
    RegDriver d{p};
    bool bulk;
    explicit JobRun(bool b) : bulk(b) {}

    void Data8(const std::vector<uint8_t>& v) {
        if (bulk) d.Bus().Write8Rep(ad::kGangData, v.data(), v.size());
        else for (uint8_t b : v) d.Bus().Write8(ad::kGangData, b);
    }
    void Data16(const std::vector<uint16_t>& v) {
        if (bulk) d.Bus().Write16Rep(ad::kGangData, v.data(), v.size());
        else for (uint16_t w : v) d.Bus().Write16(ad::kGangData, w);
    }
    std::vector<uint16_t> ReadSingle(size_t n) {
        std::vector<uint16_t> v(n);
        if (bulk) d.Bus().Read16Rep(ad::kSingleData, v.data(), n);
        else for (auto& w : v) w = d.Bus().Read16(ad::kSingleData);
        return v;
    }

    std::vector<uint16_t> Job() {
        std::mt19937 rng(7);
        auto bytes = [&](size_t n) {
            std::vector<uint8_t> v(n);
            for (auto& b : v) b = uint8_t(rng());
            return v;
        };
        auto words = [&](size_t n) {
            std::vector<uint16_t> v(n);
            for (auto& w : v) w = uint16_t(rng());
            return v;
        };
        std::vector<uint16_t> seen;
        d.PowerUp();
        d.Reset();
        // A plain page, 8-bit bulk, and one with 16-bit bulk.
        d.Cmd(0x80);
        d.PageAddr(0);
        Data8(bytes(2112));
        d.Cmd(0x10);
        d.Poll(500);
        d.Cmd(0x80);
        d.PageAddr(1);
        Data16(words(2112));
        d.Cmd(0x10);
        d.Poll(500);
        // Running past the page register.
        d.Cmd(0x80);
        d.PageAddr(2, 2100);
        Data8(bytes(40));
        d.Cmd(0x10);
        d.Poll(500);
        // Data while the devices show status: out of sequence.
        d.Cmd(0x70);
        Data16(words(10));
        // Socket 2 parked, per-socket data mode for part of a page.
        d.Active(0b1011);
        d.Cmd(0x80);
        d.PageAddr(3);
        Data8(bytes(1000));
        for (int s = 0; s < 4; ++s) d.Bus().Write16(ad::RegIndexAddr(ad::kDutData0 + s), uint16_t(0x10 + s));
        d.Bus().Write16(ad::RegIndexAddr(ad::kDutSpecific), 0xFFFF);
        Data8(bytes(100));
        d.Bus().Write16(ad::RegIndexAddr(ad::kDutSpecific), 0);
        Data16(words(1012));
        d.Cmd(0x10);
        d.Poll(500);
        d.Active(0x0F);
        // CLE left set: every data byte becomes a command.
        d.Bus().Write32(ad::RegIndexAddr(ad::kNandCtrl), RegDriver::kCle);
        Data8({0x70, 0x00});
        d.Bus().Write32(ad::RegIndexAddr(ad::kNandCtrl), 0);
        // Read back through the single-socket register, across the page end.
        for (int s = 0; s < 4; ++s) {
            d.Active(0x0F, s);
            d.ReadSetup(0, 2040);
            auto v = ReadSingle(80);
            seen.insert(seen.end(), v.begin(), v.end());
            seen.push_back(d.ReadBack(s));
        }
        return seen;
    }
};

TEST(SocketBus, BulkAccessesAreExactlyTheSingleAccesses) {
    JobRun single(false), bulk(true);
    const auto a = single.Job();
    const auto b = bulk.Job();
    EXPECT_EQ(a, b);
    EXPECT_EQ(single.p.NowNs(), bulk.p.NowNs());
    EXPECT_EQ(single.p.RegisterAccesses(), bulk.p.RegisterAccesses());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(single.p.DumpDevice(s), bulk.p.DumpDevice(s)) << s;
        const auto ca = single.p.Counters(s), cb = bulk.p.Counters(s);
        EXPECT_EQ(ca.dataIn, cb.dataIn) << s;
        EXPECT_EQ(ca.dataOut, cb.dataOut) << s;
        EXPECT_EQ(ca.commands, cb.commands) << s;
        const auto& va = single.p.Violations(s);
        const auto& vb = bulk.p.Violations(s);
        ASSERT_EQ(va.size(), vb.size()) << s;
        for (size_t i = 0; i < va.size(); ++i) {
            EXPECT_EQ(va[i].kind, vb[i].kind);
            EXPECT_EQ(va[i].timeNs, vb[i].timeNs);
            EXPECT_EQ(va[i].value, vb[i].value);
        }
    }
    // The job did reach the awkward states.
    EXPECT_TRUE(HasViolation(single.p.Violations(0), ViolationKind::kColumnBeyondPage));
    EXPECT_TRUE(HasViolation(single.p.Violations(0), ViolationKind::kDataOutOfSequence));
    EXPECT_EQ(single.p.ReadPage(0, 0, 3)[1000], 0x10);
    EXPECT_EQ(single.p.ReadPage(3, 0, 3)[1000], 0x13);
    EXPECT_TRUE(single.p.PageErased(2, 0, 3));
}

// The verify's write-then-read pairs, in bulk and as single accesses: a page
// the four sockets hold alike (their compare reads can move together) and
// one where a socket differs, expected data with wrong bytes (one only in a
// bit the compare mask ignores), run to the end and stopped at every
// mismatch with the sockets' read-backs taken there, and a run cut short by
// another access.
struct CompareRun {
    Programmer p{TinyConfig()};
    RegDriver d{p};
    bool bulk;
    std::vector<uint32_t> seen;
    explicit CompareRun(bool b) : bulk(b) {}

    void Pairs(const uint8_t* exp, size_t n, uint16_t stop) {
        for (size_t i = 0; i < n;) {
            hw::RegBus::PairReads r;
            if (bulk) {
                r = d.Bus().WriteRead8Rep(ad::kExpData, exp + i, ad::kGangData, n - i, stop);
            } else {
                while (i + r.done < n) {
                    d.Bus().Write16(ad::kExpData, exp[i + r.done++]);
                    r.last = d.Bus().Read16(ad::kGangData);
                    r.any = uint16_t(r.any | r.last);
                    if (r.last & stop) break;
                }
            }
            seen.insert(seen.end(), {uint32_t(r.done), r.any, r.last});
            i += r.done;
            if (r.last & stop)
                for (int s = 0; s < 4; ++s) seen.push_back(d.ReadBack(s));
        }
    }

    void Job() {
        const auto page = Pattern(2112, 3);
        auto other = page;
        other[700] ^= 0x10;
        d.PowerUp();
        d.Reset();
        d.Program(0, page);
        d.Active(0b1011);
        d.Program(1, page);
        d.Active(0b0100);
        d.Program(1, other);
        d.Active(0x0F);
        auto wrong = page;
        wrong[5] ^= 0x01;  // ignored below
        wrong[9] ^= 0x80;
        wrong[1000] ^= 0x22;
        wrong[2111] ^= 0x04;
        for (uint32_t row : {0u, 1u})
            for (uint16_t stop : {uint16_t(0), uint16_t(0xF)}) {
                d.ReadSetup(row);
                d.Bus().Write16(ad::kCmpMask, 0xFF01);
                Pairs(wrong.data(), wrong.size(), stop);
                seen.push_back(d.Bus().Read16(ad::kGangData));  // past the run's end
            }
        // Cut short: another access between two bursts of one page.
        d.ReadSetup(0);
        d.Bus().Write16(ad::kCmpMask, 0xFF00);
        Pairs(wrong.data(), 600, 0);
        seen.push_back(d.ReadBack(1));
        Pairs(wrong.data() + 600, wrong.size() - 600, 0xF);
    }
};

TEST(SocketBus, CompareBurstsAreExactlyTheSingleCompares) {
    CompareRun single(false), bulk(true);
    single.Job();
    bulk.Job();
    EXPECT_EQ(single.seen, bulk.seen);
    EXPECT_EQ(single.p.NowNs(), bulk.p.NowNs());
    EXPECT_EQ(single.p.RegisterAccesses(), bulk.p.RegisterAccesses());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(single.p.Counters(s).dataOut, bulk.p.Counters(s).dataOut) << s;
        EXPECT_EQ(single.d.ReadBack(s), bulk.d.ReadBack(s)) << s;
    }
    // The runs met the mismatches: socket 2's own byte, the wrong bytes but
    // the ignored one.
    ASSERT_GE(single.seen.size(), 5u);
    EXPECT_EQ(single.seen[0], 2112u);
    EXPECT_EQ(single.seen[1], 0x0Fu);
    EXPECT_EQ(single.seen[4], 10u);  // stopped at byte 9, not at the ignored byte 5
}

}  // namespace
}  // namespace simtest
