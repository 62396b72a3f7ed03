// The programmer as a whole: its clock, the device times against the
// module's poll budgets, supplies and pins, the device dump and the memory
// footprint, and the per-socket faults as the module will meet them.
#include "SimHost.h"
#include "SimHwFixture.h"

namespace simtest {
namespace {

TEST(ProgrammerClock, AccessesPausesAndDelaysAdvanceSimulatedTime) {
    Programmer p(TinyConfig());
    const uint64_t t0 = p.NowNs();
    p.Read32(ad::kBR3);
    p.Write16(ad::kExpData, 1);
    // A register access costs 40 ns whatever its width.
    EXPECT_EQ(p.NowNs() - t0, 2u * 40);
    p.Spin(10);
    EXPECT_EQ(p.NowNs() - t0, 2u * 40 + 10 * 80);
    p.AdvanceNs(1000);
    const uint8_t data[16] = {};
    p.Write8Rep(ad::kGangData, data, 16);
    // The block write is charged per byte, 16 * 40 = 640 ns, and adds 16 to the two accesses
    // before it, hence the 18 below.
    EXPECT_EQ(p.NowNs() - t0, 2u * 40 + 800 + 1000 + 16 * 40);
    EXPECT_EQ(p.RegisterAccesses(), 18u);
    EXPECT_EQ(p.SpinLoops(), 10u);
}

// Typical device times must fit the module's poll budgets, polling as the
// module does: a compare read of the status, then a pause loop.
TEST(ProgrammerTiming, TypicalDeviceTimesFitTheModulesPollBudgets) {
    struct Case {
        const char* op;
        int polls;
        uint32_t pause;
    } budgets[] = {{"first reset", 500, 10}, {"reset", 500, 10}, {"read", 300, 10},
                   {"program", 500, 10},     {"erase", 3000, 100}};
    Programmer p(TinyConfig());
    RegDriver d(p);
    d.PowerUp();
    const auto data = Pattern(2112, 1);
    for (const Case& c : budgets) {
        const std::string op = c.op;
        if (op == "first reset" || op == "reset") d.Cmd(0xFF);
        if (op == "read") {
            d.Cmd(0x00);
            d.PageAddr(0);
            d.Cmd(0x30);
        }
        if (op == "program") {
            d.Cmd(0x80);
            d.PageAddr(4);
            p.Write8Rep(ad::kGangData, data.data(), data.size());
            d.Cmd(0x10);
        }
        if (op == "erase") {
            d.Cmd(0x60);
            // The row goes out low byte first, so 4, 0, 0 is row 4: the first page of block 1,
            // which the program case has just written.
            d.Addr(4), d.Addr(0), d.Addr(0);
            d.Cmd(0xD0);
        }
        p.Spin(10);
        // Ready well within the budget: with a margin of a third.
        EXPECT_EQ(d.Poll(c.polls * 2 / 3, c.pause), 0) << c.op;
        EXPECT_EQ(d.Poll(1, c.pause), 0) << c.op;
    }
    EXPECT_EQ(p.TotalViolations(), 0u);
    for (const auto& v : p.AllViolations()) ADD_FAILURE() << v.ToString();
}

TEST(ProgrammerTiming, ANeverReadyDieRunsOutOfTheResetBudget) {
    ProgrammerConfig cfg = TinyConfig();
    cfg.sockets[1].faults.neverReadyDies = {0};
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp();
    // The result has one bit per socket still busy at the end of the budget, and socket 1 is bit
    // 1.
    EXPECT_EQ(d.Reset(), 0b0010);
}

TEST(ProgrammerPower, DevicesNeedSupplyAndDriversAndLoseTheirStateWithoutSupply) {
    Programmer p(TinyConfig());
    RegDriver d(p);
    d.Active(0x0F);
    d.Cmd(0xFF);  // no supply yet
    EXPECT_EQ(p.Counters(0).commands, 0u);
    d.PowerUp();
    EXPECT_TRUE(p.Powered());
    EXPECT_TRUE(p.DriversOn());
    EXPECT_EQ(d.Reset(), 0);
    p.SupplySet(0, 0);
    p.SupplySet(0, 185);
    // Gives the dies a millisecond after the supply returns, so that what gets logged is the
    // missing reset.
    p.AdvanceNs(1000000);
    d.Cmd(0x90);  // a power cycle needs a new reset
    EXPECT_TRUE(HasViolation(p.Violations(0), ViolationKind::kCommandBeforeReset));
    p.PinDriversEnable(false);
    const auto before = p.Counters(0).commands;
    d.Cmd(0xFF);
    EXPECT_EQ(p.Counters(0).commands, before);
}

TEST(ProgrammerPins, CeAndWpPinsReachEverySocket) {
    Programmer p(TinyConfig());
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    p.PinLevelSet(12, 0);  // WP# low
    // Pin 12 is shared by the sockets. A nonzero result means that some of them did not report
    // success, and the untouched page on socket 3 shows that the level got that far.
    EXPECT_NE(d.Program(0, Pattern(2112, 2)), 0);  // status shows protection
    EXPECT_TRUE(p.PageErased(3, 0, 0));
    p.PinLevelSet(12, 1);
    p.PinLevelSet(8, 1);  // CE# high: nothing takes the cycles
    const auto before = p.Counters(2).commands;
    d.Cmd(0x70);
    EXPECT_EQ(p.Counters(2).commands, before);
    EXPECT_EQ(p.PinLevel(8), 1);
    EXPECT_EQ(p.PinLevel(999), 1);
}

TEST(ProgrammerPins, EachDieHasItsOwnCePin) {
    ProgrammerConfig cfg = TinyConfig();
    for (auto& s : cfg.sockets) s.geometry.dies = 2;
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    p.PinLevelSet(8, 1);
    p.PinLevelSet(4, 0);  // die 1
    // Die 1 was not selected during the first reset, so it needs its own before it accepts a
    // program.
    d.Reset();
    EXPECT_EQ(d.Program(2, Pattern(2112, 3)), 0);
    EXPECT_TRUE(p.PageErased(0, 0, 2));
    // PageErased counts blocks over the whole device. Die 0 has blocks 0 to 15, so the program
    // sent to die 1 as row 2 shows up in block 16, page 2.
    EXPECT_FALSE(p.PageErased(0, 16, 2));  // device block 16 = die 1's block 0
    EXPECT_EQ(p.Geometry(0).DeviceBlocks(), 32u);
}

TEST(ProgrammerDevices, DumpIsPageAndSpareInPageOrderWithErasedPagesFF) {
    Programmer p(TinyConfig());
    const DieGeometry& g = p.Geometry(1);
    const auto data = Pattern(g.PageBytes(), 4);
    p.WritePage(1, 3, 2, data.data());
    const auto dump = p.DumpDevice(1);
    ASSERT_EQ(dump.size(), g.DeviceBytes());
    // Spare bytes follow each page, so the step is the full 2112 bytes: (3 * 4 + 2) * 2112 =
    // 29568.
    const size_t at = (3 * g.pagesPerBlock + 2) * size_t(g.PageBytes());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), dump.begin() + long(at)));
    EXPECT_EQ(dump[at - 1], 0xFF);
    EXPECT_EQ(dump[at + g.PageBytes()], 0xFF);
    EXPECT_EQ(p.ReadPage(1, 3, 2), data);
    // The sockets are numbered 0 to 3; an index past them gives an empty dump.
    EXPECT_TRUE(p.DumpDevice(9).empty());
}

TEST(ProgrammerDevices, IdenticalPagesOnFourSocketsAreStoredOnce) {
    Programmer p(TinyConfig());
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    EXPECT_EQ(p.StoredPages(), 0u);
    // Eight rows on four sockets are 32 programmed pages, but row % 4 yields just four different
    // contents.
    for (uint32_t row = 0; row < 8; ++row) d.Program(row, Pattern(2112, row % 4));
    d.Program(8, std::vector<uint8_t>(2112, 0x00));  // uniform: free
    EXPECT_EQ(p.StoredPages(), 4u);
    EXPECT_EQ(p.StoredPageBytes(), 4u * 2112);
    EXPECT_GE(p.FootprintBytes(), p.StoredPageBytes());
    // Blocks 0 and 1 hold rows 0 to 7, so these erases drop the last references to the four stored
    // pages. Row 8 stays programmed but takes no storage.
    d.Erase(0);
    d.Erase(1);
    EXPECT_EQ(p.StoredPages(), 0u);
}

// --- faults as the module meets them ----------------------------------------------

TEST(ProgrammerFaults, FactoryMarksSitAtTheMarkColumnOfTheMarkPages) {
    ProgrammerConfig cfg = TinyConfig();
    cfg.sockets[2].faults.factoryBadBlocks = {3, 7};
    cfg.sockets[1].faults.factoryBadBlocks = {3};
    cfg.sockets[1].geometry.bbMarkPages = {0, 1};
    cfg.sockets[1].faults.markValue = 0xF0;
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    // The scan reads the mark column (2048) of page 0: compare with 0xFF.
    auto markMask = [&](uint32_t block, uint32_t page) {
        d.ReadSetup(block * 4 + page, 2048);
        p.Write16(ad::kExpData, 0xFF);
        p.Write16(ad::kCmpMask, 0xFF00);
        // One bit per socket, set where the byte read differs from the expected 0xFF.
        return p.Read16(ad::kGangData);
    };
    // Block 3 is marked on sockets 1 and 2, giving 0b0110. Page 1 carries a mark on socket 1
    // alone, whose mark pages are 0 and 1.
    EXPECT_EQ(markMask(3, 0), 0b0110);
    EXPECT_EQ(markMask(3, 1), 0b0010);
    EXPECT_EQ(markMask(7, 0), 0b0100);
    EXPECT_EQ(markMask(4, 0), 0);
    EXPECT_EQ(p.ReadPage(1, 3, 1)[2048], 0xF0);
    EXPECT_EQ(p.ReadPage(2, 3, 0)[2047], 0xFF);
}

TEST(ProgrammerFaults, GrownMarksAppearAfterTheNthEraseOrProgramOrAtPowerOff) {
    ProgrammerConfig cfg = TinyConfig();
    // Block 5 gets its mark after the second erase on this socket, whichever block is erased:
    // blocks 10 and 11 below trigger it. Programs are counted the same way for socket 1.
    cfg.sockets[0].faults.grownBadBlocks = {{5, MarkTrigger::kAfterErases, 2}};
    cfg.sockets[1].faults.grownBadBlocks = {{6, MarkTrigger::kAfterPrograms, 3}};
    cfg.sockets[2].faults.grownBadBlocks = {{7, MarkTrigger::kAtPowerOff, 0}};
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    auto marked = [&](int s, uint32_t b) { return p.ReadPage(s, b, 0)[2048] != 0xFF; };
    d.Erase(10);
    EXPECT_FALSE(marked(0, 5));
    d.Erase(11);
    EXPECT_TRUE(marked(0, 5));
    d.Program(0, Pattern(2112, 1));
    d.Program(1, Pattern(2112, 1));
    EXPECT_FALSE(marked(1, 6));
    d.Program(2, Pattern(2112, 1));
    EXPECT_TRUE(marked(1, 6));
    EXPECT_FALSE(marked(2, 7));
    // Switching the supply off is itself the trigger. ReadPage looks at the stored page directly,
    // so the mark can be checked without power.
    p.SupplySet(0, 0);
    EXPECT_TRUE(marked(2, 7));
    p.MarkBlockBad(3, 9);
    EXPECT_TRUE(marked(3, 9));
}

TEST(ProgrammerFaults, EmptySocketFailsTheIdentityReadAndWrongIdentityToo) {
    ProgrammerConfig cfg = TinyConfig();
    cfg.sockets[3].present = false;
    cfg.sockets[1].faults.idFaults.push_back({1, 0xDA, 0});
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    d.Cmd(0x90);
    d.Addr(0x00);
    p.Write16(ad::kCmpMask, 0xFF00);
    p.Write16(ad::kExpData, 0xAD);
    // Each gang read takes one identity byte from the sockets together. The empty socket 3 already
    // differs at the maker byte, while socket 1 joins it at the device byte, giving 0b1010.
    EXPECT_EQ(p.Read16(ad::kGangData), 0b1000);
    p.Write16(ad::kExpData, 0xAA);
    EXPECT_EQ(p.Read16(ad::kGangData), 0b1010);
    // Returns the byte socket 1 delivered in the compare just made; it does not fetch the next
    // one.
    EXPECT_EQ(d.ReadBack(1), 0xDA);
    EXPECT_FALSE(p.SocketPresent(3));
}

// The host firmware drives the board through the same programmer.
TEST(ProgrammerHost, SimHostDrivesSuppliesPinsDelaysAndTheSocketMask) {
    Programmer p(TinyConfig());
    JobSetup job;
    job.socketsInJob = 0b1101;
    SimHost host(p, job);
    // The top four bits of the register hold the socket mask, and building the host is enough to
    // put the job's mask there.
    EXPECT_EQ(p.PeekRegSlot(ad::kSocketCtrl) >> 28, 0b1101u);
    host.SupplyASet(185, false);
    host.PinLevelSet(8, 0, 0, 0);
    host.PinDriversEnable(true);
    const uint64_t t0 = p.NowNs();
    host.DelayMS(10);
    // Ten milliseconds pass on the simulated clock, to the nanosecond, so the delay itself adds no
    // register accesses.
    EXPECT_EQ(p.NowNs() - t0, 10000000u);
    EXPECT_TRUE(p.Powered());
    EXPECT_EQ(p.PinLevel(8), 0);
    host.SocketStateSet(kSocketParked, 4);  // socket number 4 = index 0
    EXPECT_EQ(p.PeekRegSlot(ad::kSocketCtrl) >> 28, 0b1100u);
}

}  // namespace
}  // namespace simtest
