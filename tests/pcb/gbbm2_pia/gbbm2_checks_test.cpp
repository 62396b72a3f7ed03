// "Samsung GBBM2": the layout checks and settings that stop the job at
// Initialize, the sockets failed for their bad blocks, and the page sizes
// whose PCB pages the scheme cannot build.
#include "pcb/PcbFixture.h"
#include "pcb/BBMgr_GBBM2.h"

namespace pcbtest {
namespace {

class Gbbm2Checks : public PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        Scheme(0x21);
        Layout(1, 6, 24, 8);
        Set("OS: Start block", 0);
        Set("OS: Number of blocks", 0);
    }
};

struct LayoutCase {
    const char* name;
    uint32_t uba, unlocked, rbaStart, rbaCount, userBlocks;
    const char* text;  // null: the layout stands
};

class Gbbm2Layout : public Gbbm2Checks, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Gbbm2Layout, InitializeChecksTheLayoutInOrder) {
    const LayoutCase& c = GetParam();
    Layout(c.uba, c.unlocked, c.rbaStart, c.rbaCount);
    dev_.userBlocks = c.userBlocks;
    Start(1);
    auto e = Run([&] { alg_->Initialize(); });
    if (!c.text) {
        EXPECT_FALSE(e.has_value()) << e->text;
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gbbm2Layout,
    ::testing::Values(LayoutCase{"Fits", 1, 6, 24, 8, 0, nullptr},
                      LayoutCase{"ImageLargerThanDevice", 1, 6, 24, 8, 33, "Image blks exceed device blks"},
                      LayoutCase{"UbaAtDeviceEnd", 32, 33, 24, 8, 0, "UBA area exceeds device size."},
                      LayoutCase{"RbaBeyondEnd", 1, 6, 24, 9, 0, "RBA area exceeds device size."},
                      LayoutCase{"RbaShortOfEnd", 1, 6, 24, 7, 0, "RBA area is not at the end of the device"},
                      LayoutCase{"UbaAtRbaStart", 24, 24, 24, 8, 0, "UBA start block is in RBA area."},
                      LayoutCase{"UnlockedBelowUba", 5, 4, 24, 8, 0, "Start of second partition is below UBA start"},
                      LayoutCase{"UnlockedAtUba", 5, 5, 24, 8, 0, nullptr},
                      LayoutCase{"UnlockedAtRba", 1, 24, 24, 8, 0, "Start of second partition overlaps with RBA area"},
                      // Fewer than the three PCB blocks: refused before the
                      // bad-block allowance is derived from it.
                      LayoutCase{"RbaSmallerThanThePcbs", 1, 6, 30, 2, 0, "RBA area too small for the PCB blocks"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Gbbm2Checks, MissingSettingsStopTheJob) {
    for (const char* key : {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block",
                            "UBA area: Start block", "OS: Start block", "OS: Number of blocks"}) {
        SetUp();
        setup_.values.erase(key);
        Start(1);
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value()) << key;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, std::string("Missing parameter: ") + key);
        Destroy();
        TearDown();
    }
}

TEST_F(Gbbm2Checks, InitializeLogsTheLayoutAndSelectsThePcbBlocks) {
    setup_.deselected[0] = {23, 24, 25};
    setup_.deselected[1] = {23, 24, 25};
    Start(26);
    MustRun([&] { alg_->Initialize(); });
    EXPECT_TRUE(LogHas(*host_, "m_usRBAStartNo=24, m_usRBABlkAmount=8"));
    EXPECT_TRUE(LogHas(*host_, "m_usUBAStartNo=1"));
    EXPECT_TRUE(LogHas(*host_, "m_UnlockedAreaStartBlk=6"));
    for (uint32_t b : {23u, 24u, 25u}) {
        EXPECT_TRUE(host_->SectorSelGet(0, b)) << b;
        EXPECT_TRUE(host_->SectorSelGet(1, b)) << b;
    }
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 26u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksReadGet(), 23u);
}

TEST_F(Gbbm2Checks, TooManyBadBlocksFailOnlyThatSocket) {
    Bad(0, {2, 3, 4, 5, 6});       // exactly the allowance of 8 - 3
    Bad(3, {2, 3, 4, 5, 6, 7});    // one more
    Up(26);
    EXPECT_TRUE(LogHas(*host_, "To many bad blocks on Skt1, need:6 blocks"));
    EXPECT_TRUE(Reported(*host_, 0x8));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();
    // Socket 0 used up its whole RBA: 24, 25 PCBs, 31 top, then 30..27 for
    // the locked blocks 2..5 and 26 for the unlocked block 6.
    BBMgr_GBBM2* g = static_cast<BBMgr_GBBM2*>(alg_->Scheme());
    EXPECT_EQ(g->PcbBlock(2, 0), 31u);
    Bytes expectMap = Map({{2, 6}, {3, 5}, {4, 4}, {5, 3}});
    Bytes got = Page(0, 31, 1);
    EXPECT_EQ(Sub(got, 0, 512), Stored(Padded(expectMap, 512), Swapped()));
    EXPECT_TRUE(Holds(0, 26, 5));
}

TEST_F(Gbbm2Checks, A128thMapEntryFailsTheSocketAnd127AreWritten) {
    // 256 blocks of 4 pages: UBA 1, unlocked from 6, RBA 120..255 (136
    // blocks, so the allowance of 133 lets 128 bad blocks through the
    // replacement count).  ImageCount = 256 - 1 - 136 = 119.
    dev_.blocks = 256;
    dev_.pagesPerBlock = 4;
    Layout(1, 6, 120, 136);
    std::vector<uint32_t> bad;
    for (uint32_t b = 2; b < 120; ++b) bad.push_back(b);  // 118 image blocks
    std::vector<uint32_t> bad0 = bad, bad1 = bad;
    for (uint32_t b = 121; b < 131; ++b) bad0.push_back(b);  // 128 in all
    for (uint32_t b = 121; b < 130; ++b) bad1.push_back(b);  // 127 in all
    Bad(0, bad0);
    Bad(1, bad1);
    Up(122);
    EXPECT_TRUE(LogHas(*host_, "Map table is too small for 128 blocks on DUT1 \n"));
    EXPECT_TRUE(Reported(*host_, 0x1));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();

    // Socket 1: top PCB 255; the locked blocks 2..5 take 254..251; the RBA
    // PCBs are 120 and 130 (121..129 bad); the unlocked blocks 6..119 take
    // 131..244.  Bad RBA blocks keep their number and are in no map.
    BBMgr_GBBM2* g = static_cast<BBMgr_GBBM2*>(alg_->Scheme());
    EXPECT_EQ(g->PcbBlock(0, 1), 120u);
    EXPECT_EQ(g->PcbBlock(1, 1), 130u);
    EXPECT_EQ(g->PcbBlock(2, 1), 255u);
    std::vector<std::pair<uint32_t, uint32_t>> locked, unlocked;
    for (uint32_t b = 2; b < 6; ++b) locked.push_back({b, 254 - (b - 2) - 120});
    for (uint32_t b = 6; b < 120; ++b) unlocked.push_back({b, 131 + (b - 6) - 120});
    EXPECT_EQ(Sub(Page(1, 120, 0), 0, 512), Stored(Padded(Header("ULOCKPCH", 130), 512), Swapped()));
    EXPECT_EQ(Sub(Page(1, 120, 1), 0, 512), Stored(Padded(Map(unlocked), 512), Swapped()));
    EXPECT_EQ(Sub(Page(1, 255, 1), 0, 512), Stored(Padded(Map(locked), 512), Swapped()));
    EXPECT_TRUE(Holds(1, 244, 118));
    EXPECT_TRUE(Holds(1, 251, 4));
}

TEST_F(Gbbm2Checks, LogicalBlocksBeyondThePcbsAreRefused) {
    Up(26);
    BadBlockMgr* s = alg_->Scheme();
    u32 phys[4];
    MustRun([&] { s->BlockNumTranslate(25, phys); });
    EXPECT_EQ(phys[0], 31u);
    auto e = MustFail([&] { s->BlockNumTranslate(26, phys); });
    EXPECT_EQ(e.code, 40u);
    e = MustFail([&] { s->BlockNumTranslate(27, phys); });
    EXPECT_EQ(e.code, 40u);
}

TEST_F(Gbbm2Checks, PagesOf2048WordsStopAtTheFirstPcbPage) {
    dev_.busWidth = 8;
    Up(26);
    const uint32_t n = 26;
    int r = -1;
    auto e = Run([&] { r = Window(true, 0, n, 4); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->text, "Under development.");
    // The image blocks before the PCBs were written.
    EXPECT_TRUE(Holds(0, 1, 0));
    EXPECT_TRUE(Holds(2, 20, 19));
}

}  // namespace
}  // namespace pcbtest
