// Power-up, identity check, erase and power-down jobs, as the host sees
// them: the FPGA rules, the factory bad-block lists in the event log, the
// sockets that fail on their own while the others go on, erase failures at
// their block, and the power-down re-scan.
#include <cstdio>
#include <cstring>

#include "AddressMap.h"
#include "E2eFixture.h"

namespace e2e {
namespace {

const char* const kBasicOps = "operations = [\"powerup\", \"idcheck\", \"erase\", \"powerdown\"]\n";
const char* const kSkip = "[settings]\n\"Bad block handling type\" = 1\n";

std::string Socket(int index, const std::string& keys) {
    return "[[socket]]\nindex = " + std::to_string(index) + "\n" + keys + "\n";
}

// --- FPGA rules --------------------------------------------------------------

struct FpgaCase {
    const char* name;
    std::string keys;          // top-level keys naming the FPGA
    const char* versionLine;   // the event-log line every FPGA gets
    const char* kindLine;      // the line naming the kind ("" none)
    uint32_t refusedCode;      // 0: the job runs and passes
    const char* refusedText;
};

class FpgaRules : public JobTest, public ::testing::WithParamInterface<FpgaCase> {};

TEST_P(FpgaRules, BasicJobOnFourDevicesWithDifferentBadBlocks) {
    const FpgaCase& c = GetParam();
    sim::JobResult r = RunText(std::string(kBasicOps) + c.keys + kSkip + Socket(0, "bad_blocks = [3]") +
                               Socket(1, "bad_blocks = [0x10, 0x11]") + Socket(3, "bad_blocks = [1, 2047]"));
    EXPECT_TRUE(LogHas(r.eventLog, c.versionLine)) << c.versionLine;
    if (*c.kindLine) EXPECT_TRUE(LogHas(r.eventLog, c.kindLine)) << c.kindLine;
    if (c.refusedCode) {
        ASSERT_TRUE(r.operations[0].exception) << Describe(r);
        EXPECT_EQ(r.operations[0].exception->code, c.refusedCode);
        EXPECT_EQ(r.operations[0].exception->text, c.refusedText);
        for (size_t i = 1; i < r.operations.size(); ++i) EXPECT_FALSE(r.operations[i].ran) << r.operations[i].name;
        for (int s = 0; s < 4; ++s) {
            EXPECT_FALSE(r.sockets[s].passed);
            EXPECT_EQ(r.sockets[s].counters.erases, 0u);
        }
        EXPECT_TRUE(r.failures.empty());
        EXPECT_FALSE(r.passed());
        return;
    }
    EXPECT_TRUE(r.passed()) << Describe(r);
    for (auto& o : r.operations) EXPECT_TRUE(o.ok) << o.name;
    EXPECT_EQ(Find(r, "idcheck")->result, 1);
    EXPECT_EQ(Find(r, "erase")->result, 0);
    EXPECT_TRUE(r.failures.empty()) << Describe(r);
    // The bad-block lists of the power-up scan, by operator socket number.
    EXPECT_TRUE(LogHas(r.eventLog, "Skt4 bad blocks= < 1> 3,"));
    EXPECT_TRUE(LogHas(r.eventLog, "Skt3 bad blocks= < 2> 16, 17,"));
    EXPECT_TRUE(LogHas(r.eventLog, "Skt2 bad blocks= < 0>"));
    EXPECT_TRUE(LogHas(r.eventLog, "Skt1 bad blocks= < 2> 1, 2047,"));
    // The full erase leaves each socket's bad blocks alone.
    const uint64_t erases[4] = {2047, 2046, 2048, 2046};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(r.sockets[s].counters.erases, erases[s]) << "socket index " << s;
        EXPECT_EQ(r.sockets[s].counters.badBlockErases, 0u) << "socket index " << s;
        EXPECT_EQ(r.sockets[s].violations, 0u) << "socket index " << s;
    }
    EXPECT_EQ(r.fpgaViolations, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FpgaRules,
    ::testing::Values(
        FpgaCase{"Standard7", "fpga = \"standard\"\nfpga_version = 7\n", "FPGA version (0x7; revision 0)\n",
                 "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n", 553,
                 "wrong FPGA version"},
        FpgaCase{"Standard8", "fpga = \"standard\"\n", "FPGA version (0x8; revision 0)\n",
                 "Using standard FPGA (0x8)\n", 0, ""},
        FpgaCase{"StandardA", "fpga = \"standard\"\nfpga_version = 0xA\n", "FPGA version (0xA; revision 0)\n",
                 "Using standard FPGA (0xA)\n", 0, ""},
        FpgaCase{"AcceleratedF110Rev2", "fpga = \"accelerated\"\nfpga_version = 0xF110\nfpga_revision = 2\n",
                 "FPGA version (0xF110; revision 2)\n", "Using Nand accelerated FPGA (0xF110; revision 2)\n", 32,
                 "obsolete FPGA revision 0x2"},
        FpgaCase{"AcceleratedF110Rev3", "fpga = \"accelerated\"\nfpga_version = 0xF110\nfpga_revision = 3\n",
                 "FPGA version (0xF110; revision 3)\n", "Using Nand accelerated FPGA (0xF110; revision 3)\n", 0, ""},
        FpgaCase{"AcceleratedF111Rev2", "fpga = \"accelerated\"\nfpga_version = 0xF111\nfpga_revision = 2\n",
                 "FPGA version (0xF111; revision 2)\n", "Using Nand accelerated FPGA (0xF111; revision 2)\n", 32,
                 "obsolete FPGA revision 0x2"},
        FpgaCase{"AcceleratedF111Rev6", "fpga = \"accelerated\"\n", "FPGA version (0xF111; revision 6)\n",
                 "Using Nand accelerated FPGA (0xF111; revision 6)\n", 0, ""},
        FpgaCase{"HyperRushRev1", "fpga = \"hyper-rush\"\nfpga_revision = 1\n", "FPGA version (0xF112; revision 1)\n",
                 "Using Nand-HR FPGA (0xF112; revision 1)\n", 32, "obsolete FPGA revision 0x1"},
        FpgaCase{"HyperRushRev2", "fpga = \"hyper-rush\"\n", "FPGA version (0xF112; revision 2)\n",
                 "Using Nand-HR FPGA (0xF112; revision 2)\n", 0, ""}),
    [](const ::testing::TestParamInfo<FpgaCase>& i) { return std::string(i.param.name); });

// The register and page-RAM self tests of an accelerated FPGA run at
// Initialize: a faulty FPGA never reaches the devices.
struct SelfTestCase {
    const char* name;
    const char* fpga;
    uint32_t address;  // bus address of the stuck halfword
    uint16_t mask, value;
    uint32_t code;     // 0: the job passes
    const char* text;
};

class FpgaSelfTests : public JobTest, public ::testing::WithParamInterface<SelfTestCase> {};

TEST_P(FpgaSelfTests, StuckBit) {
    const SelfTestCase& c = GetParam();
    char board[160];
    std::snprintf(board, sizeof board, "[board]\nstuck_bits = [{ address = %u, mask = %u, value = %u }]\n",
                  unsigned(c.address), unsigned(c.mask), unsigned(c.value));
    sim::JobResult r =
        RunText(std::string(kBasicOps) + "fpga = \"" + c.fpga + "\"\n" + kSkip + board);
    if (!c.code) {
        EXPECT_TRUE(r.passed()) << Describe(r);
        return;
    }
    ASSERT_TRUE(r.operations[0].exception) << Describe(r);
    EXPECT_EQ(r.operations[0].exception->code, c.code);
    EXPECT_EQ(r.operations[0].exception->text, c.text);
    EXPECT_FALSE(Find(r, "powerup")->ran);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(r.sockets[s].counters.commands, 0u) << "socket index " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FpgaSelfTests,
    ::testing::Values(
        SelfTestCase{"ExpectedDataRegister", "accelerated", sim::addr::kExpData, 0x0001, 0x0000, 32,
                     "FPGARegisterTest failed - code 1\n"},
        // Bit 16 of page-RAM word 1 reads 1: the address test writes 0 there first.
        SelfTestCase{"PageRam", "accelerated", sim::addr::kPageRam + 4, 0x0001, 0x0001, 32,
                     "Reset to solve: BRAM failed - code 1"},
        SelfTestCase{"PageRamOfAStandardFpgaIsNotTested", "standard", sim::addr::kPageRam + 4, 0x0001, 0x0001, 0,
                     ""}),
    [](const ::testing::TestParamInfo<SelfTestCase>& i) { return std::string(i.param.name); });

// --- the bad-block lists -----------------------------------------------------

using BadBlockLists = JobTest;

TEST_F(BadBlockLists, AscendingPerSocketAndCutAfterACommaWhenLong) {
    std::string bad20 = "bad_blocks = [";
    for (int b = 1019; b >= 1000; --b) bad20 += std::to_string(b) + (b > 1000 ? ", " : "]");
    sim::JobResult r = RunText("operations = [\"powerup\", \"powerdown\"]\n" + std::string(kSkip) +
                               Socket(0, bad20) + Socket(1, "bad_blocks = [900, 5, [300, 302]]") +
                               Socket(2, "in_job = false") + Socket(3, "bad_blocks = [77]\nmark_value = 0xFE"));
    EXPECT_TRUE(r.passed()) << Describe(r);
    EXPECT_TRUE(r.failures.empty()) << Describe(r);
    // 141 characters: the first piece ends at the last comma within 85.
    EXPECT_TRUE(LogHas(r.eventLog,
                       "Skt4 bad blocks= <20> 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,"));
    EXPECT_TRUE(LogHas(r.eventLog, " 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019,"));
    EXPECT_TRUE(LogHas(r.eventLog, "Skt3 bad blocks= < 5> 5, 300, 301, 302, 900,"));
    EXPECT_TRUE(LogHas(r.eventLog, "Skt2 bad blocks= <disabled> "));
    // Any value but 0xFF at the mark column is a mark.
    EXPECT_TRUE(LogHas(r.eventLog, "Skt1 bad blocks= < 1> 77,"));
    for (const auto& l : r.eventLog) EXPECT_LE(l.size(), 85u) << l;
}

TEST_F(BadBlockLists, PieceOfExactlyEightyFiveCharacters) {
    // Ten bad blocks where eight are allowed: nine are listed, and the
    // seventh entry's comma is the 85th character.
    sim::JobResult r = RunText("operations = [\"powerup\", \"powerdown\"]\n" + std::string(kSkip) +
                               "\"BB: max allowed\" = 8\n" + Socket(0, "bad_blocks = [[1000, 1009]]"));
    EXPECT_TRUE(LogHas(r.eventLog,
                       "Skt4 bad blocks= <10> found(only  9 listed) 1000, 1001, 1002, 1003, 1004, 1005, 1006,"));
    EXPECT_TRUE(LogHas(r.eventLog, " 1007, 1008,"));
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].mask, 0x01);
    for (int s = 1; s < 4; ++s) EXPECT_TRUE(r.sockets[s].passed) << "socket index " << s;
}

// Where the module looks for a factory mark on this device: spare byte 0 of
// pages 0 and 1, nowhere else.
class MarkPlaces : public ModuleTest {};

TEST_F(MarkPlaces, SpareByteZeroOfPagesZeroAndOne) {
    Start();
    MustRun([&] { alg_->Initialize(); });
    auto mark = [&](int socket, uint32_t block, uint32_t page, uint32_t byte) {
        std::vector<uint8_t> p(kPage, 0xFF);
        p[byte] = 0x00;
        board_->WritePage(socket, block, page, p.data());
    };
    mark(0, 12, 1, kMain);      // page 1, spare byte 0: a mark
    mark(1, 13, 2, kMain);      // page 2: no mark page
    mark(2, 14, 0, kMain + 1);  // spare byte 1: not the mark column
    mark(3, 15, 0, 0);          // main area
    mark(3, 16, 0, kMain);      // page 0, spare byte 0: a mark
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(LogHas(host_->eventLog(), "Skt4 bad blocks= < 1> 12,"));
    EXPECT_TRUE(LogHas(host_->eventLog(), "Skt3 bad blocks= < 0>"));
    EXPECT_TRUE(LogHas(host_->eventLog(), "Skt2 bad blocks= < 0>"));
    EXPECT_TRUE(LogHas(host_->eventLog(), "Skt1 bad blocks= < 1> 16,"));
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty());
}

// --- sockets that fail on their own -------------------------------------------

struct AloneCase {
    const char* name;
    std::string settings;  // extra [settings] lines
    int socket;            // index of the socket with the fault
    std::string faults;    // its [[socket]] keys
    int fails;             // 1: the socket fails, 0: it passes
    Op op;
    uint16_t data;
    const char* lines[2];  // event-log lines the job shows
};

class SocketFailsAlone : public JobTest, public ::testing::WithParamInterface<AloneCase> {};

TEST_P(SocketFailsAlone, OthersGoOn) {
    const AloneCase& c = GetParam();
    sim::JobResult r = RunText(std::string(kBasicOps) + kSkip + c.settings + Socket(c.socket, c.faults));
    for (auto& o : r.operations) EXPECT_TRUE(o.ok) << o.name << "\n" << Describe(r);
    for (const char* l : c.lines)
        if (l) EXPECT_TRUE(LogHas(r.eventLog, l)) << l;
    if (!c.fails) {
        EXPECT_TRUE(r.failures.empty()) << Describe(r);
        EXPECT_TRUE(r.passed()) << Describe(r);
        return;
    }
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    const sim::FailReport& f = r.failures[0];
    EXPECT_EQ(f.op, c.op);
    EXPECT_EQ(f.mask, 1u << c.socket);
    EXPECT_EQ(f.address, 0u);
    EXPECT_EQ(f.data, c.data);
    for (int s = 0; s < 4; ++s) {
        if (s == c.socket) {
            EXPECT_TRUE(r.sockets[s].failed);
            EXPECT_FALSE(r.sockets[s].passed);
            EXPECT_EQ(r.sockets[s].state, sim::kSocketOut);
            EXPECT_EQ(r.sockets[s].counters.erases, 0u) << "the failed socket took no part in the erase";
        } else {
            EXPECT_TRUE(r.sockets[s].passed) << "socket index " << s;
            EXPECT_EQ(r.sockets[s].counters.erases, 2048u) << "socket index " << s;
        }
    }
}

const char* const kMax2 = "\"BB: max allowed\" = 2\n";
const char* const kRgb = "\"Required good block area: Start block\" = 100\n"
                         "\"Required good block area: Number of blocks\" = 10\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketFailsAlone,
    ::testing::Values(
        AloneCase{"ThreeBadBlocksWhereTwoAreAllowed", kMax2, 1, "bad_blocks = [10, 20, 30]", 1, Op::DEV_OP_OTHER, 1,
                  {"Skt3 bad blocks= < 3> 10, 20, 30,", nullptr}},
        AloneCase{"FiveBadBlocksWhereTwoAreAllowed", kMax2, 1, "bad_blocks = [10, 20, 30, 40, 50]", 1,
                  Op::DEV_OP_OTHER, 1, {"Skt3 bad blocks= < 5> found(only  3 listed) 10, 20, 30,", nullptr}},
        AloneCase{"TwoBadBlocksWhereTwoAreAllowed", kMax2, 1, "bad_blocks = [10, 20]", 0, Op::DEV_OP_OTHER, 0,
                  {"Skt3 bad blocks= < 2> 10, 20,", nullptr}},
        AloneCase{"BlockZeroBad", "", 3, "bad_blocks = [0, 9]", 1, Op::DEV_OP_OTHER, 1,
                  {"Block 0 is bad on Skt1", "Skt1 bad blocks= < 2> 0, 9,"}},
        AloneCase{"BadBlockInTheRequiredGoodArea", kRgb, 2, "bad_blocks = [109]", 1, Op::DEV_OP_OTHER, 1,
                  {"Bad block in Required good block area on Skt2", nullptr}},
        AloneCase{"BadBlocksJustOutsideTheRequiredGoodArea", kRgb, 2, "bad_blocks = [99, 110]", 0,
                  Op::DEV_OP_OTHER, 0, {"Skt2 bad blocks= < 2> 99, 110,", nullptr}},
        AloneCase{"RequiredGoodAreaOfNoBlocks",
                  "\"Required good block area: Start block\" = 5\n\"Required good block area: Number of blocks\" = 0\n",
                  2, "bad_blocks = [5]", 0, Op::DEV_OP_OTHER, 0, {nullptr, nullptr}},
        AloneCase{"WrongMakerByte", "", 0, "wrong_id = { byte = 0, value = 0xEC }", 1, Op::DEV_OP_IDCHECK, 0xAD,
                  {"StdNand::IDCheckLoop(): failed on socket(s): 4, ", "Skt4 bad blocks= <disabled> "}},
        AloneCase{"WrongDeviceByte", "", 2, "wrong_id = { byte = 1, value = 0xDA }", 1, Op::DEV_OP_IDCHECK, 0xAA,
                  {"StdNand::IDCheckLoop(): failed on socket(s): 2, ", "Skt2 bad blocks= <disabled> "}}),
    [](const ::testing::TestParamInfo<AloneCase>& i) { return std::string(i.param.name); });

// The message names the number of bad blocks the operator is told the
// device needs: the stored count plus one, the table holding at most the
// allowance plus one entries.
struct NeedCase {
    const char* name;
    const char* bad;
    const char* line;
};
class TooManyBadBlocksMessage : public JobTest, public ::testing::WithParamInterface<NeedCase> {};

// The message names the bad blocks found, not the capped stored count.
TEST_P(TooManyBadBlocksMessage, NamesTheBlocksFound) {
    sim::JobResult r = RunText(std::string(kBasicOps) + kSkip + kMax2 + Socket(1, GetParam().bad));
    std::string shown;
    for (const auto& l : r.eventLog)
        if (l.find("To many bad blocks") != std::string::npos) shown = l;
    EXPECT_EQ(shown, GetParam().line);
    EXPECT_EQ(r.failures.size(), 1u);
}

// Three stored entries (the allowance of 2 plus one) in both cases.
INSTANTIATE_TEST_SUITE_P(
    Counts, TooManyBadBlocksMessage,
    ::testing::Values(NeedCase{"ThreeBadBlocks", "bad_blocks = [10, 20, 30]", "To many bad blocks on Skt3, need:3 blocks"},
                      NeedCase{"FiveBadBlocks", "bad_blocks = [10, 20, 30, 40, 50]",
                               "To many bad blocks on Skt3, need:5 blocks"}),
    [](const ::testing::TestParamInfo<NeedCase>& i) { return std::string(i.param.name); });

// When the checks leave no socket, the power-up stops the job.
using NoSocketLeft = JobTest;

TEST_F(NoSocketLeft, EachSocketForItsOwnReason) {
    sim::JobResult r = RunText(std::string(kBasicOps) + kSkip + kMax2 + kRgb + Socket(0, "bad_blocks = [0]") +
                               Socket(1, "bad_blocks = [10, 20, 30]") + Socket(2, "bad_blocks = [105]") +
                               Socket(3, "bad_blocks = [0, 1]"));
    const auto* up = Find(r, "powerup");
    ASSERT_TRUE(up && up->exception) << Describe(r);
    EXPECT_EQ(up->exception->code, 553u);
    EXPECT_EQ(up->exception->file, "stdnand");
    EXPECT_EQ(up->exception->text, "unexpected number or position of bad blocks see eventlog");
    ASSERT_EQ(r.failures.size(), 4u);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(r.failures[s].op, Op::DEV_OP_OTHER);
        EXPECT_EQ(r.failures[s].mask, 1u << s) << "reported in socket index order";
        EXPECT_EQ(r.failures[s].address, 0u);
        EXPECT_EQ(r.failures[s].data, 1u);
        EXPECT_FALSE(r.sockets[s].passed);
    }
    EXPECT_TRUE(LogHas(r.eventLog, "Block 0 is bad on Skt4"));
    EXPECT_TRUE(LogContains(r.eventLog, "To many bad blocks on Skt3, need:"));
    EXPECT_TRUE(LogHas(r.eventLog, "Bad block in Required good block area on Skt2"));
    EXPECT_TRUE(LogHas(r.eventLog, "Block 0 is bad on Skt1"));
    EXPECT_FALSE(Find(r, "idcheck")->ran);
    EXPECT_FALSE(Find(r, "erase")->ran);
    EXPECT_FALSE(r.passed());
}

// --- erase -----------------------------------------------------------------------

using EraseJobs = JobTest;

TEST_F(EraseJobs, FailureIsReportedAtItsPhysicalBlockOnItsSocket) {
    sim::JobResult r = RunText(std::string(kBasicOps) + kSkip + Socket(2, "bad_blocks = [4]\nerase_fail = [10]"));
    EXPECT_EQ(Find(r, "erase")->result, 0) << Describe(r);
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].op, Op::DEV_OP_ERASE);
    EXPECT_EQ(r.failures[0].mask, 0x04);
    EXPECT_EQ(r.failures[0].address, 10u << 12);
    EXPECT_EQ(r.failures[0].data, 0xC0);  // ready, not write-protected, no fail bit
    // Blocks 0..10 but its bad block 4; none after the failure.
    EXPECT_EQ(r.sockets[2].counters.erases, 10u);
    EXPECT_EQ(r.sockets[2].counters.eraseFails, 1u);
    EXPECT_FALSE(r.sockets[2].passed);
    for (int s : {0, 1, 3}) {
        EXPECT_TRUE(r.sockets[s].passed) << "socket index " << s;
        EXPECT_EQ(r.sockets[s].counters.erases, 2048u) << "socket index " << s;
    }
}

TEST_F(EraseJobs, FailureOfEveryActiveSocketWhileTheLastIsParkedOnItsBadBlock) {
    // Block 10 fails on sockets 0..2; socket 3, where block 10 is bad, is
    // parked meanwhile and still in the job: the erase goes on with it.
    sim::JobResult r = RunText(std::string(kBasicOps) + kSkip + Socket(0, "erase_fail = [10]") +
                               Socket(1, "erase_fail = [10]") + Socket(2, "erase_fail = [10]") +
                               Socket(3, "bad_blocks = [10]"));
    EXPECT_EQ(Find(r, "erase")->result, 0) << Describe(r);
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].op, Op::DEV_OP_ERASE);
    EXPECT_EQ(r.failures[0].mask, 0x07);
    EXPECT_EQ(r.failures[0].address, 10u << 12);
    EXPECT_TRUE(r.sockets[3].passed) << Describe(r);
    EXPECT_EQ(r.sockets[3].counters.erases, 2047u);
    EXPECT_EQ(r.sockets[3].counters.badBlockErases, 0u);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(r.sockets[s].counters.erases, 11u) << "socket index " << s;
}

TEST_F(EraseJobs, FailureOnEverySocketFailsTheErase) {
    std::string faults;
    for (int s = 0; s < 4; ++s) faults += Socket(s, "erase_fail = [3]");
    sim::JobResult r = RunText(std::string(kBasicOps) + kSkip + faults);
    EXPECT_EQ(Find(r, "erase")->result, 10) << Describe(r);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].mask, 0x0F);
    EXPECT_EQ(r.failures[0].address, 3u << 12);
    EXPECT_FALSE(Find(r, "powerdown")->ran);
    EXPECT_FALSE(r.passed());
}

// A device definition that asks for erasing through the scheme's logical
// blocks (DieOptions bit 0), with the plain Skip Bad Blocks scheme.
class EraseThroughTheScheme : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        parms_ = devdef::_parms;
        parms_.DieOptions = 0x1;
        np_ = devdef::alg_params;
    }
    void Go() {
        StartWith([this] { return StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, false); });
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }
    DEVPARMS parms_;
    StdNandParamsPins np_;
};

TEST_F(EraseThroughTheScheme, FailureNamesTheLogicalBlock) {
    SelectOnly(0, 0, 12);  // logical blocks 0..11
    cfg_.sockets[0].faults.factoryBadBlocks = {3};
    cfg_.sockets[0].faults.eraseFails = {11};  // logical block 10 of that socket
    cfg_.sockets[2].faults.factoryBadBlocks = {20};
    Go();
    int r = -1;
    MustRun([&] { r = alg_->Erase(); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].op, Op::DEV_OP_ERASE);
    EXPECT_EQ(host_->failReports()[0].mask, 0x01);
    EXPECT_EQ(host_->failReports()[0].address, 10u << 12);
    // Only the physical blocks behind logical 0..11: nothing beyond the
    // range, never a bad block.
    EXPECT_EQ(board_->Counters(0).erases, 11u);  // 0, 1, 2, 4..11
    EXPECT_EQ(board_->Counters(0).eraseFails, 1u);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(board_->Counters(s).erases, 12u) << "socket index " << s;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).badBlockErases, 0u) << "socket index " << s;
    EXPECT_EQ(host_->remainingMask(), 0x0E);
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_EQ(host_->failReports().size(), 1u);
}

// --- power-down re-scan ----------------------------------------------------------

struct RescanCase {
    const char* name;
    std::string ops;
    std::string extra;          // settings and host keys after [settings]
    std::string sockets;
    std::vector<std::string> lines;  // event-log lines (each once)
    uint8_t failMask;           // the power-down's report (0: none)
};

class PowerDownRescan : public JobTest, public ::testing::WithParamInterface<RescanCase> {};

TEST_P(PowerDownRescan, ReportsWhatChanged) {
    const RescanCase& c = GetParam();
    sim::JobResult r = RunText("image_pattern = \"counter\"\nimage_blocks = 2\n" + c.ops + kSkip + c.extra + c.sockets);
    for (auto& o : r.operations) EXPECT_TRUE(o.ok) << o.name << "\n" << Describe(r);
    for (const auto& l : c.lines) EXPECT_EQ(LogCount(r.eventLog, l), 1) << l;
    if (!c.failMask) {
        EXPECT_FALSE(LogContains(r.eventLog, "Inconsistent Bad Block Info"));
        EXPECT_TRUE(r.failures.empty()) << Describe(r);
        EXPECT_TRUE(r.passed()) << Describe(r);
        return;
    }
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].op, Op::DEV_OP_OTHER);
    EXPECT_EQ(r.failures[0].mask, c.failMask);
    EXPECT_EQ(r.failures[0].address, 0u);
    EXPECT_EQ(r.failures[0].data, 0u);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(r.sockets[s].passed, !(c.failMask & (1u << s))) << "socket index " << s;
}

const char* const kEraseOps = "operations = [\"powerup\", \"erase\", \"powerdown\"]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerDownRescan,
    ::testing::Values(
        RescanCase{"MarkAfterTheFifthErase", kEraseOps, "",
                   Socket(2, "grown_bad_blocks = [{ block = 9, after = \"erases\", count = 5 }]"),
                   {"Inconsistent Bad Block Info: Block 9 was 0x0, now it's 0x4\n"}, 0x04},
        RescanCase{"MarkDuringTheProgram", "operations = [\"powerup\", \"erase\", \"program\", \"powerdown\"]\n", "",
                   Socket(1, "grown_bad_blocks = [{ block = 1500, after = \"programs\", count = 10 }]"),
                   {"Inconsistent Bad Block Info: Block 1500 was 0x0, now it's 0x2\n"}, 0x02},
        RescanCase{"SameBlockOnTwoSockets", kEraseOps, "",
                   Socket(0, "grown_bad_blocks = [{ block = 20, after = \"erases\", count = 1 }]") +
                       Socket(3, "grown_bad_blocks = [{ block = 20, after = \"erases\", count = 1 }]"),
                   {"Inconsistent Bad Block Info: Block 20 was 0x0, now it's 0x9\n"}, 0x09},
        RescanCase{"FactoryMarksFoundAgain", kEraseOps, "",
                   Socket(1, "bad_blocks = [7, 8]") + Socket(2, "bad_blocks = [7]"), {}, 0},
        RescanCase{"NoRescanWithTheMarkCheckOff", kEraseOps, "\"Check BB Marker In DataFile\" = 0\n",
                   Socket(2, "grown_bad_blocks = [{ block = 9, after = \"erases\", count = 5 }]"), {}, 0},
        // The erase asks 2048 times; the power-down's question is the 2049th.
        RescanCase{"NoRescanWhenTheHostAsksToStop", kEraseOps, "[host]\nstop_at_sysevtchk = 2049\n",
                   Socket(2, "grown_bad_blocks = [{ block = 9, after = \"erases\", count = 5 }]"), {}, 0},
        // A mark that appears when the supplies go off is found by the next
        // power-up, and is then no change.
        RescanCase{"MarkAtPowerOffSeenByTheNextPowerUp",
                   "operations = [\"powerup\", \"powerdown\", \"powerup\", \"powerdown\"]\n", "",
                   Socket(1, "grown_bad_blocks = [{ block = 33, after = \"power-off\" }]"),
                   {"Skt3 bad blocks= < 0>", "Skt3 bad blocks= < 1> 33,"}, 0}),
    [](const ::testing::TestParamInfo<RescanCase>& i) { return std::string(i.param.name); });

// Blocks a scheme names bad at power-up: counted only, or to be written at
// the first program window.
class BlocksToMark : public ModuleTest {
protected:
    void Up(int result) {
        setup_.values["Bad block handling type"] = kMarkingSchemeId;
        Marking().result = result;
        Marking().blocks[1] = {12};
        Start();
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        EXPECT_TRUE(LogHas(host_->eventLog(), "Skt3 bad blocks= < 1> 12,"));
        int r = -1;
        MustRun([&] { r = alg_->Erase(); });
        EXPECT_EQ(r, 0);
        EXPECT_EQ(board_->Counters(1).erases, 2047u) << "the block is bad for the erase";
        MustRun([&] { alg_->PowerDown(); });
        EXPECT_TRUE(board_->PageErased(1, 12, 0)) << "no program ran: nothing written";
    }
};

TEST_F(BlocksToMark, CountedOnlyAreNoChangeAtPowerDown) {
    Up(1);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_FALSE(LogContains(host_->eventLog(), "Inconsistent Bad Block Info"));
}

// Blocks due to be marked but never written (no program ran) are not a
// change at power-down: the job did not fail the socket.
TEST_F(BlocksToMark, ToBeWrittenButNeverWrittenAreNoChangeAtPowerDown) {
    Up(0);
    EXPECT_FALSE(LogContains(host_->eventLog(), "Inconsistent Bad Block Info"));
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace e2e
