// "Marvell File System": the QMP model whose program range keeps what
// follows partition 16's image blocks and is never committed, with the
// fixed mark table of spare words 0 and 5 for every page size.
#include "QmpFixture.h"
#include "QmpUnit.h"
#include "qmp/BBMgr_Marvell.h"

namespace qmpunit {
namespace {

class Marvell : public QmpUnit {
protected:
    BBMgr_Marvell* Init(const Geometry& g = Geometry()) {
        NewHost();
        auto* m = Make<BBMgr_Marvell>(g);
        m->Initialize();
        return m;
    }
};

TEST_F(Marvell, AfterPartitionSixteenTheBlocksStayInTheRange) {
    for (u32 n = 1; n <= 16; ++n) Part(n, (n - 1) * 100, (n - 1) * 100 + 99, 95);
    auto* m = Init();
    auto runs = Runs(1);
    ASSERT_EQ(16u, runs.size());
    EXPECT_EQ((std::pair<u32, u32>{1500, 2047}), runs.back());
    EXPECT_EQ(0, host_->sectorSelApplyCount());
    EXPECT_NE(0u, host_->uncommittedSelChanges());
    PowerUp(m, {{}, {1510, 1596}, {}, {}});
    // Reserve positions of partition 16 go to the good blocks after its
    // image blocks; the blocks after its End have no block.
    EXPECT_EQ((std::vector<u32>{1594, 1595, 1597, 1598}), Map(m, 1, 1593, 1596));
    EXPECT_EQ(kNoBlock, Map(m, 1, 1600, 1600)[0]);
    EXPECT_EQ(kNoBlock, Map(m, 0, 2047, 2047)[0]);
}

TEST_F(Marvell, AfterAnEarlierLastPartitionTheTailLeaves) {
    Part(1, 0, 99, 90);
    Part(2, 100, 199, 90);
    Unused(3);
    auto* m = Init();
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 89}, {100, 189}}), Runs(1));
    PowerUp(m, {{}, {}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}});
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_TRUE(Reported(0x4));
}

TEST_F(Marvell, FixedTableForEveryPageSize) {
    Part(1, 0, 99, 90);
    Unused(2);
    setup_.values["Special BB Mark Valid"] = 1;  // not read by this scheme
    setup_.values["Bad Block Marker Offset"] = 3;
    auto* m = Init();
    EXPECT_TRUE(m->HasSpecialBBmark());
    EXPECT_EQ((std::vector<u16>{3, 0, 0, 0, 0, 3, 15}), Table(m, 7));
    Geometry g;
    g.width = 16;
    g.pageWords = 1024;
    g.spareWords = 32;
    m = Init(g);
    EXPECT_EQ((std::vector<u16>{1, 0, 0, 0, 0, 1, 15}), Table(m, 7));
    Release();
    EXPECT_TRUE(DebugHas("BBMgr_Marvell: dtor"));
    // Settings errors name the scheme's file.
    Part(1, 0, 2048, 90);
    NewHost();
    auto* bad = Make<BBMgr_Marvell>();
    auto e = ExpectAbort([&] { bad->Initialize(); });
    EXPECT_EQ("Partition End Address exceeds device size.", e.text);
    EXPECT_EQ("BBMgr_Marvell", e.file);
}

}  // namespace
}  // namespace qmpunit

namespace qmptest {
namespace {

class MarvellJob : public QmpJob {};

TEST_F(MarvellJob, SparebyteFiveMarksABlockBadOnLargePagesToo) {
    Scheme(0x69);
    Part(1, 0, 11, 8);
    Unused(2);
    Start(12);
    // Bad only when spare bytes 0 and 5 are both programmed.
    std::vector<uint8_t> page(kPage, 0xFF);
    page[2048] = 0x00;
    page[2053] = 0x00;
    board_->WritePage(3, 2, 0, page.data());
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    for (uint32_t l = 0; l < 8; ++l) EXPECT_TRUE(Holds(3, l < 2 ? l : l + 1, l)) << l;
    EXPECT_TRUE(Untouched(0, 9));
}

}  // namespace
}  // namespace qmptest
