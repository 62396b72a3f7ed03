// The 1000-logical-block zone skip schemes on a 2048-block device: the
// image's place on each device with bad blocks in several zones, the block
// counts, the per-zone verdicts and the factory-mark column setting.
#include "bbm/BbmFixture.h"
#include "cust/skip/BBMgr_2_1000_LogBlock_Skip.h"
#include "cust/skip/SkipJob.h"

namespace custtest {
namespace {

constexpr uint32_t kFirst = 0x15;   // "1000 Logical Block Skip"
constexpr uint32_t kSecond = 0x36;  // "1000 Logical Block Skip 2.0"

// Where logical block l lands, from the zone rule: the zone of l and l's
// index in it, then the index-th good block from the zone's first block.
uint32_t RefZone(uint32_t id, uint32_t l, const std::set<uint32_t>& bad) {
    uint32_t z, i;
    if (id == kFirst) {
        z = l <= 1000 ? 0 : (l - 1) / 1000;
        i = z == 0 ? l : l - (1000 * z + 1);
    } else {
        z = l / 1000;
        i = l % 1000;
    }
    uint32_t n = 0;
    for (uint32_t p = 1024 * z;; ++p)
        if (!bad.count(p) && n++ == i) return p;
}

std::vector<uint32_t> Span(uint32_t from, uint32_t count) {
    std::vector<uint32_t> r;
    for (uint32_t b = from; b < from + count; ++b) r.push_back(b);
    return r;
}

class ZoneSkip : public SkipJob {
protected:
    void SetUp() override {
        SkipJob::SetUp();
        dev_.blocks = 2048;
        dev_.pagesPerBlock = 2;
        dev_.maxBad = 48;
    }
    // Bad blocks of each socket, as sets.
    std::set<uint32_t> bad_[4];
    void BadSets() {
        for (int s = 0; s < 4; ++s) Bad(s, {bad_[s].begin(), bad_[s].end()});
    }
    void ExpectZoneLayout(uint32_t id, int s, uint32_t logical) {
        std::set<uint32_t> used;
        for (uint32_t l = 0; l < logical; ++l) {
            const uint32_t p = RefZone(id, l, bad_[s]);
            EXPECT_TRUE(used.insert(p).second) << "socket " << s << ": block " << p << " used twice";
            EXPECT_TRUE(Holds(s, p, l)) << "socket " << s << " logical " << l << " on " << p;
        }
        for (uint32_t p = 0; p < dev_.blocks; ++p)
            if (!used.count(p) && !bad_[s].count(p)) EXPECT_TRUE(Erased(s, p)) << "socket " << s << " block " << p;
    }
};

TEST_F(ZoneSkip, BlockCountsPerZoneCount) {
    struct Case {
        uint32_t id, blocks, prog;
    } const cases[] = {
        {kFirst, 2048, 2001}, {kSecond, 2048, 2000},
        // One whole zone and a partial one.
        {kFirst, 1500, 1477}, {kSecond, 1500, 1476},
        {kFirst, 1024, 1001}, {kSecond, 1024, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id << std::dec << " on " << c.blocks);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(c.id);
        dev_.blocks = c.blocks;
        ASSERT_FALSE(Up(Image(4)).has_value());
        EXPECT_EQ(Mgr()->NumBlocksProgGet(), c.prog);
        EXPECT_EQ(Mgr()->NumBlocksReadGet(), c.prog);
    }
}

TEST_F(ZoneSkip, ZoneBoundariesWithoutBadBlocks) {
    struct Case {
        uint32_t id, logical, phys;
    } const cases[] = {
        {kFirst, 0, 0},       {kFirst, 1000, 1000}, {kFirst, 1001, 1024},
        {kFirst, 2000, 2023}, {kSecond, 999, 999},  {kSecond, 1000, 1024},
        {kSecond, 1999, 2023},
    };
    for (uint32_t id : {kFirst, kSecond}) {
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(id);
        ASSERT_FALSE(Up(Image(4)).has_value());
        for (const auto& c : cases) {
            if (c.id != id) continue;
            u32 phys[4];
            MustRun([&] { Mgr()->BlockNumTranslate(c.logical, phys); });
            for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], c.phys) << std::hex << id << std::dec << " " << c.logical;
        }
    }
}

// A bad block moves the image only up to the end of its own zone.
TEST_F(ZoneSkip, BadBlocksShiftOnlyTheirZone) {
    bad_[1] = {500};
    bad_[2] = {1, 1023, 1024, 1030, 2047};
    for (uint32_t b : Span(1000, 22)) bad_[3].insert(b);  // zone 0's spare blocks and more
    for (uint32_t id : {kFirst, kSecond}) {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(id);
        BadSets();
        const uint32_t n = id == kFirst ? 2001 : 2000;
        ASSERT_FALSE(Up(Image(n, id)).has_value());
        EXPECT_EQ(host_->failReports().size(), 0u);
        EXPECT_EQ(ProgramAll(64), 0);
        EXPECT_EQ(VerifyAll(64), 0);
        for (int s = 0; s < 4; ++s) ExpectZoneLayout(id, s, n);
        // Worked by hand: bad 500 moves logical 500 to 501, and the first
        // logical block of zone 1 still starts it.
        EXPECT_TRUE(Holds(1, 501, 500));
        EXPECT_TRUE(Holds(1, 1024, id == kFirst ? 1001 : 1000));
        // Bad 1024 on socket 2 moves zone 1's first block to 1025.
        EXPECT_TRUE(Holds(2, 1025, id == kFirst ? 1001 : 1000));
    }
}

TEST_F(ZoneSkip, FirstSchemeAllowsAtMost22BadBlocksPerZone) {
    Scheme(kFirst);
    for (uint32_t b : Span(1100, 22)) bad_[1].insert(b);      // zone 1: 22, accepted
    for (uint32_t b : Span(1024, 23)) bad_[2].insert(b);      // zone 1: 23
    for (uint32_t b : Span(10, 23)) bad_[3].insert(b);    // zone 0: 23
    BadSets();
    ASSERT_FALSE(Up(Image(2001)).has_value());
    EXPECT_TRUE(LogHas("Too many bad blocks in DUT3 (Zone 1: 23 blks)"));
    EXPECT_TRUE(LogHas("Too many bad blocks in DUT4 (Zone 0: 23 blks)"));
    EXPECT_FALSE(LogContains("DUT2"));
    EXPECT_EQ(FailReports(), 2);
    EXPECT_TRUE(FailedBadBlocks(0x4));
    EXPECT_TRUE(FailedBadBlocks(0x8));
    EXPECT_EQ(ProgramAll(64), 0);
    ExpectZoneLayout(kFirst, 1, 2001);
    ExpectZoneLayout(kFirst, 0, 2001);
}

TEST_F(ZoneSkip, FirstSchemeCountsWholeZonesOnly) {
    // 1500 blocks: one whole zone; bad blocks in the partial zone are not
    // counted against a zone.
    dev_.blocks = 1500;
    Scheme(kFirst);
    for (uint32_t b : Span(1100, 30)) bad_[1].insert(b);
    for (uint32_t b : Span(100, 23)) bad_[2].insert(b);
    BadSets();
    ASSERT_FALSE(Up(Image(4)).has_value());
    // The 30 tail blocks are not held against a zone's 22, but the job's
    // last logical block (1476, at 1499 without bad blocks) has no block left
    // on that device: it fails for that, alone.
    EXPECT_EQ(FailReports(), 2);
    EXPECT_TRUE(LogHas("Too many bad blocks in DUT3 (Zone 0: 23 blks)"));
    EXPECT_TRUE(LogHas("Too many bad blocks in DUT2 (Zone 1: 30 blks)"));
    u32 phys[4];
    MustRun([&] { Mgr()->BlockNumTranslate(1001, phys); });
    EXPECT_EQ(phys[0], 1024u);
    EXPECT_EQ(phys[1], 1024u);
    MustRun([&] { Mgr()->BlockNumTranslate(1076, phys); });
    EXPECT_EQ(phys[1], 1099u);
    MustRun([&] { Mgr()->BlockNumTranslate(1077, phys); });
    EXPECT_EQ(phys[0], 1100u);
    EXPECT_EQ(phys[1], 1130u);
}

// The second scheme sets no fixed count per zone; a socket fails only when
// a zone's bad blocks would push its last logical block in the job beyond
// the zone, onto blocks of the next zone.
TEST_F(ZoneSkip, SecondSchemeFailsASocketWhoseZoneOverflows) {
    Scheme(kSecond);
    for (uint32_t b : Span(900, 25)) bad_[1].insert(b);   // zone 0: 25, overflows
    for (uint32_t b : Span(900, 24)) bad_[2].insert(b);   // zone 0: 24, fits exactly
    for (uint32_t b : Span(1500, 25)) bad_[3].insert(b);  // zone 1: 25, would pass the device end
    BadSets();
    ASSERT_FALSE(Up(Image(2000)).has_value());
    EXPECT_TRUE(LogHas("Too many bad blocks in DUT2 (Zone 0: 25 blks)"));
    EXPECT_TRUE(LogHas("Too many bad blocks in DUT4 (Zone 1: 25 blks)"));
    EXPECT_FALSE(LogContains("DUT3"));
    EXPECT_EQ(FailReports(), 2);
    EXPECT_TRUE(FailedBadBlocks(0x2));
    EXPECT_TRUE(FailedBadBlocks(0x8));
    EXPECT_EQ(ProgramAll(64), 0);
    EXPECT_EQ(VerifyAll(64), 0);
    ExpectZoneLayout(kSecond, 2, 2000);
    EXPECT_TRUE(Holds(2, 1023, 999));
    ExpectZoneLayout(kSecond, 0, 2000);
    // The failed sockets got nothing.
    for (uint32_t b = 0; b < dev_.blocks; ++b) {
        EXPECT_TRUE(bad_[1].count(b) || Erased(1, b)) << b;
        EXPECT_TRUE(bad_[3].count(b) || Erased(3, b)) << b;
    }
}

// A device with blocks beyond its whole zones (1100 blocks: zone 1 holds
// blocks 1024 to 1099) places its last logical blocks there with no room to
// spare: a bad block in that tail leaves a device no block for the job's
// last logical block.  That device fails alone at the power-up; the others
// are programmed and verified (the job is not stopped in the middle).
TEST_F(ZoneSkip, ABadBlockInThePartialZoneFailsOnlyItsDevice) {
    for (uint32_t id : {kFirst, kSecond}) {
        SCOPED_TRACE(id);
        if (alg_) Destroy();
        setup_.values.clear();
        for (auto& b : bad_) b.clear();
        dev_.blocks = 1100;
        Scheme(id);
        bad_[1] = {1050};
        bad_[2] = {500, 1023};
        BadSets();
        const uint32_t prog = id == kFirst ? 1077 : 1076;
        const auto e = Up(Image(prog));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line;
        EXPECT_EQ(Mgr()->NumBlocksProgGet(), prog);
        EXPECT_TRUE(LogHas("Too many bad blocks in DUT2 (Zone 1: 1 blks)"));
        EXPECT_EQ(FailReports(), 1);
        EXPECT_TRUE(FailedBadBlocks(0x2));
        EXPECT_EQ(ProgramAll(64), 0);
        EXPECT_EQ(VerifyAll(64), 0);
        for (int s : {0, 2, 3}) ExpectZoneLayout(id, s, prog);
    }
}

TEST_F(ZoneSkip, MarkColumnSetting) {
    struct Case {
        uint32_t id;
        bool set;
        uint32_t value;
        uint32_t want;
    } const cases[] = {
        {kFirst, true, 1, 53},
        {kFirst, true, 2, 0},
        {kFirst, false, 0, 0},
        // The second scheme does not read the setting.
        {kSecond, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id << std::dec << " " << c.set << " " << c.value);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(c.id);
        if (c.set) Set("Bad Block Marker Offset", c.value);
        dev_.markColumn = c.want;
        Bad(1, {7});
        ASSERT_FALSE(Up(Image(4)).has_value());
        EXPECT_EQ(Mgr()->GetBadBlockMarkOffset(), c.want);
        // The scan reads the mark where the scheme says.
        EXPECT_EQ(Listed(1), (std::set<uint32_t>{7}));
    }
    // A mark at spare word 53 is not seen when the scan reads word 0.
    if (alg_) Destroy();
    setup_.values.clear();
    Scheme(kSecond);
    Set("Bad Block Marker Offset", 1);
    dev_.markColumn = 53;
    Bad(1, {7});
    ASSERT_FALSE(Up(Image(4)).has_value());
    EXPECT_TRUE(Listed(1).empty());
}

}  // namespace
}  // namespace custtest

namespace {

class ZoneVerdict : public BbmFixture {};

// The overflow verdict looks only at the logical blocks in the job: with
// 900 user blocks, 30 bad blocks early in zone 0 leave them all inside it.
TEST_F(ZoneVerdict, SecondSchemeJudgesOnlyTheBlocksInTheJob) {
    Geometry g;
    g.userBlocks = 900;
    auto* m = Make<BBMgr_2_1000_LogBlock_Skip>(g);
    m->Initialize();
    std::vector<u32> bad[4];
    for (u32 b = 50; b < 80; ++b) bad[1].push_back(b);
    EXPECT_FALSE(PowerUp(m, bad));
    EXPECT_TRUE(host_->failReports().empty());
    u32 phys[4];
    m->BlockNumTranslate(899, phys);
    EXPECT_EQ(phys[1], 929u);
    // Zone 0 with all 1000 logical blocks in the job would overflow.
    Release();
    g.userBlocks = 1000;
    m = Make<BBMgr_2_1000_LogBlock_Skip>(g);
    m->Initialize();
    EXPECT_FALSE(PowerUp(m, bad));
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].mask, 0x2);
}

}  // namespace
