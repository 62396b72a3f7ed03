// The accelerated paths on their own: the state machine of the accelerated
// FPGA and the Hyper-Rush stream.  Time-outs and program failures on the
// right socket and page, verify-after-programming with its bit-error
// allowance, per-socket pages between machine pages, the block offset of
// the definition, and stop requests.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;
constexpr uint32_t kPage = 2112;

// One accelerated path as a test parameter. The page mode goes into each window, and mode 4 also
// tells the tests that the Hyper-Rush stream is in use.
struct Path {
    const char* name;
    sim::FpgaConfig fpga;
    uint32_t pageMode;
};

const Path kAccel{"StateMachine", sim::FpgaConfig::Accelerated(), 1};
const Path kStream{"HyperRush", sim::FpgaConfig::HyperRush(), 4};

class AccelJob : public NandJob, public ::testing::WithParamInterface<Path> {
protected:
    // The base class runs first, then the FPGA is chosen; this has to happen before Start, which
    // the tests reach later.
    void SetUp() override {
        NandJob::SetUp();
        cfg_.fpga = GetParam().fpga;
    }
    // Range 0 is four blocks larger than range 1, which holds just the image. Tests set their
    // faults and options before calling this.
    void Up(uint32_t imageBlocks) {
        SelectOnly(0, 0, imageBlocks + 4);
        SelectOnly(1, 0, imageBlocks);
        Start(PatternImage(imageBlocks));
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    }
    // Program or verify windows of `window` blocks at the path's page mode.
    int Windows(bool program, uint32_t first, uint32_t n, uint32_t window = 2) {
        // MakeWindow is given a writable pointer although the host hands out its image as const.
        auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
        int r = -1;
        MustRun([&] {
            // The loop needs 0 to begin, while the -1 outside remains if the lambda is never run
            // to this point.
            r = 0;
            // The first non-zero result ends the loop and is returned, so later windows are not
            // started after a failure or a stop.
            for (uint32_t b = first; b < first + n && r == 0; b += window) {
                sim::WindowPlan w;
                w.firstBlock = b;
                // The last window may be shorter: three blocks in windows of two give blocks 0 and
                // 1, then block 2 alone.
                w.numBlocks = std::min(window, first + n - b);
                w.offset = uint64_t(b) * BlockBytes();
                w.bytes = w.imageBytes = uint64_t(w.numBlocks) * BlockBytes();
                ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, GetParam().pageMode, false);
                r = program ? alg_->Program(ipi) : alg_->Verify(ipi);
            }
        });
        return r;
    }
    const uint8_t* ImagePage(uint32_t block, uint32_t page) const {
        return host_->image().data() + (uint64_t(block) * 64 + page) * kPage;
    }
    // The XOR value applies to the first 2048 bytes only; the last 64 bytes of the page must equal
    // the image unchanged. With the default 0 this is a plain compare.
    bool Holds(int socket, uint32_t block, uint32_t page, uint8_t xorMain = 0) const {
        auto got = board_->ReadPage(socket, block, page);
        for (uint32_t i = 0; i < kPage; ++i)
            if (got[i] != uint8_t(ImagePage(block, page)[i] ^ (i < 2048 ? xorMain : 0))) return false;
        return true;
    }
    bool BlockHolds(int socket, uint32_t block) const {
        for (uint32_t p = 0; p < 64; ++p)
            if (!Holds(socket, block, p)) return false;
        return true;
    }
    // Guards against a test that passes because the work quietly went through the processor. The
    // stream is counted in loader sectors, the state machine in operations, so each path needs its
    // own counter.
    void ExpectMachineUsed() {
        if (GetParam().pageMode == 4)
            EXPECT_GT(board_->LoaderSectors(), 0u);
        else
            EXPECT_GT(board_->MachineOps(), 0u);
    }
};

TEST_P(AccelJob, SocketThatTimesOutIsReportedAtItsFirstPage) {
    // Times are in nanoseconds, so this is 20 ms, four times the limit.
    cfg_.sockets[2].timing.tProg = 20000000;  // beyond the machine's 5 ms
    Up(3);
    EXPECT_EQ(Windows(true, 0, 3), 0) << "the other sockets go on";
    ASSERT_EQ(host_->failReports().size(), 1u);
    // The socket never finishes its first page, so the report names block 0 page 0 and the address
    // is 0.
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0x4, 0u << 12 | 0u));
    EXPECT_TRUE(host_->socketFailed(2));
    for (int s : {0, 1, 3})
        for (uint32_t b = 0; b < 3; ++b) EXPECT_TRUE(BlockHolds(s, b)) << "socket " << s << " block " << b;
    // Socket 2 has left the job, so verifying the same blocks adds no second report for it.
    EXPECT_EQ(Windows(false, 0, 3), 0);
    EXPECT_EQ(host_->failReports().size(), 1u);
    ExpectMachineUsed();
}

TEST_P(AccelJob, ProgramFailuresAreReportedAtTheFailingPageAndTheLastSocketEndsThePass) {
    // The failures lie on both sides of a block boundary, in mid-block and in the last block.
    // Pages 1/63 and 2/0 follow each other directly, so a report that slipped by one page would
    // show.
    cfg_.sockets[0].faults.programFails = {{1, 63}};  // the last page of a block
    cfg_.sockets[1].faults.programFails = {{2, 0}};   // the first page of a block
    cfg_.sockets[2].faults.programFails = {{2, 31}};
    cfg_.sockets[3].faults.programFails = {{3, 7}};
    Up(4);
    // One window of four blocks holds the four failures, and the last of them leaves no socket,
    // which turns the result into a failure.
    EXPECT_EQ(Windows(true, 0, 4, 4), OP_PROGRAM_FAILED);
    // The shift binds tighter than the OR, so this is (1 << 12) | 63 = 4159.
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0x1, 1u << 12 | 63u));
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0x2, 2u << 12 | 0u));
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0x4, 2u << 12 | 31u));
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0x8, 3u << 12 | 7u));
    EXPECT_EQ(host_->failReports().size(), 4u);
    for (const auto& f : host_->failReports()) EXPECT_EQ(f.data, 0xC0) << "the status byte the compare expected";
    // Page 8 comes right after the page on which the last socket failed.
    EXPECT_TRUE(board_->PageErased(3, 3, 8)) << "the pass ended with the last socket";
    // The stream runs on to the end of the window although no socket is left. With 135168 bytes to
    // a block, (540672 - 8192) / 512 gives 1040 sectors.
    if (GetParam().pageMode == 4)
        EXPECT_EQ(board_->LoaderSectors(), (4 * BlockBytes() - 0x2000) / 512) << "the whole window was streamed";
}

TEST_P(AccelJob, VerifyReportsMismatchingSocketAndPageWithItsBitErrors) {
    setup_.values["Error bits allowed in one page"] = 2;
    cfg_.sockets[0].faults.bitFlips = {{1, 5, 30, 0x03}};    // 2 bits: within the allowance
    cfg_.sockets[1].faults.bitFlips = {{1, 5, 30, 0x07}};    // 3 bits: fails
    // The first flip adds one error in the page's last byte and the second adds two in its first.
    // Each alone is within the allowance of 2; together they make 3, so the count has to run over
    // the whole page.
    cfg_.sockets[3].faults.bitFlips = {{2, 63, 2111, 0x80}, {2, 63, 0, 0x03}};
    Up(3);
    EXPECT_EQ(Windows(true, 0, 3), 0);
    EXPECT_EQ(Windows(false, 0, 3), 0);
    ASSERT_EQ(host_->failReports().size(), 2u);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x2, 1u << 12 | 5u));
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x8, 2u << 12 | 63u));
    EXPECT_TRUE(LogContains(*host_, "Verify blk 1 page 5 - fail Skt3 (3 bit-errors)"));
    EXPECT_FALSE(host_->socketFailed(0));
}

TEST_P(AccelJob, PerSocketPagesGoThroughTheProcessorBetweenMachinePages) {
    Rec().opt.perSocket = true;
    // Socket 2 gets no buffer for page 5, in either block, and must keep it erased without being
    // reported.
    Rec().opt.nullSocket = 2;
    Rec().opt.nullPage = 5;
    setup_.values["Bad block handling type"] = kRecSchemeId;
    cfg_.sockets[1].faults.programFails = {{1, 9}};
    cfg_.sockets[3].faults.bitFlips = {{1, 40, 100, 0x10}};
    Up(2);
    EXPECT_EQ(Windows(true, 0, 2), 0);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0x2, 1u << 12 | 9u));
    EXPECT_EQ(host_->failReports().size(), 1u);
    // Socket 1 drops out at block 1 page 9 and cannot hold the full image, so it is not among the
    // sockets compared.
    for (int s : {0, 2})
        for (uint32_t b = 0; b < 2; ++b)
            for (uint32_t p = 0; p < 64; ++p) {
                if (s == 2 && p == 5) {
                    EXPECT_TRUE(board_->PageErased(s, b, p)) << "socket 2 has no data for page 5";
                    continue;
                }
                // Per-socket data is the image with its main area XORed by the socket number, so
                // socket 0 expects the plain image and socket 2 the image XOR 2.
                EXPECT_TRUE(Holds(s, b, p, uint8_t(s))) << "socket " << s << " block " << b << " page " << p;
            }
    EXPECT_EQ(Windows(false, 0, 2), 0);
    // These pages are compared by the processor, which adds the position in the page: 4096 + 40 +
    // 100 = 4236. The machine's own compares report block and page only.
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x8, (1u << 12 | 40u) + 100u)) << "the word that differs";
    EXPECT_EQ(host_->failReports().size(), 2u);
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_P(AccelJob, PerSocketPagesThatLeaveNoSocketEndTheProgram) {
    Rec().opt.perSocket = true;
    setup_.values["Bad block handling type"] = kRecSchemeId;
    for (auto& s : cfg_.sockets) s.faults.programFails = {{0, 3}};
    Up(2);
    EXPECT_EQ(Windows(true, 0, 2), OP_PROGRAM_FAILED);
    // A page that fails on the four sockets together gives a single report with their bits joined.
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0xF, 0u << 12 | 3u));
    EXPECT_TRUE(board_->PageErased(0, 0, 4)) << "nothing after the page that left no socket";
}

// The blocks a scheme programs before the image go through the processor
// whatever the FPGA; their page status comes from the device, not from an
// idle machine.
TEST_P(AccelJob, PreProgrammedBlockFailuresAreSeenOnAnAcceleratedFpga) {
    // Block 3 lies in the second window, yet it is programmed ahead of the first. Its failure on
    // page 10 must still be reported once, at its own address.
    Rec().opt.preProg = {3};
    setup_.values["Bad block handling type"] = kRecSchemeId;
    cfg_.sockets[1].faults.programFails = {{3, 10}};
    Up(5);
    EXPECT_EQ(Windows(true, 0, 5), 0);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_PROGRAM, 0x2, 3u << 12 | 10u));
    EXPECT_EQ(host_->failReports().size(), 1u);
    // Includes block 3, so both the block programmed early and those of the image pass are in
    // place on a healthy socket.
    for (uint32_t b = 0; b < 5; ++b) EXPECT_TRUE(BlockHolds(0, b)) << "block " << b;
    EXPECT_EQ(Windows(false, 0, 5), 0);
}

TEST_P(AccelJob, AStopRequestEndsThePass) {
    Up(4);
    // Counting from the calls made so far puts the stop on the second check of this pass, whatever
    // Up used.
    host_->setup().stopAtSysEvtChk = host_->sysEvtChkCalls() + 2;
    EXPECT_EQ(Windows(true, 0, 4, 4), OP_STOPPED);
    // Only the last block is checked, which leaves open how far either path gets before it notices
    // the request.
    EXPECT_TRUE(board_->PageErased(0, 3, 0));
}

INSTANTIATE_TEST_SUITE_P(Paths, AccelJob, ::testing::Values(kAccel, kStream),
                         [](const ::testing::TestParamInfo<Path>& i) { return std::string(i.param.name); });

// --- verify after programming (state machine only) -------------------------------

class VerifyAfterProgramming : public AccelJob {};

TEST_P(VerifyAfterProgramming, TheProgramPassComparesAndTheSeparateVerifyIsSkipped) {
    setup_.values["Verify After Programming"] = 1;
    setup_.values["Error bits allowed in one page"] = 2;
    cfg_.sockets[0].faults.bitFlips = {{1, 5, 30, 0x01}};   // within the allowance
    // Four flipped bits exceed the allowance of 2, while the single bit on socket 0 does not. Both
    // must be judged during the Program call.
    cfg_.sockets[3].faults.bitFlips = {{1, 20, 77, 0x0F}};  // 4 bits
    Up(3);
    EXPECT_EQ(Windows(true, 0, 3), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x8, 1u << 12 | 20u)) << "reported as a verify failure";
    // The compare goes against the stored content, so the injected flip does not show here
    // although the algorithm's own read saw it.
    EXPECT_TRUE(Holds(3, 1, 20)) << "the page is programmed; it reads back wrong";
    EXPECT_TRUE(board_->PageErased(3, 1, 21)) << "the failed socket left the job";
    EXPECT_FALSE(host_->socketFailed(0));
    // Taken after programming, because the compares of that pass have already read pages; the
    // verify must leave the count exactly here.
    const uint64_t reads = board_->Counters(0).pageReads;
    host_->setCurDevOp(10);
    EXPECT_EQ(Windows(false, 0, 3), 0);
    EXPECT_EQ(board_->Counters(0).pageReads, reads) << "no separate verify after a verifying program";
}

INSTANTIATE_TEST_SUITE_P(Paths, VerifyAfterProgramming, ::testing::Values(kAccel),
                         [](const ::testing::TestParamInfo<Path>& i) { return std::string(i.param.name); });

// --- the end of a window beyond the scheme's blocks (Hyper-Rush) -------------------

class StreamDrain : public NandJob {};

TEST_F(StreamDrain, WindowBeyondTheSchemesBlocksIsStreamedToItsEndWithoutTouchingTheWindow) {
    cfg_.fpga = sim::FpgaConfig::HyperRush();
    // Static storage lets the factory lambda use it without a capture and keeps it alive beyond
    // the test body. The assignment below sets it afresh each time the test runs.
    static StdNandParamsPins np;
    np = devdef::alg_params;
    np.NumUserBlocks = 6;  // the scheme programs blocks 0..5 only
    StartWith([] { return StdNand::CreateObj(&devdef::_parms, devdef::_pins, nullptr, &np, 0, 0, 0, 0, 0, true); },
              PatternImage(16));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    // The rest of the test depends on this limit, so it stops here if the scheme did not take it
    // over.
    ASSERT_EQ(alg_->Scheme()->NumBlocksProgGet(), 6u);
    // The first window is partly within the scheme's six blocks, with 6 and 7 beyond; the second,
    // blocks 8 to 15, lies wholly beyond them.
    for (uint32_t first : {0u, 8u}) {
        // A private copy of the window can be compared after the call, which shows whether Program
        // wrote into the buffer it was given.
        std::vector<uint8_t> window(host_->image().begin() + long(first * BlockBytes()),
                                    host_->image().begin() + long((first + 8) * BlockBytes()));
        const std::vector<uint8_t> before = window;
        sim::WindowPlan w;
        w.firstBlock = first;
        w.numBlocks = 8;
        w.offset = uint64_t(first) * BlockBytes();
        w.bytes = w.imageBytes = 8ull * BlockBytes();
        ImagePageInfo ipi = sim::MakeWindow(w, window.data(), 4, false);
        int r = -1;
        // The loader count keeps growing from window to window, so each one is measured as a
        // difference.
        const uint64_t sectors = board_->LoaderSectors();
        MustRun([&] { r = alg_->Program(ipi); });
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(window == before) << "the window is the host's, not a scratch buffer";
        // Both windows must give the same count even though the second programs nothing: (8 *
        // 135168 - 8192) / 512 = 2096 sectors.
        EXPECT_EQ(board_->LoaderSectors() - sectors, (8 * BlockBytes() - 0x2000) / 512) << "window " << first;
    }
    // One comparison covers both directions: blocks 0 to 5 must be programmed, 6 and 7 must stay
    // erased.
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(board_->PageErased(0, b, 0), b >= 6) << "block " << b;
    bool drained = false;
    // The debug line for blocks 6 to 7 shows that the rest of the first window took the draining
    // route.
    for (const auto& l : ose::host::debug_lines()) drained = drained || l.find("blk 6 to 7 - Calc CRC") != std::string::npos;
    EXPECT_TRUE(drained);
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

// --- the definition's block offset --------------------------------------------------

class BlockOffset : public NandJob, public ::testing::WithParamInterface<Path> {};

TEST_P(BlockOffset, HostRangeIsAskedWithTheOffsetOnEveryPath) {
    cfg_.fpga = GetParam().fpga;
    static StdNandParamsPins np;
    np = devdef::alg_params;
    // Host block numbers are one higher than logical ones, so host block 1 stands for logical
    // block 0.
    np.BlockOffset = 1;
    // Block 2 of the host's range is logical block 1.
    setup_.deselected[1] = {2};
    // Everything from host block 6 up is deselected too. Host blocks 0, 1, 3, 4 and 5 stay
    // selected, which covers logical blocks 0, 2 and 3 of the window.
    for (uint32_t b = 6; b < setup_.blocks; ++b) setup_.deselected[1].push_back(b);
    StartWith([] { return StdNand::CreateObj(&devdef::_parms, devdef::_pins, nullptr, &np, 0, 0, 0, 0, 0, true); },
              PatternImage(4));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
    auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
    sim::WindowPlan w;
    w.numBlocks = 4;
    w.bytes = w.imageBytes = 4ull * BlockBytes();
    ImagePageInfo ipi = sim::MakeWindow(w, img.data(), GetParam().pageMode, false);
    int r = -1;
    MustRun([&] { r = alg_->Program(ipi); });
    EXPECT_EQ(r, 0);
    for (uint32_t b = 0; b < 4; ++b)
        EXPECT_EQ(board_->PageErased(0, b, 0), b == 1) << "block " << b;
    MustRun([&] { r = alg_->Verify(ipi); });
    EXPECT_EQ(r, 0) << "the verify leaves out the same block";
    MustRun([&] { r = alg_->BlankCheck(); });
    // The device was just programmed, so the four sockets fail together and none is left; the
    // result is then 3 rather than the 0 seen while sockets remain.
    EXPECT_EQ(r, 3);
    ASSERT_EQ(host_->failReports().size(), 1u);
    // The address is 0 because the report uses the logical block, without the offset.
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_BLANKCHECK, 0xF, 0u)) << "block 0 is the first checked";
}

// The processor-driven configuration is included as well, because the offset has to be applied in
// the same way on the three paths.
INSTANTIATE_TEST_SUITE_P(Paths, BlockOffset,
                         ::testing::Values(Path{"Standard", sim::FpgaConfig::Standard(), 1}, kAccel, kStream),
                         [](const ::testing::TestParamInfo<Path>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace nandtest
