// Program, verify, read and blank check on the processor-driven path, as
// the host sees them: what each device holds behind Skip Bad Blocks, the
// program and verify failures with their sockets and addresses, bit-error
// allowances, stop requests, the image's bad-block marks and free pages.
#include <cstring>

#include "E2eFixture.h"

namespace e2e {
namespace {

// The text ends inside the [settings] table. Further settings keys can be appended right behind
// it, top-level keys such as image_blocks have to come before it, and the next [host] or
// [[socket]] header closes it.
const char* const kSkip = "[settings]\n\"Bad block handling type\" = 1\n";

// Builds one [[socket]] table. The keys may hold several lines joined by a line break, as in a
// bad_blocks line followed by a program_fail line.
std::string Socket(int index, const std::string& keys) {
    return "[[socket]]\nindex = " + std::to_string(index) + "\n" + keys + "\n";
}

// Writes the counter pattern out block by block, page by page, each page over its full kPage
// bytes. The tests compare devices with this copy, so it must stay equal to what the job builds
// for image_pattern = "counter"; SkipLayout asserts that.
std::vector<uint8_t> CounterImage(uint32_t blocks) {
    std::vector<uint8_t> img(blocks * kBlock);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t p = 0; p < kPages; ++p)
            for (uint32_t i = 0; i < kPage; ++i) PageOf(img, b, p)[i] = CounterByte(b, p, i);
    return img;
}

// --- the image behind Skip Bad Blocks ------------------------------------------

using SkipLayout = JobTest;

// Four sockets with different bad blocks get the same image, so each places it differently. With
// 5, 9 and 10 bad, the good blocks run 0..4, 6, 7, 8, 11, 12, which puts logical block 9 at device
// block 12.
TEST_F(SkipLayout, LogicalBlockAtTheLthGoodBlockOfEachSocket) {
    // This table has to agree with the bad_blocks keys in the job text below: [[1, 3]] there is
    // the range 1, 2, 3 here, and socket index 2 has no table because its list is empty. Block
    // 1500 lies behind the ten image blocks and must not shift anything.
    const std::vector<std::vector<uint32_t>> bad = {{2}, {1, 2, 3}, {}, {5, 9, 10, 1500}};
    const std::vector<uint8_t> image = CounterImage(10);
    std::string diffs[4];
    std::vector<uint8_t> spot[4];
    sim::RunOptions opt;
    // The devices are looked at inside this callback and the findings are kept in locals for the
    // checks after the run. It captures them by reference, so they have to outlive RunText.
    opt.inspect = [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) diffs[s] = SkipLayoutDiff(p, s, bad[s], image);
        spot[3] = p.ReadPage(3, 12, 0);  // logical 9 on the socket with bad 5, 9, 10
        spot[1] = p.ReadPage(1, 4, 1);   // logical 1 on the socket with bad 1..3
    };
    // Ten blocks in windows of three leave a last window of a single block, so the layout is also
    // checked across window borders and in a short window.
    sim::JobResult r = RunText(
        "image_pattern = \"counter\"\nimage_blocks = 10\nwindow_blocks = 3\n"
        "operations = [\"powerup\", \"idcheck\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n" +
            std::string(kSkip) + Socket(0, "bad_blocks = [2]") + Socket(1, "bad_blocks = [[1, 3]]") +
            Socket(3, "bad_blocks = [5, 9, 10, 1500]"),
        opt);
    ASSERT_EQ(prepared_.image, image) << "the job's counter image is not the pattern written out here";
    EXPECT_TRUE(r.passed()) << Describe(r);
    EXPECT_TRUE(r.failures.empty()) << Describe(r);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(diffs[s], "") << "socket index " << s;
        // 640 page programs: each page of the ten logical blocks once, with no extra program spent
        // on a bad block.
        EXPECT_EQ(r.sockets[s].counters.programs, 10u * 64u) << "socket index " << s;
        EXPECT_EQ(r.sockets[s].violations, 0u);
    }
    // Plain numbers check the placement without CounterByte or SkipLayoutDiff, so a mistake shared
    // by the pattern and the layout helper still shows. The pattern value is block * 7 + page * 3
    // + byte.
    EXPECT_EQ(spot[3][0], 63);  // 9 * 7
    EXPECT_EQ(spot[1][2], 12);  // 1 * 7 + 1 * 3 + 2
}

// --- program failures ------------------------------------------------------------

const char* const kProgJob =
    "image_pattern = \"counter\"\nimage_blocks = 4\nwindow_blocks = 2\n"
    "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n";

using ProgramFailures = JobTest;

// The fault sits at device block 3, page 5. With block 1 bad, logical blocks 0, 1, 2 lie at device
// blocks 0, 2, 3, so the report must name 2 while the device is inspected at 3.
TEST_F(ProgramFailures, SocketLeavesAtTheFailingPageOthersFinish) {
    // Device block 3 of the socket with bad block 1 holds logical block 2.
    const std::vector<uint8_t> image = CounterImage(4);
    std::string diffs[3];
    bool page6Erased = false, nextErased = false;
    std::vector<uint8_t> before;
    sim::RunOptions opt;
    opt.inspect = [&](const sim::Programmer& p) {
        for (int s = 0; s < 3; ++s) diffs[s] = SkipLayoutDiff(p, s, {}, image);
        // Page 6 is the one right behind the failing page, and device block 4 is where logical
        // block 3 would have gone. Both must still be erased if the socket really left at page 5.
        page6Erased = p.PageErased(3, 3, 6);
        nextErased = p.PageErased(3, 4, 0);
        before = p.ReadPage(3, 2, 0);
    };
    sim::JobResult r = RunText(kProgJob + std::string(kSkip) + Socket(3, "bad_blocks = [1]\nprogram_fail = [[3, 5]]"), opt);
    // The program answers 0 although a socket failed, because three others finished. Callers have
    // to look at the failure reports to learn of a lost socket; 6 is the answer when none is left.
    EXPECT_EQ(Find(r, "program")->result, 0) << Describe(r);
    EXPECT_TRUE(Find(r, "verify")->ok) << "the socket that failed is out of the verify";
    EXPECT_TRUE(Find(r, "powerdown")->ok);
    // One report for the whole job: the verify must not add a second one for the socket that
    // already left.
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].op, Op::DEV_OP_PROGRAM);
    EXPECT_EQ(r.failures[0].mask, 0x08);
    EXPECT_EQ(r.failures[0].address >> 12, 2u) << "the logical block";
    // As a NAND status byte, 0xC0 is bit 7 (not write-protected) and bit 6 (ready). The fail bit,
    // bit 0, is clear in the value the host receives.
    EXPECT_EQ(r.failures[0].data, 0xC0);
    EXPECT_TRUE(r.sockets[3].failed);
    EXPECT_EQ(r.sockets[3].state, sim::kSocketOut);
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(r.sockets[s].passed) << "socket index " << s;
        EXPECT_EQ(diffs[s], "") << "socket index " << s;
    }
    EXPECT_TRUE(page6Erased) << "nothing after the failing page";
    EXPECT_TRUE(nextErased);
    // The size is asserted first because the next line indexes the page.
    ASSERT_EQ(before.size(), kPage);
    EXPECT_EQ(before[0], CounterByte(1, 0, 0)) << "logical block 1 before it is in place";
}

// The two faults fall in different windows: block 0 in the first window of two blocks, block 2 in
// the second. Losing socket index 0 must neither stop the job nor be reported again when index 1
// fails later.
TEST_F(ProgramFailures, TwoSocketsEachReportedOnce) {
    sim::JobResult r = RunText(kProgJob + std::string(kSkip) + Socket(0, "program_fail = [[0, 63]]") +
                               Socket(1, "program_fail = [[2, 10]]"));
    EXPECT_EQ(Find(r, "program")->result, 0) << Describe(r);
    ASSERT_EQ(r.failures.size(), 2u) << Describe(r);
    EXPECT_EQ(r.failures[0].mask, 0x01);
    EXPECT_EQ(r.failures[1].mask, 0x02);
    EXPECT_EQ(r.failures[1].address >> 12, 2u);
    for (auto& f : r.failures) EXPECT_EQ(f.op, Op::DEV_OP_PROGRAM);
    EXPECT_TRUE(r.sockets[2].passed);
    EXPECT_TRUE(r.sockets[3].passed);
}

TEST_F(ProgramFailures, NoSocketLeftAnswersSix) {
    std::string faults;
    for (int s = 0; s < 4; ++s) faults += Socket(s, "program_fail = [[1, 7]]");
    sim::JobResult r = RunText(kProgJob + std::string(kSkip) + faults);
    EXPECT_EQ(Find(r, "program")->result, 6) << Describe(r);
    // The window in which the last sockets fail still counts as done. Block 1 belongs to the first
    // window (blocks 0 and 1), so the count is 1 and the second window is never programmed.
    EXPECT_EQ(Find(r, "program")->windowsDone, 1u);
    EXPECT_FALSE(Find(r, "verify")->ran);
    // Sockets failing on the same page share one report with their bits combined: 1 + 2 + 4 + 8 =
    // 0x0F.
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].mask, 0x0F);
    EXPECT_EQ(r.failures[0].address >> 12, 1u);
    EXPECT_FALSE(r.passed());
}

// The address of a program failure is block << 12 | page of the page that
// failed, also when its status is collected as the next page starts or at
// the end of the pass.
struct AddressCase {
    const char* name;
    // The socket key, as [[block, page]]. These sockets have no bad blocks, so the device block
    // equals the logical block in the expected address.
    const char* fail;
    uint32_t address;
};
class ProgramFailureAddress : public JobTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ProgramFailureAddress, IsThatOfTheFailedPage) {
    sim::JobResult r = RunText(kProgJob + std::string(kSkip) + Socket(3, GetParam().fail));
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].address, GetParam().address);
}

// Windows hold two blocks. Page 63 of block 0 is followed by block 1 in the same window, while
// page 63 of block 1 ends the window. Their addresses are 0x003F and 0x103F; an address taken from
// the page that comes next would differ from both.
INSTANTIATE_TEST_SUITE_P(Pages, ProgramFailureAddress,
                         ::testing::Values(AddressCase{"MiddleOfABlock", "program_fail = [[1, 5]]", (1u << 12) | 5u},
                                           AddressCase{"LastPageOfABlock", "program_fail = [[0, 63]]", 63u},
                                           AddressCase{"LastPageOfAWindow", "program_fail = [[1, 63]]", (1u << 12) | 63u}),
                         [](const ::testing::TestParamInfo<AddressCase>& i) { return std::string(i.param.name); });

// --- verify and its bit-error allowance ---------------------------------------------

struct BitCase {
    const char* name;
    int allowed;                 // "Error bits allowed in one page"; -1 absent
    // The flips name device blocks. With block 1 bad, device block 3 is logical block 2, the last
    // of the three image blocks.
    std::string flips;           // bit_flips of socket index 1 (bad block 1)
    bool fails;
    std::vector<std::string> lines;
};

class VerifyBitErrors : public JobTest, public ::testing::WithParamInterface<BitCase> {};

// Each case programs and verifies three blocks, one per window, with flips on socket index 1
// alone. The log lines are checked before the split, so a passing case could list some too.
TEST_P(VerifyBitErrors, PerPageAllowance) {
    const BitCase& c = GetParam();
    std::string settings = kSkip;
    // The key must be added before the [[socket]] table is appended, or it would land in that
    // table instead of [settings].
    if (c.allowed >= 0) settings += "\"Error bits allowed in one page\" = " + std::to_string(c.allowed) + "\n";
    sim::JobResult r = RunText(
        "image_pattern = \"counter\"\nimage_blocks = 3\nwindow_blocks = 1\n"
        "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n" +
        settings + Socket(1, "bad_blocks = [1]\nbit_flips = " + c.flips));
    for (const auto& l : c.lines) EXPECT_TRUE(LogHas(r.eventLog, l)) << l;
    // Even in a failing case the verify answers 0, since the other three sockets go on.
    EXPECT_EQ(Find(r, "verify")->result, 0) << Describe(r);
    if (!c.fails) {
        EXPECT_TRUE(r.failures.empty()) << Describe(r);
        EXPECT_TRUE(r.passed()) << Describe(r);
        EXPECT_FALSE(LogContains(r.eventLog, "found ErrorBits"));
        return;
    }
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    const sim::FailReport& f = r.failures[0];
    EXPECT_EQ(f.op, Op::DEV_OP_VERIFY);
    EXPECT_EQ(f.mask, 0x02);
    // The address is block and page, 0x2004, with no byte offset added. The byte appears in the
    // event log instead.
    EXPECT_EQ(f.address, (2u << 12) | 4u) << "device block 3 holds logical block 2";
    EXPECT_EQ(f.data, 0xFF) << "the expected-data register holds the page's last byte";
    EXPECT_TRUE(Find(r, "powerdown")->ok);
    for (int s : {0, 2, 3}) EXPECT_TRUE(r.sockets[s].passed) << "socket index " << s;
    EXPECT_FALSE(r.sockets[1].passed);
}

// "Dut#" carries the socket index, whereas "Skt" carries the operator's number, which counts the
// other way: index 1 is Skt3, index 3 is Skt1. Both forms appear in the expected lines below.
const char* const kDut1 = "Dut#1 found ErrorBits#";

// The count is the number of set bits in the flips, added up over one page: 0x01 and 0x03 make 3,
// 0xFF and 0x3F make 14, and one more bit makes 15. A count equal to the allowance passes. "till
// byte#" names the byte at which the total shown was reached, byte 20 for the 1 + 2 bits. Pages 4
// and 5 with two bits each pass because the count starts again for the next page.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyBitErrors,
    ::testing::Values(
        BitCase{"NoAllowanceOneBit", -1, "[{ block = 3, page = 4, byte = 100, bits = 0x01 }]", true, {}},
        BitCase{"TwoBitsWithinTwo", 2, "[{ block = 3, page = 4, byte = 100, bits = 0x03 }]", false, {}},
        BitCase{"ThreeBitsBeyondTwo", 2, "[{ block = 3, page = 4, byte = 100, bits = 0x07 }]", true,
                {std::string(kDut1) + "3 till byte#100 (in one page), block=#2, page=#4\n",
                 "Verify blk 2 page 4 - fail Skt3 (3 bit-errors)"}},
        BitCase{"BitsOfAPageAddUp", 2,
                "[{ block = 3, page = 4, byte = 10, bits = 0x01 }, { block = 3, page = 4, byte = 20, bits = 0x03 }]",
                true, {std::string(kDut1) + "3 till byte#20 (in one page), block=#2, page=#4\n"}},
        BitCase{"EachPageHasItsOwnAllowance", 2,
                "[{ block = 3, page = 4, byte = 10, bits = 0x03 }, { block = 3, page = 5, byte = 10, bits = 0x03 }]",
                false, {}},
        BitCase{"FourteenWithinFourteen", 14,
                "[{ block = 3, page = 4, byte = 10, bits = 0xFF }, { block = 3, page = 4, byte = 11, bits = 0x3F }]",
                false, {}},
        BitCase{"FifteenBeyondFourteen", 14,
                "[{ block = 3, page = 4, byte = 10, bits = 0xFF }, { block = 3, page = 4, byte = 11, bits = 0x3F }, "
                "{ block = 3, page = 4, byte = 2047, bits = 0x01 }]",
                true,
                {std::string(kDut1) + "15 till byte#2047 (in one page), block=#2, page=#4\n",
                 "Verify blk 2 page 4 - fail Skt3 (15 bit-errors)"}},
        BitCase{"SpareAreaIsCompared", 2, "[{ block = 3, page = 4, byte = 2100, bits = 0x07 }]", true,
                {std::string(kDut1) + "3 till byte#2100 (in one page), block=#2, page=#4\n"}}),
    [](const ::testing::TestParamInfo<BitCase>& i) { return std::string(i.param.name); });

// A scheme's own allowances: per sector the smaller of the scheme's and the
// job's; a block budget the processor path cannot keep.
class SchemeAllowances : public ModuleTest {
protected:
    // Despite its name it stops after the program; each test runs the verify itself, because one
    // of them expects it to throw. Tests set Allowances() before calling. The flipped bits sit on
    // socket index 0 at block 0, page 2, byte 10.
    int ProgramAndVerify(uint8_t bits) {
        setup_.values["Bad block handling type"] = kAllowanceSchemeId;
        // The job's own allowance of 4 is above the scheme's 1 used by two of the tests, so the
        // result shows which of the two counted.
        setup_.values["Error bits allowed in one page"] = 4;
        SelectOnly(0, 0, 4);
        SelectOnly(1, 0, 1);
        cfg_.sockets[0].faults.bitFlips = {sim::BitFlip{0, 2, 10, bits}};
        Start(PlainImage(1));
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
        int r = -1;
        MustRun([&] { r = Program(0, 1, 1); });
        EXPECT_EQ(r, 0);
        return r;
    }
};

// Two flipped bits are within the job's 4 but beyond the scheme's 1, so the page fails. Address 2
// is block 0 << 12 | page 2.
TEST_F(SchemeAllowances, SmallerPerSectorAllowanceOfTheSchemeRules) {
    Allowances().perSector = 1;
    ProgramAndVerify(0x03);
    int r = -1;
    MustRun([&] { r = Verify(0, 1, 1); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].op, Op::DEV_OP_VERIFY);
    EXPECT_EQ(host_->failReports()[0].mask, 0x01);
    EXPECT_EQ(host_->failReports()[0].address, 2u);
    EXPECT_TRUE(LogHas(host_->eventLog(), "Dut#0 found ErrorBits#2 till byte#10 (in one page), block=#0, page=#2\n"));
}

TEST_F(SchemeAllowances, OneBitWithinTheSchemesAllowance) {
    Allowances().perSector = 1;
    ProgramAndVerify(0x01);
    int r = -1;
    MustRun([&] { r = Verify(0, 1, 1); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(host_->failReports().empty());
}

// The single flipped bit is within the budget, so the exception comes from the budget being set at
// all. Power-up, erase and program accept it; the verify is the step that refuses.
TEST_F(SchemeAllowances, BlockBudgetIsRefusedOnTheProcessorPath) {
    Allowances().perBlock = 10;
    ProgramAndVerify(0x01);
    // Run hands back the exception, where MustRun would treat it as a test failure.
    auto e = Run([&] { Verify(0, 1, 1); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->text, "TotallyErrorBitsAllowedInBlock not supported on QVI");
}

// --- stop requests ------------------------------------------------------------------

struct StopCase {
    const char* name;
    std::string ops;
    // Appended behind the stop key, inside the same [host] table, so it may hold keys of that
    // table but no header of its own before them.
    std::string host;          // extra [host] keys
    int stopAt;                // the n-th question answers "stop"
    const char* stopped;       // the operation that answers 1
    // The window in which the stop came is counted too: a stop at the very first program question
    // gives 1 window and 0 programs.
    int windowsDone;           // of that operation (-1: not a window operation)
    uint64_t programs, erases; // per socket when the job ended
};

class StopRequests : public JobTest, public ::testing::WithParamInterface<StopCase> {};

// Operations before the named one must succeed, the named one must run and answer 1, and those
// behind it must not run. A stop is thus an ordinary answer: the job ends early without an
// exception and without failure reports.
TEST_P(StopRequests, OperationAnswersOneAndTheJobEnds) {
    const StopCase& c = GetParam();
    sim::JobResult r = RunText("image_pattern = \"counter\"\nimage_blocks = 4\nwindow_blocks = 2\n" + c.ops + kSkip +
                               "[host]\nstop_at_sysevtchk = " + std::to_string(c.stopAt) + "\n" + c.host);
    bool after = false;
    for (auto& o : r.operations) {
        if (after) {
            EXPECT_FALSE(o.ran) << o.name;
        } else if (o.name == c.stopped) {
            EXPECT_TRUE(o.ran);
            EXPECT_EQ(o.result, 1) << Describe(r);
            EXPECT_FALSE(o.exception);
            if (c.windowsDone >= 0) EXPECT_EQ(o.windowsDone, uint32_t(c.windowsDone));
            after = true;
        } else {
            EXPECT_TRUE(o.ok) << o.name << "\n" << Describe(r);
        }
    }
    // Catches a case whose operation name matches nothing in the job, which the loop alone would
    // let through.
    EXPECT_TRUE(after) << "no operation answered the stop\n" << Describe(r);
    EXPECT_TRUE(r.endedEarly);
    EXPECT_FALSE(r.endedByException);
    EXPECT_TRUE(r.failures.empty());
    for (int s = 0; s < 4; ++s) {
        // No socket failed, yet none counts as passed, because the job did not reach its end.
        EXPECT_FALSE(r.sockets[s].passed);
        EXPECT_EQ(r.sockets[s].counters.programs, c.programs) << "socket index " << s;
        EXPECT_EQ(r.sockets[s].counters.erases, c.erases) << "socket index " << s;
    }
    if (std::string(c.stopped) == "read") {
        const auto* read = Find(r, "read");
        ASSERT_EQ(read->readSockets.size(), 1u) << "the stop ends the whole read";
        // The pair is the socket index and the answer of its read. The stop comes at the first
        // socket, so the other three are never read.
        EXPECT_EQ(read->readSockets[0], std::make_pair(0, 1));
    }
}

// Questions: program one per block (1..4), verify one per block (5..8),
// read one per block and socket (9..24).
const char* const kStopOps = "operations = [\"powerup\", \"program\", \"verify\", \"read\", \"powerdown\"]\n";

// Question 3 falls on the first block of the second program window, after two whole blocks: 2 * 64
// = 128 programs. Question 7 is the third verify block, again in the second window, with all 4 *
// 64 = 256 pages programmed. In the erase, question 3 comes before the third block is erased,
// hence 2 erases.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopRequests,
    ::testing::Values(StopCase{"AtTheFirstProgramBlock", kStopOps, "", 1, "program", 1, 0, 0},
                      StopCase{"InTheSecondProgramWindow", kStopOps, "", 3, "program", 2, 128, 0},
                      StopCase{"InTheVerify", kStopOps, "", 7, "verify", 2, 256, 0},
                      StopCase{"InTheRead", kStopOps, "", 10, "read", -1, 256, 0},
                      // The program asks for every block of its windows, the verify
                      // only for the blocks in the host's range: 1..4, then 5..7.
                      StopCase{"AfterAVerifyOfFewerBlocks", kStopOps, "program_deselected = [1]\n", 8, "read", -1,
                               192, 0},
                      StopCase{"InTheBlankCheck", "operations = [\"powerup\", \"blankcheck\", \"powerdown\"]\n",
                               "program_deselected = [[4, 2047]]\n", 2, "blankcheck", -1, 0, 0},
                      StopCase{"InTheErase", "operations = [\"powerup\", \"erase\", \"powerdown\"]\n", "", 3, "erase",
                               -1, 0, 2}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// --- read -----------------------------------------------------------------------------

using ReadBack = JobTest;

// Reads more blocks than were programmed, 7 against 5, and in windows of two, so the last window
// holds one block. No verify runs, so the flipped bit does not fail the job and must show up in
// the data read.
TEST_F(ReadBack, EachSocketsDeviceIntoTheWindows) {
    sim::JobResult r = RunText(
        "image_pattern = \"random\"\nimage_blocks = 5\nread_blocks = 7\nwindow_blocks = 2\n"
        "operations = [\"powerup\", \"erase\", \"program\", \"read\", \"powerdown\"]\n" +
        std::string(kSkip) + Socket(0, "bad_blocks = [1]") +
        Socket(2, "bad_blocks = [2, 3]\nbit_flips = [{ block = 5, page = 9, byte = 100, bits = 0x04 }]") +
        Socket(3, "bad_blocks = [4]"));
    EXPECT_TRUE(r.passed()) << Describe(r);
    const auto* read = Find(r, "read");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->readSockets.size(), 4u);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(read->readSockets[s], std::make_pair(s, 0));
    // The image, then two blocks nothing was programmed into.
    std::vector<uint8_t> want = prepared_.image;
    // Erased NAND reads 0xFF, so the two blocks behind the image are expected as 0xFF throughout.
    want.resize(7 * kBlock, 0xFF);
    for (int s = 0; s < 4; ++s) {
        std::vector<uint8_t> w = want;
        // Device block 5 of that socket holds logical block 3; the device
        // delivers the flipped bit.
        if (s == 2) w[(3 * kPages + 9) * kPage + 100] ^= 0x04;
        // Equal sizes are asserted because the search below indexes both buffers with one limit.
        ASSERT_EQ(r.sockets[s].readData.size(), w.size());
        // Looking for the first difference gives one message with its offset; reaching the end
        // means the buffers are equal.
        size_t first = 0;
        while (first < w.size() && r.sockets[s].readData[first] == w[first]) ++first;
        EXPECT_EQ(first, w.size()) << "socket index " << s << " differs first at byte " << first;
    }
}

// --- blank check ------------------------------------------------------------------------

using BlankChecks = JobTest;

// Deselecting 8..2047 leaves logical blocks 0..7 to check. On socket index 2, with 7 and 8 bad,
// logical block 7 is device block 9; on index 1, with 3 bad, it is device block 8.
TEST_F(BlankChecks, ErasedDevicesPassAroundTheirBadBlocks) {
    sim::JobResult r = RunText("operations = [\"powerup\", \"erase\", \"blankcheck\", \"powerdown\"]\n" +
                               std::string(kSkip) + "[host]\nprogram_deselected = [[8, 2047]]\n" +
                               Socket(1, "bad_blocks = [3]") + Socket(2, "bad_blocks = [7, 8]"));
    EXPECT_EQ(Find(r, "blankcheck")->result, 0) << Describe(r);
    EXPECT_TRUE(r.failures.empty()) << Describe(r);
    EXPECT_TRUE(r.passed());
}

TEST_F(BlankChecks, ProgrammedByteFailsEverySocketAtItsLogicalAddress) {
    std::vector<uint8_t> img(2 * kBlock, 0xFF);
    // Page 2 is no mark page, so the program accepts this image.
    PageOf(img, 1, 2)[300] = 0x12;  // beyond the first 256 words
    WriteFile("img.bin", img);
    sim::JobResult r = RunText("image = \"img.bin\"\n"
                               "operations = [\"powerup\", \"erase\", \"program\", \"blankcheck\", \"powerdown\"]\n" +
                               std::string(kSkip) + "[host]\nprogram_deselected = [[8, 2047]]\n" +
                               Socket(1, "bad_blocks = [1]"));
    EXPECT_TRUE(Find(r, "program")->ok) << Describe(r);
    EXPECT_EQ(Find(r, "blankcheck")->result, 3) << Describe(r);
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].op, Op::DEV_OP_BLANKCHECK);
    // Socket index 1 holds the byte at device block 2, the others at block 1. As the address is
    // logical, all four share one report.
    EXPECT_EQ(r.failures[0].mask, 0x0F);
    // Here the byte offset is added to block and page: 0x1002 + 300 = 0x112E. A verify failure
    // gives block and page alone.
    EXPECT_EQ(r.failures[0].address, ((1u << 12) | 2u) + 300u);
    EXPECT_EQ(r.failures[0].data, 0xFFFF);
    EXPECT_FALSE(Find(r, "powerdown")->ran);
}

// --- bad-block marks carried by the image -----------------------------------------------

struct ImageMarkCase {
    const char* name;
    std::string settings;
    // Where the image byte is overwritten. The block must be 1 or higher, as the test also
    // inspects the block before it.
    uint32_t block, page, byte;
    uint8_t value;
    bool refused;
    const char* text;  // of the refusal
    const char* line;  // event-log line of the refusal
};

class ImageMarks : public JobTest, public ::testing::WithParamInterface<ImageMarkCase> {};

// Sockets have no bad blocks here, so image blocks and device blocks have the same numbers in the
// checks below.
TEST_P(ImageMarks, RefusedOnlyOnAMarkPageAtTheMarkColumn) {
    const ImageMarkCase& c = GetParam();
    std::vector<uint8_t> img = PlainImage(4);
    PageOf(img, c.block, c.page)[c.byte] = c.value;
    WriteFile("img.bin", img);
    std::string diffs[4];
    bool refusedPageErased[4] = {}, blockBeforeInPlace[4] = {};
    sim::RunOptions opt;
    opt.inspect = [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) {
            diffs[s] = SkipLayoutDiff(p, s, {}, img);
            refusedPageErased[s] = p.PageErased(s, c.block, c.page);
            bool same = true;
            // Compares every page of the preceding block with the image, to show that the refusal
            // leaves earlier windows programmed.
            for (uint32_t pg = 0; pg < kPages; ++pg)
                same = same && p.ReadPage(s, c.block - 1, pg) ==
                                   std::vector<uint8_t>(PageOf(img, c.block - 1, pg), PageOf(img, c.block - 1, pg) + kPage);
            blockBeforeInPlace[s] = same;
        }
    };
    // One block per window makes the number of finished windows equal to the block number of the
    // refused mark.
    sim::JobResult r = RunText("image = \"img.bin\"\nwindow_blocks = 1\n"
                               "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n" +
                                   std::string(kSkip) + c.settings,
                               opt);
    const auto* prog = Find(r, "program");
    if (!c.refused) {
        EXPECT_TRUE(r.passed()) << Describe(r);
        EXPECT_FALSE(LogContains(r.eventLog, "Datafile has invalid bad block mark"));
        EXPECT_FALSE(LogContains(r.eventLog, "Inconsistent Bad Block Info"));
        for (int s = 0; s < 4; ++s) EXPECT_EQ(diffs[s], "") << "socket index " << s;
        return;
    }
    ASSERT_TRUE(prog->exception) << Describe(r);
    EXPECT_EQ(prog->exception->code, 553u);
    EXPECT_EQ(prog->exception->file, "stdnand");
    EXPECT_EQ(prog->exception->text, c.text);
    EXPECT_TRUE(LogHas(r.eventLog, c.line)) << c.line;
    // A mark in block 2 leaves windows 0 and 1 answered, so the count is 2. The window that throws
    // is not counted, unlike one that answers with a failure code.
    EXPECT_EQ(prog->windowsDone, c.block) << "the windows before the one with the mark answered";
    EXPECT_FALSE(Find(r, "verify")->ran);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(refusedPageErased[s]) << "socket index " << s << ": the page was not programmed";
        EXPECT_TRUE(blockBeforeInPlace[s]) << "socket index " << s;
    }
}

// Exception text when no mark position is set. The text describes the mark settings; block and
// page are found in the event log line.
const char* const kNoTable =
    "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n";

// Any value but 0xFF counts as a mark, so 0x7F is refused like 0x00. Setting the mark position to
// 5 moves the check to spare byte 5, and spare byte 0 then becomes ordinary data for the
// power-down scan as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageMarks,
    ::testing::Values(
        ImageMarkCase{"ColumnZeroOfPageZero", "", 2, 0, kMain, 0x00, true, kNoTable,
                      "Datafile has invalid bad block mark: blk=2, page=0\n"},
        ImageMarkCase{"ColumnZeroOfPageOne", "", 3, 1, kMain, 0x7F, true, kNoTable,
                      "Datafile has invalid bad block mark: blk=3, page=1\n"},
        ImageMarkCase{"PageTwoIsNoMarkPage", "", 1, 2, kMain, 0x00, false, "", ""},
        ImageMarkCase{"OtherSpareByte", "", 1, 0, kMain + 1, 0x00, false, "", ""},
        ImageMarkCase{"MovedColumn", "\"BB: mark position\" = 5\n", 1, 0, kMain + 5, 0x00, true,
                      "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 5\n",
                      "Datafile has invalid bad block mark: blk=1, page=0\n"},
        ImageMarkCase{"ColumnZeroWhenTheMarkIsMoved", "\"BB: mark position\" = 5\n", 1, 0, kMain, 0x00, false, "", ""},
        // With the check off the power-down does not scan again either, so
        // the programmed 0x00 is not taken for a new mark.
        ImageMarkCase{"CheckSwitchedOff", "\"Check BB Marker In DataFile\" = 0\n", 1, 0, kMain, 0x00, false, "", ""}),
    [](const ::testing::TestParamInfo<ImageMarkCase>& i) { return std::string(i.param.name); });

// --- free pages ----------------------------------------------------------------------------

struct FreeCase {
    const char* name;
    std::string settings;
    uint64_t programs;  // per socket
};

class FreePages : public JobTest, public ::testing::WithParamInterface<FreeCase> {};

// A page is free when main and spare area are both 0xFF. Leaving it out must not change what the
// device holds, because an erased page reads the same, so the layout check and the verify cover
// skipped pages too.
TEST_P(FreePages, AreNotProgrammedAndStillVerify) {
    const FreeCase& c = GetParam();
    // Block 0: pages 5 and 10..63 free; page 7 erased in its main area only.
    // Block 1: every page free but the last.
    std::vector<uint8_t> img = PlainImage(2);
    std::memset(PageOf(img, 0, 5), 0xFF, kPage);
    for (uint32_t p = 10; p < kPages; ++p) std::memset(PageOf(img, 0, p), 0xFF, kPage);
    std::memset(PageOf(img, 0, 7), 0xFF, kMain);
    // One spare byte other than 0xFF keeps page 7 from being free. Judging by the main area alone
    // would lose this byte.
    PageOf(img, 0, 7)[kMain + 20] = 0x00;
    for (uint32_t p = 0; p + 1 < kPages; ++p) std::memset(PageOf(img, 1, p), 0xFF, kPage);
    WriteFile("img.bin", img);
    // Has to match the bad_blocks key in the job text: socket index 2 keeps logical block 1 in
    // device block 2.
    const std::vector<std::vector<uint32_t>> bad = {{}, {}, {1}, {}};
    std::string diffs[4];
    sim::RunOptions opt;
    opt.inspect = [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) diffs[s] = SkipLayoutDiff(p, s, bad[s], img);
    };
    sim::JobResult r = RunText("image = \"img.bin\"\nwindow_blocks = 2\n"
                               "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n" +
                                   std::string(kSkip) + c.settings + Socket(2, "bad_blocks = [1]"),
                               opt);
    EXPECT_TRUE(r.passed()) << Describe(r);
    EXPECT_TRUE(Find(r, "verify")->ok);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(r.sockets[s].counters.programs, c.programs) << "socket index " << s;
        EXPECT_EQ(diffs[s], "") << "socket index " << s;
    }
    // The line must appear exactly when a skip setting is given, either of the two being enough,
    // and must be absent otherwise.
    EXPECT_EQ(LogHas(r.eventLog, "Disable HR as Skip Free Pages enabled.\n"), !c.settings.empty());
}

// Skipping free pages programs 0..4 and 6..9 of block 0 plus page 63 of block 1, 9 + 1. Skipping
// the last free space drops just the free pages at a block's end: block 0 keeps 0..9 with free
// page 5 among them, and block 1 keeps all 64 because its last page has data. With both, the first
// rule already covers the second.
INSTANTIATE_TEST_SUITE_P(
    Settings, FreePages,
    ::testing::Values(FreeCase{"SkipFreePages", "\"Skip Free Pages\" = 1\n", 9 + 1},
                      FreeCase{"SkipLastFreeSpace", "\"Skip Last Free Space\" = 1\n", 10 + 64},
                      FreeCase{"Both", "\"Skip Free Pages\" = 1\n\"Skip Last Free Space\" = 1\n", 9 + 1},
                      FreeCase{"Neither", "", 128}),
    [](const ::testing::TestParamInfo<FreeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace e2e
