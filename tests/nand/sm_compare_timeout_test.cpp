// A compare of the state machine in which one socket does not become ready:
// the machine is reset to end the operation, and the sockets that did
// compare must still be judged by the bit errors the machine counted for
// them, on the state-machine and on the Hyper-Rush path.
#include <algorithm>

#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;

struct Path {
    const char* name;
    sim::FpgaConfig fpga;
    uint32_t pageMode;
};

class CompareTimeout : public NandJob, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override {
        NandJob::SetUp();
        cfg_.fpga = GetParam().fpga;
    }
    int Windows(bool program, uint32_t first, uint32_t n, uint32_t window = 2) {
        auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
        int r = -1;
        MustRun([&] {
            r = 0;
            for (uint32_t b = first; b < first + n && r == 0; b += window) {
                sim::WindowPlan w;
                w.firstBlock = b;
                w.numBlocks = std::min(window, first + n - b);
                w.offset = uint64_t(b) * BlockBytes();
                w.bytes = w.imageBytes = uint64_t(w.numBlocks) * BlockBytes();
                ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, GetParam().pageMode, false);
                r = program ? alg_->Program(ipi) : alg_->Verify(ipi);
            }
        });
        return r;
    }
};

TEST_P(CompareTimeout, SocketsWithinTheirAllowanceOnThePageOfATimeOutPass) {
    setup_.values["Error bits allowed in one page"] = 2;
    cfg_.sockets[0].faults.bitFlips = {{0, 0, 30, 0x01}};  // 1 bit: within the allowance
    SelectOnly(0, 0, 6);
    SelectOnly(1, 0, 2);
    Start(PatternImage(2));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    ASSERT_EQ(Windows(true, 0, 2), 0);
    ASSERT_TRUE(host_->failReports().empty());

    // Socket 2's device has become too slow to read for the machine's limit.
    const_cast<sim::ProgrammerConfig&>(board_->Config()).sockets[2].timing.tR = 3000000;
    EXPECT_EQ(Windows(false, 0, 2), 0);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x4, 0u << 12 | 0u)) << "the socket that timed out";
    EXPECT_TRUE(host_->socketFailed(2));
    EXPECT_FALSE(host_->socketFailed(0)) << "one bit error is within the allowance";
    for (const auto& f : host_->failReports()) EXPECT_EQ(f.mask & 0x1, 0) << "socket 0 is never reported";
}

INSTANTIATE_TEST_SUITE_P(Paths, CompareTimeout,
                         ::testing::Values(Path{"StateMachine", sim::FpgaConfig::Accelerated(), 1},
                                           Path{"HyperRush", sim::FpgaConfig::HyperRush(), 4}),
                         [](const ::testing::TestParamInfo<Path>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace nandtest
