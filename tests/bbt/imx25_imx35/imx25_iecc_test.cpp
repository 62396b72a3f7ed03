// "Generic MPF NFC IMX25 BBT" (0xFC): the four top blocks of the last
// partition are mapped together, the tables go in with the image windows
// and their other pages stay erased.  "MPF IECC" (0x101): the same
// partitions without a table, and the blocks that expect on-chip ECC.
#include "bbt/BbtFixture.h"

namespace bbttest {
namespace {

class Imx25Job : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        Scheme(0xFC);
        Part(1, 0, 55, 50);
        Part(2, 56, 63, 2);
        Unused(3);
    }
};

TEST_F(Imx25Job, TopFourBlocksMovedTogetherAndReadBack) {
    Bad(1, {63});
    Bad(2, {59, 60, 61, 62, 63});
    Up();
    for (uint32_t b = 0; b < kBlocks; ++b) EXPECT_EQ(Selected(1, b), b < 50 || b >= 60) << b;
    // Five bad blocks from the top: every table block lands more than four
    // blocks below its place.
    EXPECT_EQ(LogCount("Too many bad (5) blocks in part 1 on DUT2"), 4u);
    EXPECT_EQ(Reports(0x4, 5, 0x4444), 4);
    EXPECT_TRUE(DebugHas("Mapped socket: 3  BB/PP-table 63 blocks to: 62"));
    ProgramVerify();
    struct Where {
        int s;
        uint32_t main, mirror, l61, l60;
        std::vector<uint32_t> bad;
    };
    for (const Where& w : {Where{0, 63, 62, 61, 60, {}}, Where{1, 62, 61, 60, 59, {63}}, Where{3, 63, 62, 61, 60, {}}}) {
        EXPECT_EQ(DevPage(w.s, w.main, 0), RefTablePage(w.bad, false, false)) << w.s;
        EXPECT_EQ(DevPage(w.s, w.mirror, 0), RefTablePage(w.bad, true, false)) << w.s;
        EXPECT_TRUE(Erased(w.s, w.main, 1) && Erased(w.s, w.mirror, 1)) << w.s;
        EXPECT_TRUE(Holds(w.s, w.l61, 61) && Holds(w.s, w.l60, 60)) << w.s;
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);

    Reboot();
    EXPECT_EQ(Listed(0), std::vector<uint32_t>{});
    EXPECT_EQ(Listed(1), std::vector<uint32_t>{63});
    EXPECT_TRUE(DebugHas("BB-Signature found in device: 3  block: 62  index: 2"));
}

// One closing debug line per table page handed out, showing socket index
// 0's signature bytes.
TEST_F(Imx25Job, OneClosingLinePerTablePage) {
    Bad(2, {7});
    Up();
    ose::host::debug_clear();
    ProgramVerify();
    auto count = [](const std::string& what) {
        size_t n = 0;
        for (const auto& l : ose::host::debug_lines())
            for (size_t at = l.find(what); at != std::string::npos; at = l.find(what, at + 1)) ++n;
        return n;
    };
    const size_t mainPages = count("PageDataGet Blk:63 P:0 "), mirrorPages = count("PageDataGet Blk:62 P:0 ");
    EXPECT_GT(mainPages, 0u);
    EXPECT_GT(mirrorPages, 0u);
    EXPECT_EQ(count("Added BB-TABLE in image.bin 63 0 42 62"), mainPages);
    EXPECT_EQ(count("Added BB-TABLE in image.bin 62 0 31 74"), mirrorPages);
    EXPECT_EQ(count("Added BB-TABLE in image.bin"), mainPages + mirrorPages);
}

TEST_F(Imx25Job, TablePartitionMustHoldTheTopFourBlocks) {
    Part(2, 56, 62, 2);
    auto e = Init();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "BB-table partition must end at the last device block.");
    Destroy();
    Part(1, 0, 60, 50);
    Part(2, 61, 63, 2);
    e = Init();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "BB-table partition needs at least 4 blocks.");
    Destroy();
    Part(1, 0, 55, 60);
    Part(2, 56, 63, 2);
    e = Init();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->line, 294);
    EXPECT_EQ(e->text, "Partition length exceeds part size.");
}

TEST_F(Imx25Job, TableBlockBadInsidePartitionNeverTakesAnotherPartitionsBlock) {
    // The table partition is exactly the four top blocks; with one of them
    // bad the last table block has nowhere to go inside the partition.
    Part(1, 0, 59, 50);
    Part(2, 60, 63, 0);
    Bad(0, {60});
    Up();
    EXPECT_EQ(Reports(0x1, 1, 0x4444), 1);
    ProgramVerify();
    EXPECT_TRUE(Erased(1, 59) && Erased(2, 59));
    for (uint32_t l = 0; l < 50; ++l) EXPECT_TRUE(Holds(1, l, l)) << l;
}

TEST_F(Imx25Job, MarkTableCountsBytesOnByteWideDevices) {
    Set("Bad Block Marker Offset", 6);
    ASSERT_FALSE(Init().has_value());
    const u16* t = Mgr()->GetSpecialBBmark();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(t[i], i == 0 || i == 6 ? 3 : i == 63 ? 15 : 0) << i;
    EXPECT_EQ(Mgr()->GetNumBlocksPreProg(), 0);
}

class IeccJob : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        Scheme(0x101);
        Part(1, 0, 31, 30);
        Part(2, 32, 63, 30);
        Unused(3);
    }
};

TEST_F(IeccJob, NoTableTheTopBlocksAreImageBlocks) {
    Set("Internal ECC Starting Block #", 64);
    Bad(2, {3, 40});
    Up();
    EXPECT_TRUE(LogHas("BBMgr_MPF_IECC was built on Aug 15 2012 17:04:20  Int. ECC Block# :64 dbg:1"));
    // Table style answered, no table read: the factory marks count.
    EXPECT_TRUE(LogHas("Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{3, 40}));
    for (uint32_t b = 0; b < kBlocks; ++b) EXPECT_EQ(Selected(1, b), b < 30 || (b >= 32 && b < 62)) << b;
    ProgramVerify();
    for (uint32_t l = 32; l < 62; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(2, l < 40 ? l : l + 1, l)) << l;
    }
    EXPECT_TRUE(Holds(2, 2, 2) && Holds(2, 4, 3));
    EXPECT_EQ(Mgr()->GetNumBlocksPreProg(), 0);
}

TEST_F(IeccJob, OnChipEccFromTheStartBlock) {
    Set("Internal ECC Starting Block #", 40);
    ASSERT_FALSE(Init().has_value());
    EXPECT_EQ(Mgr()->QueryExpOnChipECCState(39), 0);
    EXPECT_EQ(Mgr()->QueryExpOnChipECCState(40), 15);
    EXPECT_EQ(Mgr()->QueryExpOnChipECCState(63), 15);
    Destroy();
    setup_.values.erase("Internal ECC Starting Block #");
    ASSERT_FALSE(Init().has_value());
    EXPECT_EQ(Mgr()->QueryExpOnChipECCState(0), 15);
    EXPECT_TRUE(LogHas("BBMgr_MPF_IECC was built on Aug 15 2012 17:04:20  Int. ECC Block# :0 dbg:1"));
}

}  // namespace
}  // namespace bbttest
