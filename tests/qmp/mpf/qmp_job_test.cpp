// "Qualcomm Multiple Partition style" end to end: each partition's image
// blocks land on each socket's good blocks from the partition's Start, the
// blocks without image data stay unprogrammed, and a socket whose bad blocks
// outnumber a partition's reserve fails alone.
#include "QmpFixture.h"

namespace qmptest {
namespace {

class QmpMpfJob : public QmpJob {
protected:
    void SetUp() override {
        QmpJob::SetUp();
        Scheme(0x1A);
    }
};

TEST_F(QmpMpfJob, PartitionsSkipEachSocketsBadBlocksOnTheirOwn) {
    // Partition 0: blocks 1..8, image blocks 1..5, reserve 3.
    // Partition 1: blocks 10..19, image blocks 10..15, reserve 4.
    Part(1, 1, 8, 5);
    Part(2, 10, 19, 6);
    Unused(3);
    cfg_.sockets[1].faults.factoryBadBlocks = {2, 3};       // inside partition 0
    cfg_.sockets[2].faults.factoryBadBlocks = {9, 12};      // a gap block and one in partition 1
    cfg_.sockets[3].faults.factoryBadBlocks = {4, 5, 6, 7};  // 4 > reserve 3 of partition 0
    Up(20);
    EXPECT_TRUE(LogHas(*host_, "Not enough blocks in partition 0 on SKT 1 \n"));
    EXPECT_TRUE(Reported(*host_, 0x8));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();

    for (uint32_t l = 1; l <= 5; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(1, l == 1 ? 1 : l + 2, l)) << l;
        EXPECT_TRUE(Holds(2, l, l)) << l;
    }
    for (uint32_t l = 10; l <= 15; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(1, l, l)) << l;
        // Bad block 9 lies before the partition: it moves nothing.
        EXPECT_TRUE(Holds(2, l < 12 ? l : l + 1, l)) << l;
    }
    // Image blocks 0, 6..9 and 16..19 hold no partition data.
    for (uint32_t b : {0u, 6u, 7u, 8u, 9u, 17u, 18u, 19u}) EXPECT_TRUE(Untouched(0, b)) << b;
    EXPECT_TRUE(Untouched(1, 16));
    // The failed socket is left alone.
    for (uint32_t b = 0; b < 20; ++b) EXPECT_TRUE(Untouched(3, b)) << b;
    EXPECT_EQ(board_->TotalViolations(), 0u);
    MustRun([&] { alg_->PowerDown(); });
}

}  // namespace
}  // namespace qmptest
