// The FPGA's register file and decoder as the module sees them through the
// register bus: identification, CLE/ALE decode from the control bits of the
// adapter's pins, socket selection, per-socket data and compare, read-back
// latches, access widths, the registers the self tests exercise, and the
// controller registers around the FPGA.
#include "SimHwFixture.h"

namespace simtest {
namespace {

TEST(FpgaRegisters, VersionRegisterNamesThePersonality) {
    struct Case {
        FpgaConfig fpga;
        FpgaKind kind;
        uint32_t word;
    } cases[] = {
        {FpgaConfig::Standard(0x0008), FpgaKind::kStandard, 0x00000008},
        {FpgaConfig::Standard(0x0007), FpgaKind::kStandard, 0x00000007},
        {FpgaConfig::Nandx16(), FpgaKind::kNandx16, 0x0000F019},
        {FpgaConfig::Accelerated(0xF110, 3), FpgaKind::kAccelerated, 0x0300F110},
        {FpgaConfig::Accelerated(0xF111, 6), FpgaKind::kAccelerated, 0x0600F111},
        {FpgaConfig::HyperRush(2), FpgaKind::kHyperRush, 0x0200F112},
        {FpgaConfig{0xF200, 1}, FpgaKind::kStandard, 0x0100F200},
    };
    for (const Case& c : cases) {
        Programmer p(TinyConfig(c.fpga));
        EXPECT_EQ(c.fpga.Kind(), c.kind);
        const uint32_t at = ad::RegIndexAddr(ad::kVersion);
        EXPECT_EQ(p.Read32(at), c.word);
        p.Write32(at, 0x12345678);  // read-only
        EXPECT_EQ(p.Read32(at), c.word);
    }
}

// The control bit of an address line is 1 << (pin - 160); the adapter's
// wiring says which lines are CLE and ALE.
TEST(FpgaRegisters, CleAndAleAreTheControlBitsOfTheWiredPins) {
    struct Case {
        int cle, ale;
        FpgaConfig fpga;
    } cases[] = {
        {189, 188, FpgaConfig::Standard()},           // 0x20000000 / 0x10000000
        {189, 188, FpgaConfig::Accelerated()},
        {177, 178, FpgaConfig::Accelerated()},        // 0x20000 / 0x40000
        {189, 190, FpgaConfig::Accelerated()},        // ALE 0x40000000
        {164, 165, FpgaConfig::Standard()},           // 0x10 / 0x20 (legacy adapter)
    };
    for (const Case& c : cases) {
        ProgrammerConfig cfg = TinyConfig(c.fpga);
        cfg.wiring.clePin = c.cle;
        cfg.wiring.alePin = c.ale;
        Programmer p(cfg);
        RegDriver d(p);
        d.PowerUp(0x01);
        std::vector<BusCycle> seen;
        p.TraceCycles([&](const BusCycle& bc) { seen.push_back(bc); });
        const uint32_t ctrl = ad::RegIndexAddr(ad::kNandCtrl);
        p.Write32(ctrl, 1u << (c.cle - 160));
        p.Write16(ad::kGangData, 0xFF);
        p.Write32(ctrl, 1u << (c.ale - 160));
        p.Write16(ad::kGangData, 0x00);
        p.Write32(ctrl, 0);
        p.Write16(ad::kGangData, 0x12);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].kind, BusCycle::kCommand) << c.cle;
        EXPECT_EQ(seen[1].kind, BusCycle::kAddress) << c.ale;
        EXPECT_EQ(seen[2].kind, BusCycle::kDataIn);
        EXPECT_EQ(seen[0].sockets, 0x01);
    }
}

// A legacy adapter drives each socket's CE# from bits 0..3 of the NAND
// control register (1 = high); the CE pin is then not used.
TEST(FpgaRegisters, LegacyAdapterTakesCeFromTheControlRegister) {
    ProgrammerConfig cfg = TinyConfig();
    cfg.wiring.legacyCe = true;
    cfg.wiring.clePin = 164;
    cfg.wiring.alePin = 165;
    Programmer p(cfg);
    RegDriver d(p);  // its own CLE/ALE bits are not this adapter's
    d.PowerUp();
    const uint32_t ctrl = ad::RegIndexAddr(ad::kNandCtrl);
    p.Write32(ctrl, 0b1010);  // sockets 1 and 3 deselected
    p.Write32(ctrl, 0b1010 | 0x10);
    p.Write16(ad::kGangData, 0xFF);
    p.Write32(ctrl, 0b1010);
    EXPECT_EQ(p.Counters(0).resets, 1u);
    EXPECT_EQ(p.Counters(2).resets, 1u);
    EXPECT_EQ(p.Counters(1).resets + p.Counters(3).resets, 0u);
    // Data-pin drive (bit 0x40): the lines take the value, no device sees a
    // cycle, and a compare read looks at the lines.
    const auto before = p.Counters(0);
    p.Write32(ctrl, 0x40);
    p.Write16(ad::kGangData, 0xFFFF);
    p.Write16(ad::kExpData, 0xFFFF);
    p.Write16(ad::kCmpMask, 0);
    EXPECT_EQ(p.Read16(ad::kGangData), 0);
    p.Write32(ctrl, 0);
    EXPECT_EQ(p.Counters(0).dataIn, before.dataIn);
    EXPECT_EQ(p.Counters(0).dataOut, before.dataOut);
    EXPECT_EQ(p.TotalViolations(), 0u);
}

TEST(FpgaRegisters, SocketControlSelectsTheGangAndTheReadSocket) {
    Programmer p(TinyConfig());
    RegDriver d(p);
    d.PowerUp(0b0110);
    d.Reset();
    d.Cmd(0x90);
    d.Addr(0x00);
    EXPECT_EQ(p.Counters(1).idReads, 1u);
    EXPECT_EQ(p.Counters(2).idReads, 1u);
    EXPECT_EQ(p.Counters(0).idReads + p.Counters(3).idReads, 0u);
    d.Active(0b0110, 2);
    EXPECT_EQ(p.Read16(ad::kSingleData), 0xAD);  // socket 2 alone
    EXPECT_EQ(p.Read16(ad::kSingleData), 0xAA);
    d.Active(0b0110, 1);
    EXPECT_EQ(p.Read16(ad::kSingleData), 0xAD);
}

TEST(FpgaRegisters, PerSocketDataAndPerSocketCompare) {
    Programmer p(TinyConfig());
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    const uint8_t rows[4] = {4, 5, 6, 7};
    d.Cmd(0x80);
    d.Addr(0);
    d.Addr(0);
    d.AddrEach(rows);
    d.Addr(0);
    d.Addr(0);
    for (int s = 0; s < 4; ++s) p.Write16(ad::RegIndexAddr(ad::kDutData0 + s), uint16_t(0xA0 + s));
    p.Write16(ad::RegIndexAddr(ad::kDutSpecific), 0xFFFF);
    p.Write16(ad::kGangData, 0);
    p.Write16(ad::RegIndexAddr(ad::kDutSpecific), 0);
    d.Cmd(0x10);
    EXPECT_EQ(d.Poll(500), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p.ReadPage(s, 1, uint32_t(s))[0], 0xA0 + s) << s;

    // Compare each socket's page against its own expected byte: NAND mode
    // bit 0x8 takes the per-socket data registers as expected data.
    d.Cmd(0x00);
    d.Addr(0);
    d.Addr(0);
    d.AddrEach(rows);
    d.Addr(0);
    d.Addr(0);
    d.Cmd(0x30);
    d.Poll(300);
    d.Cmd(0x00);
    const uint16_t expected[4] = {0xA0, 0xA1, 0x00, 0xA3};  // socket 2 expected wrong
    for (int s = 0; s < 4; ++s) p.Write16(ad::RegIndexAddr(ad::kDutData0 + s), expected[s]);
    p.Write16(ad::RegIndexAddr(ad::kNandMode), 0x8);
    p.Write16(ad::kCmpMask, 0xFF00);
    EXPECT_EQ(p.Read16(ad::kGangData), 0b0100);
    p.Write16(ad::RegIndexAddr(ad::kNandMode), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(d.ReadBack(s), 0xA0 + s) << s;
}

TEST(FpgaRegisters, DataRegistersTakeOneCycleForEveryAccessWidth) {
    ProgrammerConfig cfg = TinyConfig();
    cfg.sockets[0].present = false;  // nothing drives: reads see the lines' last value
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp(0x01);
    std::vector<BusCycle> seen;
    p.TraceCycles([&](const BusCycle& c) { seen.push_back(c); });
    p.Write8(ad::kGangData, 0x5A);
    p.Write16(ad::kGangData, 0x1234);
    p.Write32(ad::kGangData, 0xABCD0000);  // the 16-bit register is the upper half
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].value[0], 0x5A);
    EXPECT_EQ(seen[1].value[0], 0x1234);
    EXPECT_EQ(seen[2].value[0], 0xABCD);
    // Reads: the empty bus holds 0xABCD; compare against 0xABCD.
    p.Write16(ad::kExpData, 0xABCD);
    p.Write16(ad::kCmpMask, 0);
    EXPECT_EQ(p.Read16(ad::kGangData), 0);
    EXPECT_EQ(p.Read8(ad::kSingleData), 0xCD);
    EXPECT_EQ(p.Read32(ad::kSingleData), 0xABCD0000u);
    EXPECT_EQ(seen.size(), 6u);
}

// The registers the module's register self test writes and reads back.
TEST(FpgaRegisters, SelfTestRegistersAreStorageAndConfig2IsEightBitsWide) {
    Programmer p(TinyConfig(FpgaConfig::Accelerated()));
    const uint32_t regs[] = {ad::kExpData, ad::RegIndexAddr(0), ad::RegIndexAddr(1), ad::RegIndexAddr(2),
                             ad::RegIndexAddr(3), ad::RegIndexAddr(ad::kDutSpecific)};
    for (uint16_t pat : {uint16_t(0x1234), uint16_t(0xFFFF), uint16_t(0x5555), uint16_t(0xAA55), uint16_t(0xDEAD)}) {
        for (uint32_t a : regs) p.Write16(a, pat);
        for (uint32_t a : regs) EXPECT_EQ(p.Read16(a), pat) << std::hex << a;
        p.Write16(ad::RegIndexAddr(ad::kCfg2Reg), pat);
        EXPECT_EQ(p.Read16(ad::RegIndexAddr(ad::kCfg2Reg)), pat & 0xFF);
    }
    for (uint32_t a : {ad::kSmMode, ad::kSmStartAddr, ad::kSmDataMask, ad::kSmPinFlags, ad::kSmOeWe, ad::kSmPinSel,
                       ad::kSmBusyWait, ad::kExtPin, ad::kPageRam, ad::kPageRamAddrBlocks, ad::kPageRamBuf1}) {
        p.Write32(a, 0x87654321);
        EXPECT_EQ(p.Read32(a), 0x87654321u) << std::hex << a;
        p.Write32(a, 0);
        EXPECT_EQ(p.Read32(a), 0u);
    }
}

TEST(FpgaRegisters, StuckBitShowsInTheValueReadBack) {
    ProgrammerConfig cfg = TinyConfig(FpgaConfig::Accelerated());
    cfg.board.stuckBits.push_back({ad::RegIndexAddr(ad::kDutData2), 0x0010, 0x0000});
    Programmer p(cfg);
    p.Write16(ad::RegIndexAddr(ad::kDutData2), 0xFFFF);
    EXPECT_EQ(p.Read16(ad::RegIndexAddr(ad::kDutData2)), 0xFFEF);
    EXPECT_EQ(p.Read8(ad::RegIndexAddr(ad::kDutData2) + 1), 0xEF);
    p.Write16(ad::RegIndexAddr(ad::kDutData1), 0xFFFF);
    EXPECT_EQ(p.Read16(ad::RegIndexAddr(ad::kDutData1)), 0xFFFF);
}

TEST(FpgaRegisters, ControllerMemoryMapAndCpmTimer) {
    Programmer p(TinyConfig());
    EXPECT_EQ(p.SprRead(638), ad::kImmr);
    EXPECT_EQ(p.Read32(ad::kBR3) >> 20, 0xFA4u);
    EXPECT_EQ((p.Read32(ad::kOR3) >> 4) & 0xF, 8u);
    p.Write32(ad::kOR3, (p.Read32(ad::kOR3) & ~0xF0u) | (3u << 4));
    EXPECT_EQ((p.Read32(ad::kOR3) >> 4) & 0xF, 3u);
    // The timer counts microseconds of simulated time and wraps at 16 bits;
    // polling it advances it.
    const uint16_t t0 = p.Read16(ad::kCpmTimer1);
    int polls = 0;
    while (p.Read16(ad::kCpmTimer1) == t0 && polls < 1000) ++polls;
    EXPECT_LT(polls, 1000);
    EXPECT_GT(polls, 10);  // 1 us per count, 40 ns per access
    const uint16_t a = p.Read16(ad::kCpmTimer1);
    p.AdvanceNs(65536ull * 1000 - 40);  // the next read is 65.536 ms later
    EXPECT_EQ(p.Read16(ad::kCpmTimer1), a);
}

TEST(FpgaRegisters, HyperRushPageRamIsSeenAtTheAlias) {
    Programmer p(TinyConfig(FpgaConfig::HyperRush()));
    p.Write32(ad::kHrPageRam + 0x100, 0x11223344);
    EXPECT_EQ(p.Read32(ad::kPageRamAlias + 0x100), 0x11223344u);
    EXPECT_EQ(p.Read8(ad::kPageRamAlias + 0x100), 0x11);  // big-endian
    p.Write32(ad::kPageRamAlias + 0x2400, 0xCAFEF00D);
    EXPECT_EQ(p.Read32(ad::kHrPageRamHalf), 0xCAFEF00Du);
}

}  // namespace
}  // namespace simtest
