// The NAND die on its own: reset and identity, status, read, program,
// erase, the protocol checks, small-page and x16 dies, the OTP area and the
// faults a die can show.
#include "SimHwFixture.h"

namespace simtest {
namespace {

// Rows count pages through the whole die. With four pages per block, row 5 is block 1, page 1, and
// row 64 is the first one past the sixteen blocks. Each test gets a new die that has not been
// reset yet.
class Die : public ::testing::Test {
protected:
    DieHarness h;
};

// --- power-on, reset, identity, status --------------------------------------

TEST_F(Die, FirstCommandAfterPowerOnMustBeReset) {
    h.Wait();
    h.Cmd(0x90);
    h.Addr(0x00);
    EXPECT_TRUE(HasViolation(h.log.Kept(), ViolationKind::kCommandBeforeReset));
    // Emptied so that the count at the end covers just the correct sequence, reset first and then
    // the identity read.
    h.log.Clear();
    h.Reset();
    h.Cmd(0x90);
    h.Addr(0x00);
    EXPECT_EQ(h.Out(), 0xAD);
    EXPECT_EQ(h.Out(), 0xAA);
    EXPECT_EQ(h.log.Count(), 0u);
}

TEST_F(Die, FirstResetTakesLongerThanLaterOnes) {
    h.Wait();
    const uint64_t t0 = h.t;
    h.Cmd(0xFF);
    // Compared straight after the command, since further cycles move h.t and would shorten the
    // difference.
    EXPECT_EQ(h.die->ReadyAt() - h.t, h.timing.tRstFirst);
    EXPECT_EQ(h.Status() & 0x40, 0);  // busy
    h.Wait();
    EXPECT_EQ(h.Status() & 0x40, 0x40);
    h.Cmd(0xFF);
    EXPECT_EQ(h.die->ReadyAt() - h.t, h.timing.tRst);
    EXPECT_GT(h.t, t0);
}

TEST_F(Die, IdentityBytesInOrderThenZeros) {
    h.Reset();
    h.Cmd(0x90);
    h.Addr(0x00);
    std::vector<uint16_t> id;
    for (int i = 0; i < 6; ++i) id.push_back(h.Out());
    EXPECT_EQ(id, (std::vector<uint16_t>{0xAD, 0xAA, 0x90, 0x15, 0x44, 0x00}));
}

TEST(DieFaults, WrongIdentityAlwaysOrOnlyAtTheNthRead) {
    struct Case {
        uint32_t onlyRead;
        std::vector<uint16_t> deviceBytes;  // device byte of reads 1, 2, 3
    } cases[] = {{0, {0x11, 0x11, 0x11}}, {2, {0xAA, 0x11, 0xAA}}};
    for (const Case& c : cases) {
        SocketFaults f;
        // The fault names the identity byte (1, the device byte), the value shown in its place and
        // the read it applies to. Zero for the read means every one, while 2 spoils the second
        // 0x90 sequence and leaves the first and third correct.
        f.idFaults.push_back({1, 0x11, c.onlyRead});
        DieHarness h(Tiny(), f);
        h.Reset();
        std::vector<uint16_t> got;
        for (int r = 0; r < 3; ++r) {
            h.Cmd(0x90);
            h.Addr(0x00);
            EXPECT_EQ(h.Out(), 0xAD);
            got.push_back(h.Out());
        }
        EXPECT_EQ(got, c.deviceBytes) << "onlyRead " << c.onlyRead;
    }
}

TEST_F(Die, StatusShowsReadyProtectionAndFailOfTheLastOperation) {
    h.Reset();
    // The status bits used in these tests are 0x80 for not write-protected, 0x40 for ready and
    // 0x01 for failed. Bit 0x20 is set in the idle value too, which gives 0xE0; pulling WP# low
    // takes away 0x80 and leaves 0x60.
    EXPECT_EQ(h.Status(), 0xE0);
    h.die->SetWriteProtect(true);
    EXPECT_EQ(h.Status(), 0x60);
    h.Program(0, Pattern(16, 1));  // refused: WP# low
    // The refused program adds the fail bit to 0x60. That bit describes the last operation, so the
    // accepted program below clears it again.
    EXPECT_EQ(h.Status(), 0x61);
    EXPECT_TRUE(h.die->PageErased(0, 0));
    h.die->SetWriteProtect(false);
    h.Program(0, Pattern(16, 1));
    EXPECT_EQ(h.Status(), 0xE0);
    EXPECT_FALSE(h.die->PageErased(0, 0));
}

// --- read, program, erase -------------------------------------------------------

TEST_F(Die, ProgramOnlyClearsBitsAndEraseSetsTheBlockToFF) {
    h.Reset();
    h.Program(5, std::vector<uint8_t>(2112, 0x0F));
    // Programming can turn a 1 into a 0 but not back, so the second pass is ANDed with the first:
    // 0x0F & 0x3C = 0x0C.
    h.Program(5, std::vector<uint8_t>(2112, 0x3C));
    EXPECT_EQ(h.Stored(1, 1), std::vector<uint8_t>(2112, 0x0C));
    // A partial page leaves the rest of the page register at 0xFF.
    h.Program(6, {0x12, 0x34}, 100);
    auto p6 = h.Stored(1, 2);
    EXPECT_EQ(p6[100], 0x12);
    EXPECT_EQ(p6[101], 0x34);
    EXPECT_EQ(p6[99], 0xFF);
    EXPECT_EQ(p6[102], 0xFF);
    h.Erase(1);
    for (uint32_t p = 0; p < 4; ++p) EXPECT_TRUE(h.die->PageErased(1, p));
    EXPECT_EQ(h.Status(), 0xE0);
    EXPECT_EQ(h.log.Count(), 0u);
}

TEST_F(Die, ReadDeliversFromTheColumnAfterTR) {
    h.Reset();
    const auto data = Pattern(2112, 3);
    h.Program(9, data);
    h.Cmd(0x00);
    h.PageAddr(9, 2048);
    h.Cmd(0x30);
    EXPECT_EQ(h.die->ReadyAt() - h.t, h.timing.tR);
    h.Out();  // too early
    EXPECT_TRUE(HasViolation(h.log.Kept(), ViolationKind::kDataWhileBusy));
    h.Wait();
    // The early cycle was logged but did not move the column, so the first valid byte is still the
    // one at 2048.
    EXPECT_EQ(h.Out(), data[2048]);
    EXPECT_EQ(h.Out(), data[2049]);
}

// The module polls the status after the read command and then issues 0x00
// again: output continues from the column it had reached.
TEST_F(Die, StatusThenReadCommandResumesDataOutput) {
    h.Reset();
    const auto data = Pattern(2112, 4);
    h.Program(2, data);
    h.Cmd(0x00);
    h.PageAddr(2, 0);
    h.Cmd(0x30);
    EXPECT_EQ(h.Status() & 0x40, 0);
    h.Wait();
    EXPECT_EQ(h.Status() & 0x40, 0x40);
    h.Cmd(0x00);
    EXPECT_EQ(h.Out(), data[0]);
    EXPECT_EQ(h.Out(), data[1]);
    // Reading the status takes nothing from the page register. Two bytes were read before it, so
    // output goes on with data[2].
    EXPECT_EQ(h.Status(), 0xE0);
    h.Cmd(0x00);
    EXPECT_EQ(h.Out(), data[2]);
    // 0x00, 0x30 without an address keeps the page register as well.
    h.Cmd(0x00);
    h.Cmd(0x30);
    EXPECT_EQ(h.Out(), data[3]);
    EXPECT_EQ(h.log.Count(), 0u);
}

TEST_F(Die, ReadingOnPastThePageEndDeliversFFWithoutComplaint) {
    h.Reset();
    h.Program(1, std::vector<uint8_t>(2112, 0x00));
    // One byte more than the page holds. The page is all zeros, so the 0xFF at index 2112 cannot
    // come from its contents.
    const auto all = h.Read(1, 2113);
    EXPECT_EQ(all[2111], 0x00);
    EXPECT_EQ(all[2112], 0xFF);
    EXPECT_EQ(h.log.Count(), 0u);
}

TEST_F(Die, RandomDataOutMovesTheColumn) {
    h.Reset();
    const auto data = Pattern(2112, 5);
    h.Program(0, data);
    // Leaves the die in data output with the page still in its register, which the column change
    // below relies on: no second 0x30 is sent.
    h.Read(0, 1);
    h.Cmd(0x05);
    // The column goes out low byte first: 0x00 + 0x08 * 256 = 2048.
    h.Addr(0x00);
    h.Addr(0x08);  // column 2048
    h.Cmd(0xE0);
    EXPECT_EQ(h.Out(), data[2048]);
    EXPECT_EQ(h.log.Count(), 0u);
}

// --- protocol checks ------------------------------------------------------------------

TEST(DieProtocol, ViolationsAreLoggedAndTheCycleIgnored) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each works on
        // the harness it is handed.
        void (*run)(DieHarness&);
        ViolationKind kind;
    } cases[] = {
        {"program confirm without set-up", [](DieHarness& h) { h.Cmd(0x10); }, ViolationKind::kConfirmWithoutSetup},
        {"erase confirm without set-up", [](DieHarness& h) { h.Cmd(0xD0); }, ViolationKind::kConfirmWithoutSetup},
        {"read confirm without set-up", [](DieHarness& h) { h.Cmd(0x30); }, ViolationKind::kConfirmWithoutSetup},
        {"address without command", [](DieHarness& h) { h.Addr(0); }, ViolationKind::kAddressOutOfSequence},
        {"sixth address cycle",
         [](DieHarness& h) {
             h.Cmd(0x00);
             for (int i = 0; i < 6; ++i) h.Addr(0);
         },
         ViolationKind::kTooManyAddressCycles},
        {"confirm after four address cycles",
         [](DieHarness& h) {
             h.Cmd(0x00);
             // A full address has five cycles, two for the column and three for the row, so the
             // confirm arrives one cycle early.
             for (int i = 0; i < 4; ++i) h.Addr(0);
             h.Cmd(0x30);
         },
         ViolationKind::kTooFewAddressCycles},
        {"row beyond the device", [](DieHarness& h) { h.Read(16 * 4, 1); }, ViolationKind::kRowBeyondDevice},
        {"data write outside a program", [](DieHarness& h) { h.In(0x55); }, ViolationKind::kDataOutOfSequence},
        {"data read with no output", [](DieHarness& h) { h.Out(); }, ViolationKind::kDataOutOfSequence},
        {"data beyond the page register",
         [](DieHarness& h) {
             h.Cmd(0x80);
             // The register ends at column 2111, so the first two bytes still fit and the third
             // one is too many.
             h.PageAddr(0, 2110);
             for (int i = 0; i < 3; ++i) h.In(0);
         },
         ViolationKind::kColumnBeyondPage},
        {"command while busy",
         [](DieHarness& h) {
             h.Cmd(0x60);
             // An erase takes the three row cycles without a column. The confirm then makes the
             // die busy, and the 0x90 after it is the faulty command.
             h.Addr(0), h.Addr(0), h.Addr(0);
             h.Cmd(0xD0);
             h.Cmd(0x90);
         },
         ViolationKind::kCommandWhileBusy},
        {"program set-up abandoned",
         [](DieHarness& h) {
             h.Cmd(0x80);
             h.PageAddr(0);
             h.Cmd(0x70);
         },
         ViolationKind::kProgramAborted},
        {"unknown command", [](DieHarness& h) { h.Cmd(0x42); }, ViolationKind::kUnknownCommand},
    };
    for (const Case& c : cases) {
        // Every case starts on its own reset die, so a half-finished sequence or a log entry from
        // one case cannot satisfy the next.
        DieHarness h;
        h.Reset();
        c.run(h);
        EXPECT_TRUE(HasViolation(h.log.Kept(), c.kind)) << c.name;
        // Covers the four pages of block 0, the block that the program and erase sequences above
        // address.
        for (uint32_t r = 0; r < 4; ++r) EXPECT_TRUE(h.die->PageErased(0, r)) << c.name;
    }
}

// The one data cycle of 0x00FF that the programmer sends before it switches
// sockets reaches devices in data output or idle: it changes nothing there.
// In data input it is page data; before the first reset, or any other value
// outside data input, it is a fault.
TEST(DieProtocol, SocketSwitchWordOutsideDataInputChangesNothing) {
    DieHarness h;
    h.Reset();
    h.In(0x00FF);  // idle
    const auto data = Pattern(2112, 3);
    h.Program(0, data);
    std::vector<uint8_t> got = h.Read(0, 4);
    h.In(0x00FF);  // in data output: the column stays
    for (int i = 0; i < 4; ++i) got.push_back(uint8_t(h.Out()));
    // Compares eight bytes, four from each side of the extra cycle. A column moved by that cycle
    // would shift the second half.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_EQ(h.log.Count(), 0u);

    h.Cmd(0x80);
    h.PageAddr(1);
    h.In(0x12);
    h.In(0x00FF);  // takes its column
    h.In(0x34);
    h.Cmd(0x10);
    h.Wait();
    const std::vector<uint8_t> page1 = h.Stored(0, 1);
    // The switch word counts as data here: 0x12 goes to column 0, 0xFF to column 1 and 0x34 to
    // column 2.
    EXPECT_EQ(std::vector<uint8_t>(page1.begin(), page1.begin() + 3), (std::vector<uint8_t>{0x12, 0xFF, 0x34}));
    EXPECT_EQ(h.log.Count(), 0u);

    h.In(0x00FE);
    EXPECT_TRUE(HasViolation(h.log.Kept(), ViolationKind::kDataOutOfSequence));

    // The die above has already been reset, so this check needs another one that has not seen
    // 0xFF.
    DieHarness fresh;
    fresh.Wait();
    fresh.In(0x00FF);
    EXPECT_TRUE(HasViolation(fresh.log.Kept(), ViolationKind::kDataOutOfSequence)) << "before the first reset";
}

TEST_F(Die, StatusAndResetAreAcceptedWhileBusy) {
    h.Reset();
    h.Cmd(0x60);
    for (int i = 0; i < 3; ++i) h.Addr(0);
    h.Cmd(0xD0);
    EXPECT_EQ(h.Status() & 0x40, 0);
    h.Cmd(0xFF);  // a reset aborts the erase
    h.Wait();
    // The aborted erase leaves no fail bit behind, and neither the status reads nor the reset
    // during busy time were logged.
    EXPECT_EQ(h.Status(), 0xE0);
    EXPECT_EQ(h.log.Count(), 0u);
}

// --- small pages, x16, multi-die ---------------------------------------------------

TEST(DieSmallPage, PointerCommandsChooseTheAreaWithThreeOrFourAddressCycles) {
    for (int cycles : {3, 4}) {
        DieHarness h(DieGeometry::SmallPage512(cycles));
        h.Reset();
        const auto data = Pattern(528, uint32_t(cycles));
        h.Program(33, data);  // 0x80 starts at area A
        // The single column cycle reaches just 256 bytes, so the command picks the area: 0x00
        // starts at byte 0, 0x01 at 256 and 0x50 at 512. Column 7 after 0x01 is therefore byte
        // 263. The command is sent twice, first to open the read and then, after the status poll,
        // to return to data output.
        auto readAt = [&](uint8_t cmd, uint8_t col) {
            h.Cmd(cmd);
            h.PageAddr(33, col);  // a one-command read starts with the last cycle
            EXPECT_EQ(h.Status() & 0x40, 0);
            h.Wait();
            h.Cmd(cmd);  // back to data output
            return uint8_t(h.Out());
        };
        EXPECT_EQ(readAt(0x00, 7), data[7]) << cycles;
        EXPECT_EQ(readAt(0x01, 7), data[256 + 7]) << cycles;
        EXPECT_EQ(readAt(0x50, 5), data[512 + 5]) << cycles;
        EXPECT_EQ(h.log.Count(), 0u) << cycles;
        // One cycle carries the column and the rest carry the row, so three cycles leave two for
        // the row and four leave three.
        EXPECT_EQ(h.g.RowCycles(), cycles - 1);
    }
}

TEST(DieSmallPage, ProgramAfterSpareReadStartsInTheSpareAreaUntilReset) {
    DieHarness h(DieGeometry::SmallPage512(4));
    h.Reset();
    // The spare read leaves the area pointer at 512, and 0x80 does not move it back. The program
    // below therefore writes its one byte to column 512 instead of 0, until a reset returns the
    // pointer to the start.
    h.Cmd(0x50);
    h.PageAddr(0, 0);
    h.Wait();
    h.Program(1, {0x00});
    EXPECT_EQ(h.Stored(0, 1)[512], 0x00);
    EXPECT_EQ(h.Stored(0, 1)[0], 0xFF);
    h.Reset();
    h.Program(2, {0x00});
    EXPECT_EQ(h.Stored(0, 2)[0], 0x00);
}

TEST(DieX16, WordsAreStoredHighByteFirstAndColumnsCountWords) {
    DieGeometry g = Tiny();
    g.busWidth = 16;
    DieHarness h(g);
    h.Reset();
    h.Cmd(0x90);
    h.Addr(0x00);
    // Identity bytes come on the low half of the 16-bit bus with the high half zero.
    EXPECT_EQ(h.Out(), 0x00AD);
    h.Cmd(0x80);
    h.PageAddr(3, 1024);  // word 1024: the first spare word
    h.In(0x1234);
    h.Cmd(0x10);
    h.Wait();
    const auto p = h.Stored(0, 3);
    // Word 1024 covers bytes 2048 and 2049, with the high byte of 0x1234 at the lower address.
    // Peeking at the array pins this order down, which a read over the bus alone could not show.
    EXPECT_EQ(p[2048], 0x12);
    EXPECT_EQ(p[2049], 0x34);
    h.Cmd(0x00);
    h.PageAddr(3, 1024);
    h.Cmd(0x30);
    h.Wait();
    EXPECT_EQ(h.Out(), 0x1234);
    EXPECT_EQ(h.Out(), 0xFFFF);
    EXPECT_EQ(h.log.Count(), 0u);
}

// Every page format the device definitions need: a whole page programmed
// and read back, the last spare byte included.
TEST(DieGeometries, WholePagesOfEveryFormatRoundTrip) {
    // Works on a copy of the geometry, so the x8 entries in the table stay as they are.
    auto x16 = [](DieGeometry g) {
        g.busWidth = 16;
        return g;
    };
    const DieGeometry cases[] = {
        Tiny(),
        DieGeometry::LargePage4k(128, 8),
        DieGeometry::LargePage4k(224, 8),
        x16(DieGeometry::LargePage4k(224, 8)),
        x16(Tiny()),
        DieGeometry::SmallPage512(3, 8),
        DieGeometry::SmallPage512(4, 8, 16),
    };
    for (const DieGeometry& g : cases) {
        DieHarness h(g);
        h.Reset();
        const auto data = Pattern(g.PageBytes(), g.PageBytes() + uint32_t(g.busWidth));
        // Block 1, page 1, rather than row 0, so that a row with wrongly placed address bits does
        // not pass by chance.
        const uint32_t row = g.pagesPerBlock + 1;
        h.Program(row, data);
        h.Cmd(0x00);
        h.PageAddr(row, 0);
        // Large pages need 0x30 to start the read. Small pages start with the last address cycle,
        // and a 0x30 would be a confirm they do not use.
        if (!g.SmallPage()) h.Cmd(0x30);
        h.Wait();
        if (g.SmallPage()) h.Cmd(0x00);
        std::vector<uint8_t> back;
        while (back.size() < data.size()) {
            const uint16_t v = h.Out();
            // The high byte goes first, to match the order in which words are stored; swapped
            // bytes would fail the comparison with data.
            if (g.busWidth == 16) back.push_back(uint8_t(v >> 8));
            back.push_back(uint8_t(v));
        }
        EXPECT_EQ(back, data) << g.mainBytes << "+" << g.spareBytes << " x" << g.busWidth;
        EXPECT_EQ(h.log.Count(), 0u) << g.mainBytes << "+" << g.spareBytes << " x" << g.busWidth;
    }
}

TEST(DieMultiDie, AbsoluteRowsBelongToTheirDie) {
    DieGeometry g = Tiny();
    g.dies = 2;
    g.absoluteDieRows = true;
    DieHarness second(g, {}, 1);
    second.Reset();
    // Rows run on across both dies, so die 1 answers from row 64. Row 65 is its own block 0, page
    // 1, while row 1 below belongs to die 0 and is refused.
    second.Program(16 * 4 + 1, {0x00});  // device block 16 = its block 0
    EXPECT_EQ(second.Stored(0, 1)[0], 0x00);
    second.Read(1, 1);  // device block 0 is the first die's
    EXPECT_TRUE(HasViolation(second.log.Kept(), ViolationKind::kRowBeyondDevice));
}

// --- OTP area -------------------------------------------------------------------------

TEST(DieOtp, EntrySequenceReachesTheOtpPagesAndResetLeavesThem) {
    DieGeometry g = Tiny();
    g.otpPages = 2;
    g.otpEntry = {0x29, 0x17, 0x04, 0x19};
    DieHarness h(g);
    h.Reset();
    // The entry sequence is made of commands alone, without addresses. Afterwards the row in a
    // program or read selects an OTP page instead of an array page.
    for (uint8_t c : g.otpEntry) h.Cmd(c);
    EXPECT_TRUE(h.die->InOtpMode());
    h.Program(1, {0xA5, 0x5A});
    EXPECT_EQ(h.Read(1, 2), (std::vector<uint8_t>{0xA5, 0x5A}));
    EXPECT_TRUE(h.die->PageErased(0, 1));  // the array is untouched
    h.Reset();
    EXPECT_FALSE(h.die->InOtpMode());
    // The same row reads the array again after the reset, where nothing was programmed. The peek
    // below goes past the bus and shows that the OTP data is still there.
    EXPECT_EQ(h.Read(1, 1)[0], 0xFF);
    std::vector<uint8_t> otp(2112);
    h.die->PeekOtpPage(1, otp.data());
    EXPECT_EQ(otp[0], 0xA5);
    EXPECT_EQ(h.log.Count(), 0u);
}

TEST(DieOtp, WithoutConfirmCommandsDataFollowTheAddressAndProgramEndsWithTheData) {
    DieGeometry g = Tiny();
    g.otpPages = 1;
    g.otpEntry = {0x29, 0x17};
    // Zero stands for no confirm command, so 0x10 and 0x30 are left out below.
    g.otpReadConfirm = 0;
    g.otpProgConfirm = 0;
    DieHarness h(g);
    h.Reset();
    h.Cmd(0x29);
    h.Cmd(0x17);
    h.Cmd(0x80);
    h.PageAddr(0);
    h.In(0x3C);
    // With no confirm to start it, the program begins when CE# rises. The clock moves 50 ns on in
    // the same expression, so the edge comes after the last data cycle.
    h.die->CeHigh(h.t += 50);  // end of the data input
    h.Wait();
    h.Cmd(0x00);
    h.PageAddr(0);
    h.Wait();
    EXPECT_EQ(h.Out(), 0x3C);
    EXPECT_EQ(h.log.Count(), 0u);
}

// --- faults ---------------------------------------------------------------------------

TEST(DieFaults, ProgramAndEraseFailuresReportFailAndLeaveTheArray) {
    SocketFaults f;
    // Names block 2, page 1, which is row 2 * 4 + 1 = 9. Its neighbour, row 10, still programs
    // normally and clears the fail bit.
    f.programFails.push_back({2, 1});
    f.eraseFails.push_back(3);
    DieHarness h(Tiny(), f);
    h.Reset();
    h.Program(2 * 4 + 1, {0x00});
    EXPECT_EQ(h.Status(), 0xE1);
    EXPECT_TRUE(h.die->PageErased(2, 1));
    h.Program(2 * 4 + 2, {0x00});
    EXPECT_EQ(h.Status(), 0xE0);
    // Puts data in the block first; on an empty block, a failed erase would look the same as a
    // successful one.
    h.Program(3 * 4, {0x00});
    h.Erase(3);
    EXPECT_EQ(h.Status(), 0xE1);
    EXPECT_FALSE(h.die->PageErased(3, 0));
    EXPECT_EQ(h.die->Counters().programFails, 1u);
    EXPECT_EQ(h.die->Counters().eraseFails, 1u);
}

TEST(DieFaults, NeverReadyDieStaysBusyThroughResets) {
    SocketFaults f;
    f.neverReadyDies = {0};
    DieHarness h(Tiny(), f);
    h.Cmd(0xFF);
    // One simulated second, far beyond the busy time of a normal reset.
    h.t += 1000000000;
    EXPECT_EQ(h.Status() & 0x40, 0);
}

TEST(DieFaults, BitFlipsShowInEveryReadButNotInTheArray) {
    SocketFaults f;
    // Block 1, page 2, byte 100, with 0x81 as the XOR mask: bits 7 and 0 come out inverted.
    f.bitFlips.push_back({1, 2, 100, 0x81});
    DieHarness h(Tiny(), f);
    h.Reset();
    const auto data = Pattern(2112, 9);
    h.Program(1 * 4 + 2, data);
    // Reads twice because the flip is applied to the output each time. If it were written back,
    // the second read would undo it.
    for (int r = 0; r < 2; ++r) {
        const auto back = h.Read(1 * 4 + 2, 2112);
        EXPECT_EQ(back[100], data[100] ^ 0x81);
        EXPECT_EQ(back[101], data[101]);
    }
    EXPECT_EQ(h.Stored(1, 2), data);
}

TEST(DieFaults, BadBlockMarkSurvivesErase) {
    DieHarness h;
    h.Reset();
    h.die->ApplyMark(4, 0x00);
    EXPECT_EQ(h.Stored(4, 0)[2048], 0x00);
    EXPECT_EQ(h.Stored(4, 1)[2048], 0xFF);  // mark pages: {0}
    // The erase sets the block to 0xFF except for the mark, which stays at 0x00, and the die
    // counts it as an erase of a bad block.
    h.Erase(4);
    EXPECT_EQ(h.Stored(4, 0)[2048], 0x00);
    EXPECT_EQ(h.die->Counters().badBlockErases, 1u);
    EXPECT_TRUE(h.die->MarkedBad(4));
}

}  // namespace
}  // namespace simtest
