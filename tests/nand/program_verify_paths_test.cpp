// Program and verify on the processor-driven path: per-socket page compares
// with bit-error allowances, and the free-page analysis over lower blocks.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;
constexpr uint32_t kPage = 2112;

class ProgramVerifyPaths : public NandJob {
protected:
    void Up(uint32_t imageBlocks, std::vector<uint8_t> image = {}) {
        SelectOnly(0, 0, imageBlocks + 4);
        SelectOnly(1, 0, imageBlocks);
        Start(image.empty() ? PatternImage(imageBlocks) : std::move(image));
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    }
    int Prog(uint32_t first, uint32_t n, uint32_t window = 2) {
        int r = -1;
        MustRun([&] { r = ProgramAll(first, n, window); });
        return r;
    }
    int Ver(uint32_t first, uint32_t n, uint32_t window = 2) {
        int r = -1;
        MustRun([&] { r = VerifyAll(first, n, window); });
        return r;
    }
    size_t ReportsFor(uint8_t mask) const {
        size_t n = 0;
        for (const auto& f : host_->failReports())
            if (f.mask & mask) ++n;
        return n;
    }
};

// A socket that failed a per-socket page leaves the job: a later mismatch of
// another socket in the same page neither reports it again nor fails the
// other socket within its allowance.
TEST_F(ProgramVerifyPaths, PerSocketPageReportsAFailedSocketOnce) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    setup_.values["Error bits allowed in one page"] = 2;
    Rec().opt.perSocket = true;
    cfg_.sockets[1].faults.bitFlips = {sim::BitFlip{0, 2, 10, 0x07}};
    cfg_.sockets[2].faults.bitFlips = {sim::BitFlip{0, 2, 20, 0x01}};
    Up(1);
    EXPECT_EQ(Prog(0, 1), 0);
    EXPECT_EQ(Ver(0, 1), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    const sim::FailReport& f = host_->failReports()[0];
    EXPECT_EQ(f.op, Op::DEV_OP_VERIFY);
    EXPECT_EQ(f.mask, 0x02);
    EXPECT_EQ(f.address, ((0u << 12) | 2u) + 10u);
    EXPECT_TRUE(LogHas(*host_, "Dut#1 found ErrorBits#3 till byte#10 (in one page), block=#0, page =#2\n"));
    EXPECT_FALSE(LogContains(*host_, "till byte#20"));
    EXPECT_EQ(ReportsFor(0x04), 0u);
    EXPECT_EQ(host_->remainingMask(), 0x0D);
}

// The same with two failing sockets at different words of one page: each
// is reported once, at its own word.
TEST_F(ProgramVerifyPaths, PerSocketPageReportsEachFailingSocketAtItsWord) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.perSocket = true;
    cfg_.sockets[0].faults.bitFlips = {sim::BitFlip{0, 3, 5, 0x01}};
    cfg_.sockets[3].faults.bitFlips = {sim::BitFlip{0, 3, 7, 0x10}};
    Up(1);
    EXPECT_EQ(Prog(0, 1), 0);
    EXPECT_EQ(Ver(0, 1), 0);
    ASSERT_EQ(host_->failReports().size(), 2u);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x01, 3u + 5u));
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x08, 3u + 7u));
    EXPECT_EQ(host_->remainingMask(), 0x06);
}

// The free-page analysis runs upwards only: a later pass over lower blocks
// programs every page of them.
TEST_F(ProgramVerifyPaths, FreePagesOfLowerBlocksAreProgrammedOnALaterPass) {
    setup_.values["Skip Free Pages"] = 1;
    std::vector<uint8_t> img = PatternImage(4);
    for (uint32_t b = 0; b < 4; ++b)
        for (uint32_t p = 32; p < 64; ++p) std::memset(&img[(b * 64 + p) * kPage], 0xFF, kPage);
    Up(4, img);
    EXPECT_EQ(Prog(2, 2, 2), 0);
    EXPECT_EQ(board_->Counters(0).programs, 2u * 32u);
    EXPECT_EQ(Prog(0, 2, 2), 0);
    EXPECT_EQ(board_->Counters(0).programs, 2u * 32u + 2u * 64u);
    EXPECT_EQ(Ver(0, 4), 0);
    EXPECT_TRUE(host_->failReports().empty());
}

// Each socket's read-back register: a socket that left the job at the last
// byte of a page keeps what it delivered there.
TEST_F(ProgramVerifyPaths, EachSocketsLastDeliveredValue) {
    cfg_.sockets[2].faults.bitFlips = {sim::BitFlip{0, 63, kPage - 1, 0x01}};
    Up(1);
    EXPECT_EQ(Prog(0, 1), 0);
    EXPECT_EQ(Ver(0, 1), 0);
    ASSERT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0x04, 63u));
    const uint8_t last = host_->image()[63u * kPage + kPage - 1];
    uint16_t v[4] = {0, 0, 0, 0};
    alg_->GetDutsValue(v);
    EXPECT_EQ(v[2] & 0xFF, uint8_t(last ^ 0x01));
    for (int s : {0, 1, 3}) EXPECT_EQ(v[s], v[0]) << "socket " << s;
    EXPECT_NE(v[0] & 0xFF, v[2] & 0xFF);
}

}  // namespace
}  // namespace nandtest
