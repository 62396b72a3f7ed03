// The HIFFS relocation map ("MTK_MTD_MP", 0xD6) on the simulated
// programmer: the two map blocks at the bottom of the reserved area, the
// map page of each socket, the replacements from the top and the blocks the
// job leaves alone.
#include <set>

#include "ffx/v33_hcc_hiffs/Ffx2Fixture.h"

namespace ffx2test {
namespace {

// The map page from its field list: copy 2 (flag 1) or copy 1 (flag 0).
struct MapSpec {
    uint32_t m = 0, base = 0;
    std::set<uint32_t> mapBlocks, badInArea;
    std::map<uint32_t, uint32_t> replacements;  // replacement block -> bad block
};
Bytes ExpectedMap(const MapSpec& s, bool copy2, uint32_t pageBytes) {
    Bytes p(pageBytes, 0xFF);
    p[0] = 0x0E, p[1] = 0xC7, p[2] = 0xB3, p[3] = 0x5D;
    p[4] = copy2 ? 1 : 0;
    for (int i = 5; i < 12; ++i) p[i] = 0;
    auto entry = [&](uint32_t block) -> uint8_t* {
        const uint32_t k = block - s.base;
        return k < 120 ? &p[12 + 4 * k] : nullptr;
    };
    for (uint32_t k = 0; k < 120; ++k) PutLe32(p, 12 + 4 * k, k < s.m + 2 ? 0x00FFFFFFu : 0xFFFFFFFFu);
    for (uint32_t b : s.mapBlocks) entry(b)[0] = 0xFC;
    for (uint32_t b : s.badInArea)
        if (uint8_t* e = entry(b)) e[0] = 0xF9;
    for (auto& r : s.replacements) {
        uint8_t* e = entry(r.first);
        e[0] = uint8_t(r.second), e[1] = uint8_t(r.second >> 8), e[2] = uint8_t(r.second >> 16), e[3] = 0;
    }
    for (int i = 492; i < 508; ++i) p[i] = 0;
    uint32_t sum = 0;
    for (int w = 0; w < 127; ++w) sum += Le32(p, 4 * w);
    PutLe32(p, 508, sum);
    return p;
}

class HiffsJob : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(0xD6);
        dev_.busWidth = 8;
    }
};

// 2048 blocks, m = 40: base 2006; the image's logical 2006 and 2007 carry the
// map copies, logical 2008 .. 2047 lie in the reserve and stay erased.
TEST_F(HiffsJob, MapBlocksReplacementsAndTheReserve) {
    dev_.blocks = 2048;
    dev_.pagesPerBlock = 2;
    dev_.maxBad = 40;
    Bad(1, {100});
    Bad(2, {100, 2006});
    Bad(3, {100, 101, 2047});
    UpDev(2048);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(DebugHas("BBMgr_TD_HIFFS: ctor"));
    EXPECT_TRUE(DebugHas("BBMgr_TD_HIFFS::Initialize()"));
    EXPECT_TRUE(LogHas("The two sectors(#2007, #2006) of sector table are reserved as 'BBM map blocks' and there "
                       "should be empty in your data file\n"));
    EXPECT_TRUE(LogHas("The blocks #2008 to #2047 of the data file lie in the bad block reserved area and are not "
                       "programmed\n"));
    EXPECT_EQ(Translate(2006), (std::vector<uint32_t>{2006, 2006, 2007, 2006}));
    EXPECT_EQ(Translate(2007), (std::vector<uint32_t>{2007, 2007, 2008, 2007}));
    EXPECT_EQ(Translate(100), (std::vector<uint32_t>{100, 2047, 2047, 2046}));
    EXPECT_EQ(Translate(101), (std::vector<uint32_t>{101, 101, 101, 2045}));

    MapSpec spec[4];
    for (auto& s : spec) s.m = 40, s.base = 2006;
    spec[0].mapBlocks = spec[1].mapBlocks = spec[3].mapBlocks = {2006, 2007};
    spec[1].replacements = {{2047, 100}};
    spec[2].mapBlocks = {2007, 2008};
    spec[2].badInArea = {2006};
    spec[2].replacements = {{2047, 100}};
    spec[3].badInArea = {2047};
    spec[3].replacements = {{2046, 100}, {2045, 101}};
    // The entries of the edge cases, byte by byte.
    const Bytes m0 = ExpectedMap(spec[0], true, 2112);
    EXPECT_EQ(Sub(m0, 12, 8), (Bytes{0xFC, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(Sub(m0, 12 + 4 * 41, 8), (Bytes{0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Sub(ExpectedMap(spec[1], true, 2112), 12 + 4 * 41, 4), (Bytes{0x64, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Sub(ExpectedMap(spec[2], true, 2112), 12, 4), (Bytes{0xF9, 0xFF, 0xFF, 0x00}));

    ProgramBlocks({{96, 8}, {2000, 48}});
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const uint32_t map2 = s == 2 ? 2008 - 1 : 2006, map1 = s == 2 ? 2008 : 2007;
        EXPECT_EQ(Page(s, map2, 0), ExpectedMap(spec[s], true, 2112));
        EXPECT_EQ(Page(s, map1, 0), ExpectedMap(spec[s], false, 2112));
        EXPECT_EQ(Page(s, map2, 1), ImagePage(2006, 1));
        EXPECT_EQ(Page(s, map1, 1), ImagePage(2007, 1));
        for (uint32_t l = 2000; l < 2006; ++l) EXPECT_TRUE(Holds(s, l, l)) << l;
        for (uint32_t l = 96; l < 104; ++l) {
            uint32_t phys = l;
            if (l == 100 && s != 0) phys = s == 3 ? 2046 : 2047;
            if (l == 101 && s == 3) phys = 2045;
            EXPECT_TRUE(Holds(s, phys, l)) << l;
        }
        std::set<uint32_t> used = {map1, map2, 2045, 2046, 2047, 2006};
        for (uint32_t b = 2008; b < 2048; ++b)
            if (!used.count(b)) ASSERT_TRUE(Erased(s, b)) << b;
    }
    EXPECT_TRUE(Erased(0, 2047));
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgr_TD_HIFFS: dtor"));
}

// A shorter image keeps its blocks: the map copies are its logical a - 2
// and a - 1, far below the reserve.
TEST_F(HiffsJob, ShortImage) {
    dev_.blocks = 256;
    dev_.userBlocks = 100;
    dev_.pagesPerBlock = 4;
    dev_.maxBad = 6;  // base 248
    Bad(0, {20});
    UpDev(100);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 100u);
    EXPECT_EQ(Translate(93), (std::vector<uint32_t>{249, 249, 249, 249}));
    EXPECT_EQ(Translate(92), (std::vector<uint32_t>{248, 248, 248, 248}));
    EXPECT_EQ(Translate(20), (std::vector<uint32_t>{255, 20, 20, 20}));
    ProgramBlocks({{16, 8}, {88, 12}});
    MapSpec sp;
    sp.m = 6, sp.base = 248, sp.mapBlocks = {248, 249}, sp.replacements = {{255, 20}};
    EXPECT_EQ(Page(0, 248, 0), ExpectedMap(sp, true, 2112));
    EXPECT_EQ(Page(0, 249, 0), ExpectedMap(sp, false, 2112));
    EXPECT_TRUE(Holds(0, 255, 20));
    for (uint32_t l : {88u, 91u, 94u, 99u}) EXPECT_TRUE(Holds(0, l, l)) << l;
    EXPECT_TRUE(Erased(0, 92));
    EXPECT_TRUE(Erased(0, 93));
}

// With m = 120 the area has two blocks more than the map has entries: the
// replacements start at the highest block the map describes, and a socket
// whose replacements would reach the map blocks fails.
TEST_F(HiffsJob, LargestReserveAndASocketThatDoesNotFit) {
    dev_.blocks = 256;
    dev_.pagesPerBlock = 2;
    dev_.maxBad = 120;  // base 134, map entries for 134 .. 253
    std::vector<uint32_t> bad118, bad119;
    for (uint32_t b = 1; b <= 119; ++b) (b <= 118 ? bad118 : bad119).push_back(b);
    bad119.insert(bad119.begin(), bad118.begin(), bad118.end());
    Bad(0, bad118);
    Bad(1, bad119);
    UpDev(256);
    EXPECT_TRUE(LogHas("No free reserved block to replace bad block 119 at dut1"));
    EXPECT_TRUE(Failed(0x02));
    EXPECT_FALSE(Failed(0x01));
    EXPECT_EQ(Translate(1)[0], 253u);
    EXPECT_EQ(Translate(118)[0], 136u);
    ProgramBlocks({{134, 2}});
    MapSpec sp;
    sp.m = 120, sp.base = 134, sp.mapBlocks = {134, 135};
    for (uint32_t b = 1; b <= 118; ++b) sp.replacements[254 - b] = b;
    EXPECT_EQ(Page(0, 134, 0), ExpectedMap(sp, true, 2112));
    EXPECT_EQ(Page(0, 135, 0), ExpectedMap(sp, false, 2112));
}

TEST_F(HiffsJob, MoreThan120AllowedBadBlocksStopTheJob) {
    dev_.blocks = 256;
    dev_.pagesPerBlock = 2;
    dev_.maxBad = 121;
    StartDev(1, false);
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Too many bad block allowed");
    EXPECT_TRUE(LogHas("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"));
}

}  // namespace
}  // namespace ffx2test
