// Program, verify, read and blank check on the processor-driven path of the
// simulated programmer: device contents per socket behind the scheme's
// translation, injected program failures and bit errors, free pages, blocks
// programmed before the image, per-socket page data.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;
// Page size in bytes, used as the stride between pages in the flat image buffer and as the length
// of each page compare.
constexpr uint32_t kPage = 2112;

class ProgramJob : public NandJob {
protected:
    // Faults, settings and Rec() options have to be in place before this call, because Start,
    // Initialize, PowerUp and Erase run inside it. Range 0 gets four blocks more than range 1:
    // with a five-block image that is blocks 0 to 8 against 0 to 4, which leaves room for image
    // blocks that move up past bad ones.
    void Up(uint32_t imageBlocks) {
        SelectOnly(0, 0, imageBlocks + 4);
        SelectOnly(1, 0, imageBlocks);
        Start(PatternImage(imageBlocks));
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    }
    // Pages lie back to back with 64 to a block, so block 1 page 5 starts at (1 * 64 + 5) * 2112 =
    // 145728. There is no bounds check; the caller must stay within the image given to Start.
    const uint8_t* ImagePage(uint32_t block, uint32_t page) const {
        return host_->image().data() + (uint64_t(block) * 64 + page) * kPage;
    }
    // Physical and logical block are separate arguments because a bad block shifts one against the
    // other. The first differing page ends the compare.
    bool DeviceHolds(int socket, uint32_t phys, uint32_t logical) const {
        for (uint32_t p = 0; p < 64; ++p) {
            auto got = board_->ReadPage(socket, phys, p);
            if (std::memcmp(got.data(), ImagePage(logical, p), kPage) != 0) return false;
        }
        return true;
    }
    int Prog(uint32_t first, uint32_t n, uint32_t window = 2) {
        // Starting at -1 keeps a call that never reaches the assignment from looking like a
        // successful 0.
        int r = -1;
        MustRun([&] { r = ProgramAll(first, n, window); });
        return r;
    }
    int Ver(uint32_t first, uint32_t n, uint32_t window = 2) {
        int r = -1;
        MustRun([&] { r = VerifyAll(first, n, window); });
        return r;
    }
};

// Socket 0 has no bad block and serves as the reference for the two shifted sockets.
TEST_F(ProgramJob, ImageLandsOnEachSocketsGoodBlocks) {
    cfg_.sockets[1].faults.factoryBadBlocks = {2};
    cfg_.sockets[3].faults.factoryBadBlocks = {1, 2};
    Up(5);
    EXPECT_EQ(Prog(0, 5), 0);
    for (uint32_t l = 0; l < 5; ++l) {
        EXPECT_TRUE(DeviceHolds(0, l, l)) << "socket 0 block " << l;
        // With block 2 bad, logical 0 and 1 stay in place and logical 2, 3 and 4 land on physical
        // 3, 4 and 5.
        EXPECT_TRUE(DeviceHolds(1, l < 2 ? l : l + 1, l)) << "socket 1 logical " << l;
        // Two bad blocks in a row shift by two: logical 1 lands on physical 3 and logical 4 on
        // physical 6, still inside the nine blocks of range 0.
        EXPECT_TRUE(DeviceHolds(3, l < 1 ? l : l + 2, l)) << "socket 3 logical " << l;
    }
    EXPECT_TRUE(board_->PageErased(1, 2, 1)) << "the bad block keeps only its mark";
    EXPECT_EQ(Ver(0, 5), 0);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
    // The reports are checked once more afterwards because powering down must not add one.
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty());
}

TEST_F(ProgramJob, ReadBringsEachSocketBack) {
    cfg_.sockets[2].faults.factoryBadBlocks = {1};
    Up(3);
    EXPECT_EQ(Prog(0, 3), 0);
    // Socket 0 reads straight through, while socket 2 must fetch logical block 1 from physical
    // block 2; both have to return the same image.
    for (int s : {0, 2}) {
        host_->setup().readSocket = s;
        // Each pass starts with the four sockets in the job again, one bit per socket.
        host_->setSocketsInJob(0x0F);
        std::vector<uint8_t> back;
        int r = -1;
        MustRun([&] { r = ReadAll(0, 3, back); });
        EXPECT_EQ(r, 0);
        EXPECT_EQ(std::memcmp(back.data(), host_->image().data(), back.size()), 0) << "socket " << s;
    }
}

TEST_F(ProgramJob, ProgramFailureNamesThePageThatFailed) {
    cfg_.sockets[3].faults.programFails = {sim::PageAddr{1, 5}};
    Up(3);
    // One failed socket does not fail the call: the result stays 0 as long as other sockets
    // remain.
    EXPECT_EQ(Prog(0, 3), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    const sim::FailReport& f = host_->failReports()[0];
    EXPECT_EQ(f.op, Op::DEV_OP_PROGRAM);
    // The mask has one bit per socket, so socket 3 gives 1 << 3 = 0x08.
    EXPECT_EQ(f.mask, 0x08);
    // A failure address carries the block above bit 12 and the page below it: block 1 page 5 is
    // 4096 + 5 = 4101.
    EXPECT_EQ(f.address, (1u << 12) | 5u);
    EXPECT_EQ(f.data, 0xC0);
    EXPECT_TRUE(DeviceHolds(0, 2, 2)) << "the other sockets went on";
    EXPECT_TRUE(board_->PageErased(3, 2, 0)) << "the failed socket left the job";
}

// Page 63 of block 1 is the last one this pass writes, so no later page follows whose handling
// could bring the failure to light.
TEST_F(ProgramJob, FailureOfTheLastPageOfAPass) {
    cfg_.sockets[0].faults.programFails = {sim::PageAddr{1, 63}};
    Up(2);
    EXPECT_EQ(Prog(0, 2), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].address, (1u << 12) | 63u);
    EXPECT_EQ(host_->failReports()[0].mask, 0x01);
}

TEST_F(ProgramJob, NoSocketLeftFailsTheProgram) {
    // The sockets share the same failing page, which must give one report with the four bits
    // joined rather than four reports.
    for (auto& s : cfg_.sockets) s.faults.programFails = {sim::PageAddr{0, 7}};
    Up(2);
    // Only when no socket is left does the call itself return a failure instead of 0.
    EXPECT_EQ(Prog(0, 2), OP_PROGRAM_FAILED);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].mask, 0x0F);
    EXPECT_EQ(host_->failReports()[0].address, 7u);
}

TEST_F(ProgramJob, StopRequestReturnsOne) {
    Up(4);
    // The stop is set relative to the calls counted so far, since Up may have used some already.
    // It falls on the second check from here, and the window of four blocks puts it inside one
    // window: block 0 is complete and block 1 is untouched.
    host_->setup().stopAtSysEvtChk = host_->sysEvtChkCalls() + 2;
    EXPECT_EQ(Prog(0, 4, 4), OP_STOPPED);
    EXPECT_TRUE(DeviceHolds(0, 0, 0));
    EXPECT_TRUE(board_->PageErased(0, 1, 0));
}

// --- verify ----------------------------------------------------------------------

TEST_F(ProgramJob, VerifyReportsTheMismatchingSocketAndPage) {
    // The flip hits block 1, page 3, byte 10 with XOR mask 0x01. The address expected below names
    // only block and page, not the byte.
    cfg_.sockets[2].faults.bitFlips = {sim::BitFlip{1, 3, 10, 0x01}};
    Up(2);
    EXPECT_EQ(Prog(0, 2), 0);
    // A mismatch shows up as a fail report, not in the return value, while other sockets are still
    // in the job.
    EXPECT_EQ(Ver(0, 2), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    const sim::FailReport& f = host_->failReports()[0];
    EXPECT_EQ(f.op, Op::DEV_OP_VERIFY);
    EXPECT_EQ(f.mask, 0x04);
    EXPECT_EQ(f.address, (1u << 12) | 3u);
}

// The number of set bits in the XOR mask is the number of bit errors on the page: 0x03 makes 2 and
// 0x07 makes 3. A page fails when that number exceeds the allowance, so 2 errors with 2 allowed
// pass and 3 with 2 allowed fail.
struct BitCase {
    uint8_t bits;
    uint32_t allowed;
    bool fails;
};
class VerifyBitErrors : public ProgramJob, public ::testing::WithParamInterface<BitCase> {};

TEST_P(VerifyBitErrors, AllowancePerPage) {
    setup_.values["Error bits allowed in one page"] = GetParam().allowed;
    cfg_.sockets[0].faults.bitFlips = {sim::BitFlip{0, 2, 10, GetParam().bits}};
    Up(1);
    EXPECT_EQ(Prog(0, 1), 0);
    EXPECT_EQ(Ver(0, 1), 0);
    EXPECT_EQ(host_->failReports().size(), GetParam().fails ? 1u : 0u);
    // The text names 3 errors, which fits the one failing case with a non-zero allowance, 0x07
    // against 2. The failing case with allowance 0 is judged by its report alone.
    if (GetParam().fails && GetParam().allowed)
        EXPECT_TRUE(LogHas(*host_, "Dut#0 found ErrorBits#3 till byte#10 (in one page), block=#0, page=#2\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyBitErrors,
                         ::testing::Values(BitCase{0x01, 0, true}, BitCase{0x03, 2, false},
                                           BitCase{0x07, 2, true}, BitCase{0x07, 14, false}));

TEST_F(ProgramJob, ErrorBitAllowanceAboveTheLimitIsRefused) {
    // The bit-error cases above accept 14, so 15 is the first value that must be refused.
    setup_.values["Error bits allowed in one page"] = 15;
    Start();
    // Run hands the error back for inspection. Up cannot be used here because it puts Initialize
    // under MustRun, which expects no error.
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Error bits allowed in one page exceeds maximum of 16");
}

// --- free pages -------------------------------------------------------------------

class FreePages : public ProgramJob, public ::testing::WithParamInterface<const char*> {};

TEST_P(FreePages, TrailingFreePagesAreNotProgrammed) {
    // The test parameter is itself the name of the setting to switch on.
    setup_.values[GetParam()] = 1;
    SelectOnly(0, 0, 4);
    SelectOnly(1, 0, 1);
    std::vector<uint8_t> img = PatternImage(1);
    // Pages 10 to 63 become the free tail, so with page 5 cleared as well nine pages with data
    // remain: 0 to 4 and 6 to 9.
    for (uint32_t p = 10; p < 64; ++p) std::memset(&img[p * kPage], 0xFF, kPage);
    std::memset(&img[5 * kPage], 0xFF, kPage);  // a free page between programmed ones
    Start(img);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
    // The count is taken just before programming so that only this pass is measured.
    const uint64_t before = board_->Counters(0).programs;
    EXPECT_EQ(Prog(0, 1), 0);
    const bool skipEvery = std::string(GetParam()) == "Skip Free Pages";
    // Skipping every free page leaves 9 programs. Skipping only the tail leaves 10, because free
    // page 5 lies before the last page with data and is still programmed.
    EXPECT_EQ(board_->Counters(0).programs - before, skipEvery ? 9u : 10u);
    EXPECT_TRUE(StdNand::HyperRushDisabled());
}

INSTANTIATE_TEST_SUITE_P(Settings, FreePages, ::testing::Values("Skip Free Pages", "Skip Last Free Space"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Test names may not contain spaces, so the setting cannot be used
                             // directly. Index 5 is the first letter of the second word, F or L,
                             // and tells the two apart.
                             return std::string(i.param[5] == 'F' ? "SkipFreePages" : "SkipLastFreeSpace");
                         });

// --- blocks programmed before the image ----------------------------------------------

TEST_F(ProgramJob, PreProgrammedBlockComesFromItsImagePlace) {
    // The Rec() options matter only when this scheme is the one selected.
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.preProg = {1};
    Up(3);
    // The first window holds block 0 only; block 1 is programmed before it.
    EXPECT_EQ(Prog(0, 1, 1), 0);
    // The window passed in covers block 0 only, so the data of block 1 cannot have come from it.
    EXPECT_TRUE(DeviceHolds(2, 1, 1));
    EXPECT_FALSE(host_->SectorSelGet(1, 1)) << "the image pass leaves it alone";
    EXPECT_EQ(Prog(1, 2, 1), 0);
    // Three blocks of 64 pages make 192 programs; programming block 1 a second time in the image
    // pass would make 256.
    EXPECT_EQ(board_->Counters(2).programs, 3u * 64u) << "block 1 programmed once";
    MustRun([&] { alg_->PowerDown(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(host_->SectorSelGet(1, 1)) << "the next power-up restores the range";
}

// --- per-socket page data -----------------------------------------------------------

TEST_F(ProgramJob, PerSocketDataAndAMissingBuffer) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.perSocket = true;
    // For page 4 the scheme gives socket 1 no buffer. Programming must leave that page erased on
    // socket 1 alone, and verify must not count it as a mismatch.
    Rec().opt.nullSocket = 1;
    Rec().opt.nullPage = 4;
    Up(1);
    EXPECT_EQ(Prog(0, 1), 0);
    for (int s = 0; s < 4; ++s) {
        auto got = board_->ReadPage(s, 0, 3);
        // Each socket's data is the image XORed with the socket number, so socket 0 gets the plain
        // image and a mix-up of sockets shows in the byte.
        EXPECT_EQ(got[100], uint8_t(ImagePage(0, 3)[100] ^ s)) << "socket " << s;
    }
    EXPECT_TRUE(board_->PageErased(1, 0, 4));
    EXPECT_FALSE(board_->PageErased(0, 0, 4));
    EXPECT_EQ(Ver(0, 1), 0);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(host_->remainingMask(), 0x0F);
}

TEST_F(ProgramJob, SocketWithoutABlockIsLeftOutOfThatBlock) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.noBlock = {{1, 0}};
    Up(2);
    EXPECT_EQ(Prog(0, 2), 0);
    EXPECT_TRUE(DeviceHolds(1, 1, 1));
    // Socket 0 programs 64 pages, one block of the two, while socket 1 holds block 1 as usual.
    // Having no place for a block takes the socket out of that block only, not out of the job.
    EXPECT_EQ(board_->Counters(0).programs, 64u);
    EXPECT_EQ(Ver(0, 2), 0);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(host_->socketState(0), sim::kSocketOn);
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

// --- blank check -------------------------------------------------------------------

TEST_F(ProgramJob, BlankCheckNamesTheWord) {
    // With zero image blocks range 1 starts out empty, so the block selected next is the only one
    // checked.
    Up(0);
    host_->SectorSelSet(1, 7, true);  // block 7 alone
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0);
    std::vector<uint8_t> page(kPage, 0xFF);
    page[5] = 0x12;
    // Written straight into the simulated device, so the blank check finds a byte the algorithm
    // did not put there.
    board_->WritePage(1, 7, 2, page.data());
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].op, Op::DEV_OP_BLANKCHECK);
    EXPECT_EQ(host_->failReports()[0].mask, 0x02);
    // On this path the position inside the page is added to the block and page: 28672 + 2 + 5 =
    // 28679.
    EXPECT_EQ(host_->failReports()[0].address, ((7u << 12) | 2u) + 5u);
    // The report carries the blank value, not the 0x12 found in the device.
    EXPECT_EQ(host_->failReports()[0].data, 0xFFFF);
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

TEST_F(ProgramJob, BlankCheckOnTheStateMachineNamesThePage) {
    cfg_.fpga = sim::FpgaConfig::Accelerated(0xF111, 6);
    Up(0);
    host_->SectorSelSet(1, 7, true);
    std::vector<uint8_t> page(kPage, 0xFF);
    page[5] = 0x12;
    // Two sockets are dirty at different pages of one block, so each needs its own report. These
    // addresses stop at the page: byte 5 is not added, unlike on the processor-driven path.
    board_->WritePage(1, 7, 2, page.data());
    board_->WritePage(3, 7, 40, page.data());
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(host_->failReports().size(), 2u);
    EXPECT_TRUE(HasReport(*host_, AlgorithmTypes::DEV_OP_BLANKCHECK, 0x02, (7u << 12) | 2u));
    EXPECT_TRUE(HasReport(*host_, AlgorithmTypes::DEV_OP_BLANKCHECK, 0x08, (7u << 12) | 40u));
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_F(ProgramJob, StateMachineBlankCheckHonoursTheVerifyLevel) {
    cfg_.fpga = sim::FpgaConfig::Accelerated(0xF111, 6);
    setup_.values["Verify Level"] = 50;
    Up(0);
    host_->SectorSelSet(1, 7, true);
    std::vector<uint8_t> page(kPage, 0xFF);
    page[5] = 0x12;
    // Half of 64 pages is pages 0 to 31, so page 40 goes unseen. The test above reports the same
    // page and socket without the reduced level.
    board_->WritePage(3, 7, 40, page.data());  // beyond the first half of the block
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

TEST_F(ProgramJob, AcceleratedFpgaProgramsAndVerifiesThroughTheProcessorPathMeanwhile) {
    cfg_.fpga = sim::FpgaConfig::Accelerated(0xF111, 6);
    cfg_.sockets[0].faults.factoryBadBlocks = {1};
    Up(3);
    EXPECT_EQ(Prog(0, 3), 0);
    EXPECT_EQ(Ver(0, 3), 0);
    // Bad block 1 moves logical 2 to physical 3 on socket 0 only; socket 2 keeps it at 2.
    EXPECT_TRUE(DeviceHolds(0, 3, 2));
    EXPECT_TRUE(DeviceHolds(2, 2, 2));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

}  // namespace
}  // namespace nandtest
