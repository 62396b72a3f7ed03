// The PAN boot-area schemes 0x7F and 0xA9 on the simulated programmer: the
// boot area's geometry rows, the replacements from the top of the area per
// socket, the two socket limits, and the job stop when the replacements run
// into the reserve.
#include <set>

#include "cust/CustFixture.h"
#include "reloc/PanBootArea.h"

namespace custtest {
namespace {

class PanJob : public CustJob {
protected:
    void SetUp() override {
        CustJob::SetUp();
        // 2048-byte pages, 64 pages per block: a boot area of 512 blocks
        // with a reserve of 32.
        dev_.blocks = 600;
        dev_.pagesPerBlock = 64;
        dev_.maxBad = 48;
        Scheme(0x7F);
    }
    // Expected replacement of each boot block below the reserve, from the
    // bad blocks of socket s: the k-th bad block takes the (k+1)-th good
    // block counted down from the top of the area.
    std::vector<uint32_t> Map(int s) const {
        const auto& v = cfg_.sockets[s].faults.factoryBadBlocks;
        const std::set<uint32_t> bad(v.begin(), v.end());
        std::vector<uint32_t> top;
        for (uint32_t b = 512; b-- > 0;)
            if (!bad.count(b)) top.push_back(b);
        std::vector<uint32_t> map(512);
        uint32_t k = 0;
        for (uint32_t j = 0; j < 512; ++j) map[j] = j;
        for (uint32_t j : bad)
            if (j < 480) map[j] = top[k++];
        return map;
    }
    std::vector<uint32_t> Translated(int s) {
        std::vector<uint32_t> out(480);
        for (uint32_t l = 0; l < 480; ++l) {
            u32 phys[4];
            Mgr()->BlockNumTranslate(l, phys);
            out[l] = phys[s];
        }
        return out;
    }
    static std::vector<uint32_t> Range(uint32_t from, uint32_t n) {
        std::vector<uint32_t> v(n);
        for (uint32_t i = 0; i < n; ++i) v[i] = from + i;
        return v;
    }
};

TEST_F(PanJob, BadBlocksOfTheAreaTakeGoodBlocksFromItsTop) {
    Bad(1, {3, 10, 511});
    Bad(2, {0 + 2, 479, 500, 509, 510});
    ASSERT_FALSE(Up(Image(16)).has_value());
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 480u);
    for (int s = 0; s < 4; ++s) {
        const auto want = Map(s);
        EXPECT_EQ(Translated(s), std::vector<uint32_t>(want.begin(), want.begin() + 480)) << s;
    }
    // The worked example: 3 to 510, 10 to 509, 511 inside the reserve kept.
    u32 phys[4];
    Mgr()->BlockNumTranslate(3, phys);
    EXPECT_EQ(phys[1], 510u);
    Mgr()->BlockNumTranslate(10, phys);
    EXPECT_EQ(phys[1], 509u);
    // Socket 2: the reserve's bad blocks 500, 509, 510 are stepped over.
    Mgr()->BlockNumTranslate(479, phys);
    EXPECT_EQ(phys[2], 508u);
    // Blocks from the reserve up leave the program range.
    for (uint32_t b : {0u, 479u}) EXPECT_TRUE(host_->SectorSelGet(1, b)) << b;
    for (uint32_t b : {480u, 511u, 599u}) EXPECT_FALSE(host_->SectorSelGet(1, b)) << b;
    // The image lands where the maps say, nothing else is written.
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(Holds(1, 510, 3));
    EXPECT_TRUE(Holds(1, 509, 10));
    EXPECT_TRUE(Holds(2, 511, 2));
    EXPECT_TRUE(Holds(0, 3, 3));
    EXPECT_FALSE(Holds(1, 3, 3));  // the bad block keeps its mark
    // The maps cover the boot area only.
    auto e = Run([&] { Mgr()->BlockNumTranslate(512, phys); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
}

TEST_F(PanJob, TheTwoLimits) {
    struct Case {
        uint32_t id;
        const char* text;  // nullptr: the socket passes
    };
    // 33 bad blocks, all above the boot area.
    const Case cases[] = {{0x7F, "Too many bad blocks in SKT3 (33 bad blks)"}, {0xA9, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TearDown();
        setup_ = sim::JobSetup{};
        SetUp();
        Scheme(c.id);
        Bad(1, Range(520, 33));
        ASSERT_FALSE(Up(Image(4)).has_value());
        if (c.text) {
            EXPECT_TRUE(LogHas(c.text));
            EXPECT_EQ(FailReportsOf(1u << 1), 1);
        } else {
            EXPECT_TRUE(host_->failReports().empty());
        }
    }
    // The Config scheme counts the boot area only, against its setting.
    TearDown();
    setup_ = sim::JobSetup{};
    SetUp();
    Scheme(0xA9);
    Set("# of Allowable Bad Blocks in Boot Area", 4);
    Bad(3, {1, 2, 3, 4, 5, 550});
    ASSERT_FALSE(Up(Image(4)).has_value());
    EXPECT_TRUE(LogHas("Too many bad blocks in Boot Storage Area of SKT1 (5 bad blks)"));
    EXPECT_EQ(FailReportsOf(1u << 3), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
}

TEST_F(PanJob, ReplacementsRunningIntoTheReserveStopTheJob) {
    // A larger allowance than the reserve lets the socket pass its check;
    // its 33 replacements cannot all come from above the reserve line.
    Scheme(0xA9);
    Set("# of Allowable Bad Blocks in Boot Area", 40);
    Bad(0, Range(100, 33));
    auto e = Up(Image(4));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Too many bad blocks in Device");
}

TEST_F(PanJob, ASocketAlreadyFailedDoesNotStopTheOthers) {
    // Socket 2 fails its limit; its map would run into the reserve, but it
    // is out of the job: the others go on and it gets no blocks.
    Bad(2, Range(100, 40));
    Bad(0, {7});
    ASSERT_FALSE(Up(Image(16)).has_value());
    EXPECT_TRUE(LogHas("Too many bad blocks in SKT2 (40 bad blks)"));
    EXPECT_EQ(FailReportsOf(1u << 2), 1);
    u32 phys[4];
    Mgr()->BlockNumTranslate(7, phys);
    EXPECT_EQ(phys[0], 511u);
    EXPECT_EQ(phys[2], 0xFFFFFFFFu);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(0, 511, 7));
    EXPECT_TRUE(Holds(3, 7, 7));
}

TEST_F(PanJob, GeometryRows) {
    struct Case {
        uint32_t main, pages, blocks, reserve;
        bool found;
    };
    const Case cases[] = {{512, 32, 1024, 32, true}, {2048, 64, 512, 32, true}, {4096, 64, 256, 16, true},
                          {2048, 32, 0, 0, false},   {1024, 64, 0, 0, false}};
    for (const Case& c : cases) {
        u32 n = 0, r = 0;
        EXPECT_EQ(PanBootArea::findNumBootBlocks(c.main, c.pages, n, r), c.found) << c.main << "/" << c.pages;
        if (c.found) EXPECT_EQ(std::make_pair(n, r), std::make_pair(c.blocks, c.reserve));
    }
    // A geometry without a row stops the job when the scheme is made.
    dev_.pagesPerBlock = 32;
    Start(Image(4));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Device with these parameters is not found in table");
}

TEST_F(PanJob, ConfigAllowanceDefaultsToTheReserve) {
    // Without the setting the boot area may hold R = 32 bad blocks; the
    // 33rd fails the socket (whose map then runs into the reserve, which
    // does not stop the others).
    Scheme(0xA9);
    Bad(0, Range(100, 32));
    Bad(1, Range(200, 33));
    ASSERT_FALSE(Up(Image(4)).has_value());
    EXPECT_TRUE(LogHas("Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"));
    EXPECT_EQ(FailReportsOf(1u << 1), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    // Socket 0's 32 replacements take exactly the blocks 511 .. 480.
    u32 phys[4];
    Mgr()->BlockNumTranslate(100, phys);
    EXPECT_EQ(phys[0], 511u);
    Mgr()->BlockNumTranslate(131, phys);
    EXPECT_EQ(phys[0], 480u);
}

TEST_F(PanJob, ASocketFailedByTheFrameworkDoesNotStopTheOthers) {
    // The framework's own limit (48 here: 49 bad blocks) takes socket 0
    // out; the Config allowance of 60 lets it pass the scheme's check, and
    // its map would run into the reserve.  The job goes on without it.
    Scheme(0xA9);
    Set("# of Allowable Bad Blocks in Boot Area", 60);
    Bad(0, Range(100, 49));
    Bad(1, {7});
    auto e = Up(Image(16));
    ASSERT_FALSE(e.has_value()) << e->text;
    EXPECT_EQ(FailReportsOf(1u << 0), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    u32 phys[4];
    Mgr()->BlockNumTranslate(7, phys);
    EXPECT_EQ(phys[1], 511u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(1, 511, 7));
}

}  // namespace
}  // namespace custtest
