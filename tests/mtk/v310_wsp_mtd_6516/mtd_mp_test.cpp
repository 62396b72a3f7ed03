// "MTK_MTD_MP" on the simulated programmer: a packed image of partitions,
// each placed from its own physical start block and skipped past every bad
// block of the socket from block 0 on.
#include "pcb/PcbFixture.h"

namespace mtk3test {
namespace {

constexpr uint32_t kBlockBytes = 2048 * 4;  // main-area bytes of a block

class MtdMpJob : public pcbtest::PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        dev_.blocks = 128;
        dev_.pagesPerBlock = 4;
        dev_.maxBad = 4;
        Scheme(0xD5);
    }
    void Partition(int i, uint32_t physBytes, uint32_t dataBytes) {
        Set("Partition " + std::to_string(i) + " Physical Start", physBytes);
        Set("Partition " + std::to_string(i) + " Data Size", dataBytes);
    }
    // P0: 3 blocks at 0; P1: 2 blocks at 100; P5: a data size but no
    // physical start (unused, its block still counts); P6: 2 blocks at 110.
    void Layout() {
        Partition(0, 0, 3 * kBlockBytes + 100);  // rounded down to 3 blocks
        Partition(1, 100 * kBlockBytes + 5, 2 * kBlockBytes);
        Set("Partition 5 Data Size", kBlockBytes);
        Partition(6, 110 * kBlockBytes, 2 * kBlockBytes);
    }
};

TEST_F(MtdMpJob, PartitionsStartAtTheirBlocksAndSkipBadBlocksFromBlockZero) {
    Layout();
    Bad(1, {1, 50, 101});
    Up(8);
    ProgramVerify();
    // logical -> physical, socket 0 clean, socket 1 with its bad blocks.
    const std::vector<std::pair<uint32_t, uint32_t>> clean = {{0, 0},   {1, 1},   {2, 2},  {3, 100},
                                                              {4, 101}, {6, 110}, {7, 111}};
    const std::vector<std::pair<uint32_t, uint32_t>> bad = {{0, 0},   {1, 2},   {2, 3},  {3, 103},
                                                            {4, 104}, {6, 113}, {7, 114}};
    for (int s = 0; s < 4; ++s)
        for (auto& m : s == 1 ? bad : clean) EXPECT_TRUE(Holds(s, m.second, m.first)) << s << " " << m.first;
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#3\n"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Partition #1: PhyStartBlock#100, DataStartBlock#3, DataBlocks#2\n"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Partition #6: PhyStartBlock#110, DataStartBlock#6, DataBlocks#2\n"));
    EXPECT_FALSE(pcbtest::LogHas(*host_, "Partition #5: PhyStartBlock#-1, DataStartBlock#5, DataBlocks#1\n"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Please note data blocks should be continuously allocated, NO padding data!!!!\n"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Please note FW >= 5.35.00 required!!!!\n"));
    // The unused partition's block and the blocks behind the image are out
    // of the program range; translating one is error 40.
    for (uint32_t b = 0; b < 128; ++b) EXPECT_EQ(host_->SectorSelGet(1, b), b < 8 && b != 5) << b;
    u32 phys[4];
    auto e = MustFail([&] { alg_->Scheme()->BlockNumTranslate(5, phys); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 128u);
}

TEST_F(MtdMpJob, APartitionRunningPastTheDeviceEndIsError40) {
    Partition(0, 0, kBlockBytes);
    Partition(1, 126 * kBlockBytes, 2 * kBlockBytes);
    Bad(2, {127});
    Up(3);
    u32 phys[4];
    MustRun([&] { alg_->Scheme()->BlockNumTranslate(1, phys); });
    EXPECT_EQ(phys[2], 126u);
    const auto e = MustFail([&] { alg_->Scheme()->BlockNumTranslate(2, phys); });
    EXPECT_EQ(e.code, 40u);
}

TEST_F(MtdMpJob, ASocketOutOfTheJobDoesNotEndTheOthers) {
    // Socket 2 has more bad blocks than allowed and leaves the job; its
    // stored ones would push the last partition past the device end.
    Partition(0, 0, kBlockBytes);
    Partition(1, 124 * kBlockBytes, 3 * kBlockBytes);
    Bad(2, {120, 121, 122, 123, 125});
    Up(4);
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x04));
    ProgramVerify();
    for (int s : {0, 1, 3})
        for (uint32_t l = 1; l < 4; ++l) EXPECT_TRUE(Holds(s, 123 + l, l)) << s << " " << l;
}

}  // namespace
}  // namespace mtk3test
