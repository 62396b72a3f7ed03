// The accelerated FPGA's program/compare state machine: page buffers and
// address blocks, results and their lifetime, bit-error counts, program
// failures and time-outs, interleaved verify, misuse, and the Hyper-Rush
// machine's page-RAM offset.
#include "SimHwFixture.h"

namespace simtest {
namespace {

// Drives the program/compare machine purely through register writes and judges it by page
// contents, result registers, time-out bits and the violation log. The fixture's Build brings up a
// programmer and sets the machine's mode, pins and compare mask; a test then loads a page buffer,
// writes the socket rows, strobes the control register and polls until its low byte is 0. Results
// are read after that poll and before the next start, since a start, a reset or switched-off pins
// end them. Tests of device faults set up a programmer of their own, because the faults go into
// the configuration it is constructed from.
class Machine : public ::testing::Test {
protected:
    void SetUp() override { Build(FpgaConfig::Accelerated(0xF111, 6)); }

    // Calling this again replaces programmer and driver together, so pages, registers and logs of
    // the earlier pair are gone. The failed assertion on Reset leaves just this function: the mode
    // registers then stay unwritten, while a test that called Build itself runs on.
    void Build(FpgaConfig fpga, ProgrammerConfig base = TinyConfig()) {
        base.fpga = fpga;
        p_ = std::make_unique<Programmer>(base);
        d_ = std::make_unique<RegDriver>(*p_);
        d_->PowerUp();
        ASSERT_EQ(d_->Reset(), 0);
        p_->Write32(ad::kSmMode, 5 | 0x10 | 0x300);
        // Must be non-zero for the machine to reach the sockets; writing 0 here also ends the
        // results of the last run.
        p_->Write32(ad::kSmDataMask, 0xFF);
        p_->Write32(ad::kSmPinFlags, RegDriver::kCle | RegDriver::kAle);
        p_->Write16(ad::kCmpMask, 0xFF00);
    }
    // Buffer 1 has an address of its own from revision 4 on; below that it lies 0x1000 after
    // buffer 0. Buffer 0 does not move.
    uint32_t BufferAddr(int buf) const {
        if (!buf) return ad::kPageRam;
        return p_->Config().fpga.revision >= 4 ? ad::kPageRamBuf1 : ad::kPageRam + 0x1000;
    }
    // Packs four bytes into a word with the first byte on top, so 01 02 03 04 is written as
    // 0x01020304. The loop reads up to data[i + 3], so the size must be a multiple of 4; a page of
    // 2112 bytes takes 528 writes.
    void Load(int buf, const std::vector<uint8_t>& data) {
        for (size_t i = 0; i < data.size(); i += 4)
            p_->Write32(BufferAddr(buf) + uint32_t(i), (uint32_t(data[i]) << 24) | (uint32_t(data[i + 1]) << 16) |
                                                           (uint32_t(data[i + 2]) << 8) | data[i + 3]);
    }
    // Address block: two column cycles, then each socket's row.
    void Rows(int buf, const uint32_t rows[4]) {
        const uint32_t base = ad::kPageRamAddrBlocks + (buf ? 0x20u : 0u);
        p_->Write32(base, 0);
        p_->Write32(base + 4, 0);
        for (int k = 0; k < 3; ++k) {
            uint32_t w = 0;
            // Each word carries one address cycle for the four sockets, socket s in byte s, lowest
            // row byte first. Rows 5, 9, 13 and 17 give 0x110D0905, then two words of 0.
            for (int s = 0; s < 4; ++s) w |= ((rows[s] >> (8 * k)) & 0xFF) << (8 * s);
            p_->Write32(base + 8 + 4 * uint32_t(k), w);
        }
    }
    void Start(uint32_t strobe, int buf, uint32_t words = 2112) {
        // The length sits in the low bits and the buffer choice in the high ones: 2112 words from
        // buffer 1 give 0x60000840. It has to be in place before the strobe below sets the machine
        // going.
        p_->Write32(ad::kSmStartAddr, words | (buf ? 0x20000000u | (0x4000u << 16) : 0u));
        // Strobe 0x100 programs and 0x200 compares; the read keeps the control bits that are
        // already set.
        p_->Write32(ad::kSmCtrl, p_->Read32(ad::kSmCtrl) | strobe);
    }
    // Polls as the module's result collection does: until the low byte is 0.
    int WaitDone(int limit = 1000000) {
        // Simulated time moves on with the register reads, so the loop needs no explicit wait. A
        // socket's time-out bit lies in the polled byte too and keeps it non-zero, so a return
        // value equal to the limit means the run did not end well.
        int polls = 0;
        while ((p_->Read32(ad::kSmCtrl) & 0xFF) && polls < limit) ++polls;
        return polls;
    }
    void Reset() {
        p_->Write32(ad::kSmCtrl, 0x10000);
        p_->Write32(ad::kSmCtrl, 0);
    }

    // Declared before the driver so that it is destroyed after it; the driver is constructed from
    // this object.
    std::unique_ptr<Programmer> p_;
    std::unique_ptr<RegDriver> d_;
};

TEST_F(Machine, ProgramsEachSocketAtItsOwnRowAndComparesBack) {
    const auto data = Pattern(2112, 1);
    const uint32_t rows[4] = {5, 9, 13, 17};
    Load(0, data);
    Rows(0, rows);
    const uint64_t t0 = p_->NowNs();
    Start(0x100, 0);
    // The busy bit must show on the very first read, or WaitDone would return at once and the
    // results would be read too early.
    EXPECT_EQ(p_->Read32(ad::kSmCtrl) & 1, 1u);
    const int polls = WaitDone();
    const uint64_t took = p_->NowNs() - t0;
    EXPECT_GT(took, 200000u);  // tPROG plus the page's bus cycles
    EXPECT_LT(took, 400000u);
    EXPECT_GT(polls, 1000);
    // With four pages to a block, row 17 is block 4, page 1. Different rows per socket would
    // expose swapped byte lanes in the address block.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p_->ReadPage(s, rows[s] / 4, rows[s] % 4), data) << s;
    // Buffer and rows are still loaded from the program run, so the compare needs just a new
    // strobe.
    Start(0x200, 0);
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0u);
    EXPECT_EQ(p_->Read32(ad::kSmBitErr), 0u);
    EXPECT_EQ(p_->TotalViolations(), 0u);
    EXPECT_EQ(p_->MachineOps(), 2u);
}

TEST_F(Machine, BufferOneSitsWhereTheRevisionPutsIt) {
    // One revision on either side of the 4 at which BufferAddr changes; each gets a fresh
    // programmer, so the page found in row 2 comes from this pass.
    for (uint8_t rev : {uint8_t(3), uint8_t(6)}) {
        Build(FpgaConfig::Accelerated(0xF110, rev));
        const auto data = Pattern(2112, rev);
        const uint32_t rows[4] = {2, 2, 2, 2};
        Load(1, data);
        Rows(1, rows);
        Load(0, std::vector<uint8_t>(2112, 0x00));  // buffer 0 and its rows must not be used
        Start(0x100, 1);
        WaitDone();
        EXPECT_EQ(p_->ReadPage(0, 0, 2), data) << int(rev);
    }
}

TEST_F(Machine, CompareCountsBitErrorsPerSocketAndSaturates) {
    // The low four bits of the compare result flag the failing sockets, the next four those with
    // more errors than can be counted. The error register has four bits per socket: 3 errors on
    // socket 1 read 0x30, 15 read 0xF0, and 20 stay at 0xF0 while bit 5 joins bit 1 to make 0x22.
    struct Case {
        int flippedBits;
        uint32_t compQ;
        uint32_t bitErr;
    } cases[] = {{0, 0x00, 0x00}, {3, 0x02, 0x30}, {15, 0x02, 0xF0}, {20, 0x22, 0xF0}};
    const auto data = Pattern(2112, 2);
    const uint32_t rows[4] = {8, 8, 8, 8};
    for (const Case& c : cases) {
        for (int s = 0; s < 4; ++s) {
            auto page = data;
            // Flips go bit by bit from byte 100 on, so 20 of them cover bytes 100 and 101 and half
            // of 102.
            if (s == 1)
                for (int b = 0; b < c.flippedBits; ++b) page[size_t(100 + b / 8)] ^= uint8_t(1u << (b % 8));
            // Block 2, page 0 is the row 8 compared below. Writing the four pages anew in each
            // case keeps flips from piling up.
            p_->WritePage(s, 2, 0, page.data());
        }
        Load(0, data);
        Rows(0, rows);
        Start(0x200, 0);
        WaitDone();
        EXPECT_EQ(p_->Read32(ad::kSmCompQ), c.compQ) << c.flippedBits;
        EXPECT_EQ(p_->Read32(ad::kSmBitErr), c.bitErr) << c.flippedBits;
    }
}

// Bits the compare-mask register ignores are not compared (an x8 device
// leaves the upper byte, the module's mask 0xFF00).
TEST_F(Machine, CompareHonoursTheCompareMask) {
    const auto data = Pattern(2112, 3);
    auto page = data;
    // Four wrong bits, exactly those the mask 0xFF0F leaves out. With 0xFF00 they count again on
    // the four sockets, and 4 errors are few enough to leave the upper half of the result at 0.
    page[7] ^= 0x0F;
    for (int s = 0; s < 4; ++s) p_->WritePage(s, 0, 1, page.data());
    const uint32_t rows[4] = {1, 1, 1, 1};
    Load(0, data);
    Rows(0, rows);
    p_->Write16(ad::kCmpMask, 0xFF0F);
    Start(0x200, 0);
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0u);
    p_->Write16(ad::kCmpMask, 0xFF00);
    Start(0x200, 0);
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0x0Fu);
}

// Program status: a socket whose program reports FAIL or whose device never
// becomes ready keeps its time-out bit, so the result poll runs out and names
// it.  A page that reads back wrong under interleaved verify is no time-out:
// it is left in the compare result (next test).
TEST(MachineFaults, FailingSocketsKeepTheirTimeOutBitsUntilReset) {
    // The fault function edits the configuration before the programmer is built. The expected
    // time-outs are bits 4 to 7 of the control register shifted down, so 0x4 is socket 2.
    struct Case {
        const char* name;
        void (*fault)(ProgrammerConfig&);
        bool interleaved;
        uint32_t timeouts;
    } cases[] = {
        {"program FAIL", [](ProgrammerConfig& c) { c.sockets[2].faults.programFails.push_back({1, 0}); }, false,
         0x4},
        {"bit flip, plain program", [](ProgrammerConfig& c) { c.sockets[1].faults.bitFlips.push_back({1, 0, 9, 1}); },
         false, 0x0},
        {"bit flip, interleaved verify",
         [](ProgrammerConfig& c) { c.sockets[1].faults.bitFlips.push_back({1, 0, 9, 1}); }, true, 0x0},
        {"write protected", [](ProgrammerConfig& c) { c.sockets[3].faults.writeProtected = true; }, true, 0x8},
    };
    for (const Case& c : cases) {
        ProgrammerConfig cfg = TinyConfig(FpgaConfig::Accelerated());
        c.fault(cfg);
        Programmer p(cfg);
        RegDriver d(p);
        d.PowerUp();
        d.Reset();
        p.Write32(ad::kSmMode, 5 | 0x10 | 0x300 | (c.interleaved ? 0x20 : 0));
        p.Write32(ad::kSmDataMask, 0xFF);
        p.Write32(ad::kSmPinFlags, RegDriver::kCle | RegDriver::kAle);
        p.Write16(ad::kCmpMask, 0xFF00);
        // The third word holds the lowest row byte of each socket: row 4, which is block 1, page
        // 0, where the program failure and the bit flips are planted.
        for (int k = 0; k < 5; ++k) p.Write32(ad::kPageRamAddrBlocks + 4 * uint32_t(k), k == 2 ? 0x04040404u : 0);
        p.Write32(ad::kSmStartAddr, 2112);
        p.Write32(ad::kSmCtrl, 0x100);
        int polls = 0;
        while ((p.Read32(ad::kSmCtrl) & 0xFF) && polls < 1000000) ++polls;
        const uint32_t ctrl = p.Read32(ad::kSmCtrl);
        EXPECT_EQ((ctrl >> 4) & 0xF, c.timeouts) << c.name;
        EXPECT_EQ(ctrl & 1, 0u) << c.name;  // the machine itself is done
        if (c.timeouts) {
            EXPECT_EQ(polls, 1000000) << c.name;
            // The reset bit is raised and then released; that clears the time-out bits, which
            // polling alone never does.
            p.Write32(ad::kSmCtrl, 0x10000);
            p.Write32(ad::kSmCtrl, 0);
            EXPECT_EQ(p.Read32(ad::kSmCtrl), 0u) << c.name;
            EXPECT_EQ(p.Read32(ad::kSmCompQ), 0u) << c.name;
        }
    }
}

// Interleaved verify: the read-back's mismatches and bit errors are left in
// the result registers of a program that ends well, until the next start.
TEST(MachineFaults, InterleavedVerifyLeavesMismatchesInTheCompareResult) {
    ProgrammerConfig cfg = TinyConfig(FpgaConfig::Accelerated());
    cfg.sockets[1].faults.bitFlips.push_back({1, 0, 9, 0x01});
    cfg.sockets[3].faults.bitFlips.push_back({1, 0, 20, 0x07});
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    // The added 0x20 turns on the interleaved verify, so a program strobe alone yields a compare
    // result.
    p.Write32(ad::kSmMode, 5 | 0x10 | 0x300 | 0x20);
    p.Write32(ad::kSmDataMask, 0xFF);
    p.Write32(ad::kSmPinFlags, RegDriver::kCle | RegDriver::kAle);
    p.Write16(ad::kCmpMask, 0xFF00);
    for (int k = 0; k < 5; ++k) p.Write32(ad::kPageRamAddrBlocks + 4 * uint32_t(k), k == 2 ? 0x04040404u : 0);
    p.Write32(ad::kSmStartAddr, 2112);
    p.Write32(ad::kSmCtrl, 0x100);
    EXPECT_EQ(p.Read32(ad::kSmCompQ), 0u) << "no result while the machine runs";
    int polls = 0;
    while ((p.Read32(ad::kSmCtrl) & 0xFF) && polls < 1000000) ++polls;
    EXPECT_LT(polls, 1000000) << "a mismatch is no time-out";
    EXPECT_EQ(p.Read32(ad::kSmCtrl), 0u);
    // Bits 1 and 3 for the two faulty sockets. The upper half stays clear, as 1 and 3 wrong bits
    // can both be counted.
    EXPECT_EQ(p.Read32(ad::kSmCompQ), 0x0Au);
    EXPECT_EQ(p.Read32(ad::kSmBitErr), (1u << 4) | (3u << 12));
    EXPECT_EQ(p.Read32(ad::kSmCompQ), 0x0Au) << "reading does not clear it";
}

TEST(MachineFaults, NeverReadySocketTimesOutOfACompare) {
    ProgrammerConfig cfg = TinyConfig(FpgaConfig::Accelerated());
    cfg.sockets[3].faults.neverReadyDies = {0};
    Programmer p(cfg);
    RegDriver d(p);
    d.PowerUp();
    d.Reset();
    p.Write32(ad::kSmMode, 5 | 0x10 | 0x300);
    p.Write32(ad::kSmDataMask, 0xFF);
    p.Write32(ad::kSmPinFlags, RegDriver::kCle | RegDriver::kAle);
    // Erased NAND reads as 0xFF, so the three healthy sockets match this buffer and socket 3 alone
    // can fail.
    for (uint32_t i = 0; i < 2112; i += 4) p.Write32(ad::kPageRam + i, 0xFFFFFFFF);
    p.Write32(ad::kSmStartAddr, 2112);
    p.Write32(ad::kSmCtrl, 0x200);
    int polls = 0;
    while ((p.Read32(ad::kSmCtrl) & 0xFF) && polls < 100000) ++polls;
    EXPECT_EQ(polls, 100000);
    // Bit 7 is socket 3's time-out; bit 0 is clear, so the machine has stopped although the poll
    // ran out.
    EXPECT_EQ(p.Read32(ad::kSmCtrl), 0x80u);
    EXPECT_EQ(p.Read32(ad::kSmCompQ), 0x88u);  // failed, and not a countable failure
}

TEST_F(Machine, ResultsAppearWhenDoneAndLastUntilNextStartResetOrPinsOff) {
    const auto data = Pattern(2112, 4);
    const uint32_t rows[4] = {3, 3, 3, 3};
    Load(0, data);
    Rows(0, rows);
    Start(0x200, 0);  // erased pages: every socket differs, in far more than 15 bits
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0u);  // not yet
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0xFFu);
    EXPECT_EQ(p_->Read32(ad::kSmBitErr), 0xFFFFu);
    // A full simulated second passes to show that results do not expire with time.
    p_->AdvanceNs(1000000000);
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0xFFu);
    // Switching the machine's pins off ends them too.
    p_->Write32(ad::kSmDataMask, 0);
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0u);
    EXPECT_EQ(p_->Read32(ad::kSmBitErr), 0u);
    p_->Write32(ad::kSmDataMask, 0xFF);
    Start(0x200, 0);
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0xFFu);
    // The module's clear: reset, wait for the CPM timer to move, release.
    p_->Write32(ad::kSmCtrl, p_->Read32(ad::kSmCtrl) | 0x10000);
    const uint16_t t0 = p_->Read16(ad::kCpmTimer1);
    // Reading the timer advances simulated time, which is what lets this loop end.
    while (p_->Read16(ad::kCpmTimer1) == t0) {
    }
    p_->Write32(ad::kSmCtrl, 0);
    p_->Write32(ad::kSmStartAddr, 0);
    EXPECT_EQ(p_->Read32(ad::kSmCtrl), 0u);
    EXPECT_EQ(p_->Read32(ad::kSmCompQ), 0u);
    EXPECT_EQ(p_->Read32(ad::kSmBitErr), 0u);
}

TEST_F(Machine, MisuseIsLoggedAndProcessorCyclesClashWithARunningMachine) {
    const uint32_t rows[4] = {6, 6, 6, 6};
    Load(0, Pattern(2112, 5));
    Rows(0, rows);
    Start(0x100, 0);
    Start(0x200, 0);  // still busy
    EXPECT_TRUE(HasViolation(p_->Violations(-1), ViolationKind::kMachineMisuse));
    p_->Read16(ad::kGangData);
    EXPECT_TRUE(HasViolation(p_->Violations(-1), ViolationKind::kCycleWhileMachineBusy));
    WaitDone();
    // Without this the misuse logged above would satisfy the check at the end.
    p_->ClearViolations();
    // With the switch registers reset the machine's pins reach no socket.
    p_->Write32(ad::kSmDataMask, 0);
    const uint32_t other[4] = {7, 7, 7, 7};
    Rows(0, other);
    Start(0x100, 0);
    WaitDone();
    EXPECT_TRUE(HasViolation(p_->Violations(-1), ViolationKind::kMachineMisuse));
    // Row 7 is block 1, page 3. Buffer 0 still holds the pattern, so a program that got through
    // would have left the page non-erased.
    EXPECT_TRUE(p_->PageErased(0, 1, 3));
}

TEST(MachineStandard, AStandardFpgaHasNoMachine) {
    Programmer p(TinyConfig(FpgaConfig::Standard()));
    p.Write32(ad::kSmCtrl, 0x100);
    EXPECT_EQ(p.Read32(ad::kSmCtrl), 0u);
    EXPECT_EQ(p.MachineOps(), 0u);
}

TEST_F(Machine, HyperRushMachineReadsAtItsPageRamOffsetAndWraps) {
    Build(FpgaConfig::HyperRush(2));
    const auto data = Pattern(2112, 6);
    // The last 1000 bytes of the RAM take the start of the page; the other 1112 go to offset 0
    // onwards.
    const uint32_t start = 0x4800 - 1000;  // the page wraps round the end
    for (uint32_t i = 0; i < 2112; ++i) p_->Write8(ad::kPageRamAlias + (start + i) % 0x4800, data[i]);
    const uint32_t rows[4] = {10, 10, 10, 10};
    Rows(0, rows);
    p_->Write32(ad::kSmBramOfs, start);
    p_->Write32(ad::kSmStartAddr, 2112);
    p_->Write32(ad::kSmCtrl, 0x100);
    WaitDone();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p_->ReadPage(s, 2, 2), data) << s;
}

}  // namespace
}  // namespace simtest
