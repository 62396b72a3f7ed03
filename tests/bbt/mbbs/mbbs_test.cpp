// "Multi bad block scheme multi partition style" (0xF3) end to end: the
// "ALG_MBBS" partitions with their strategy by index (identity, pairs,
// forward skip), blocks without a physical block left unprogrammed per
// socket, the shortage messages and socket failures, and the settings the
// scheme refuses.
#include <functional>
#include <set>

#include "bbt/mbbs/MbbsJob.h"

#include "bbt/BBMgr_MBBS_MPF.h"

namespace bbttest {
namespace {

constexpr uint32_t kNo = 0xFFFFFFFFu;

// Where each logical block lands on a socket with these bad blocks, from
// the strategies' definitions: identity keeps good blocks in place; pairs
// (Start, Start + 1), ... stay in place only when both are good; skip
// takes the next good block from Start on.
std::vector<uint32_t> RefMap(const std::vector<MPart>& parts, int b0, int b1, const std::set<uint32_t>& bad) {
    std::vector<uint32_t> map(kBlocks, kNo);
    auto good = [&](uint32_t b) { return b < kBlocks && !bad.count(b); };
    for (int i = 0; i < int(parts.size()); ++i) {
        const MPart& p = parts[size_t(i)];
        const uint32_t end = p.start + p.size;  // exclusive
        if (i <= b0) {
            for (uint32_t b = p.start; b < end; ++b)
                if (good(b)) map[b] = b;
        } else if (i <= b1) {
            for (uint32_t b = p.start; b < end; b += 2)
                if (good(b) && good(b + 1)) {
                    map[b] = b;
                    if (b + 1 < end) map[b + 1] = b + 1;
                }
        } else {
            uint32_t phys = p.start;
            for (uint32_t l = p.start; l < end; ++l, ++phys) {
                while (phys < kBlocks && !good(phys)) ++phys;
                map[l] = phys < kBlocks ? phys : kNo;
            }
        }
    }
    return map;
}

class MbbsJob : public MbbsJobBase {
protected:
    void SetUp() override {
        MbbsJobBase::SetUp();
        Scheme(0xF3);
    }
    void Bbs(int i, uint32_t v) { Set("ALG_MBBS: BBS " + std::to_string(i) + " partition", v); }
    BBMgr_MBBS_MPF* Mbbs() const { return static_cast<BBMgr_MBBS_MPF*>(Mgr()); }
};

// Identity, pairs and two skip partitions in one job, each socket with
// other bad blocks: every image block is where its strategy puts it, and a
// block without a physical block is not programmed on that socket.
TEST_F(MbbsJob, StrategiesPlaceEachSocketsBlocks) {
    const std::vector<MPart> parts = {{0, 10, 10}, {10, 10, 10}, {20, 18, 20}, {40, 20, 24}};
    Layout(parts);
    const std::vector<std::set<uint32_t>> bad = {{}, {3, 13}, {41, 42}, {27, 52, 53}};
    for (int s = 0; s < 4; ++s) Bad(s, std::vector<uint32_t>(bad[size_t(s)].begin(), bad[size_t(s)].end()));
    Up();
    EXPECT_EQ(Mbbs()->BbsPartition(0), 0);
    EXPECT_EQ(Mbbs()->BbsPartition(1), 1);
    // The partitions' reserve blocks hold no image data.
    for (uint32_t b = 0; b < kBlocks; ++b) {
        const bool image = b < 38 || (b >= 40 && b < 60);
        EXPECT_EQ(Selected(1, b), image) << b;
    }
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());

    EXPECT_EQ(Phys(3), (std::vector<uint32_t>{3, kNo, 3, 3}));
    EXPECT_EQ(Phys(12), (std::vector<uint32_t>{12, kNo, 12, 12}));  // pair 12/13, 13 bad
    EXPECT_EQ(Phys(41), (std::vector<uint32_t>{41, 41, 43, 41}));
    EXPECT_EQ(Phys(27), (std::vector<uint32_t>{27, 27, 27, 28}));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto map = RefMap(parts, 0, 1, bad[size_t(s)]);
        for (uint32_t l = 0; l < kBlocks; ++l) {
            if (!Selected(1, l)) continue;
            if (map[l] == kNo) {
                if (!bad[size_t(s)].count(l)) EXPECT_TRUE(Erased(s, l)) << l;  // good but unpaired
                else EXPECT_TRUE(Erased(s, l, 1)) << l;                        // only the factory mark
            } else {
                EXPECT_TRUE(Holds(s, map[l], l)) << l << " -> " << map[l];
            }
        }
    }
}

// The strategy boundaries: without settings partition 0 is the identity,
// partition 1 the pair and the rest skip partitions; -1 makes every
// partition a skip partition.
TEST_F(MbbsJob, StrategyBoundariesFromTheSettings) {
    struct Case {
        const char* name;
        std::function<void()> set;
        uint32_t at5, at14, at25;  // socket 0, bad blocks 5, 15 and 25
    };
    const Case cases[] = {
        {"defaults", [] {}, kNo, kNo, 26},
        {"none identity, none paired",
         [this] {
             Bbs(0, 0xFFFFFFFFu);
             Bbs(1, 0xFFFFFFFFu);
         },
         6, 14, 26},
        {"two identity, no pairs",
         [this] {
             Bbs(0, 1);
             Bbs(1, 1);
         },
         kNo, 14, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Layout({{0, 8, 10}, {10, 8, 10}, {20, 8, 10}});
        c.set();
        Bad(0, {5, 15, 25});
        Up();
        EXPECT_TRUE(host_->failReports().empty());
        EXPECT_EQ(Phys(5)[0], c.at5);
        EXPECT_EQ(Phys(14)[0], c.at14);
        EXPECT_EQ(Phys(25)[0], c.at25);
        EXPECT_EQ(Phys(5)[1], 5u);
    }
}

// A partition that cannot hold its image fails the socket with the
// partition message (op 6, address 0, data 1); the others go on.
TEST_F(MbbsJob, ShortagesFailTheSocket) {
    Layout({{2, 2, 2}, {10, 4, 4}, {20, 18, 20}});
    Bad(1, {2, 3});          // identity: no good block
    Bad(2, {10, 13});        // pairs: no good pair
    Bad(3, {21, 22, 23});    // skip: three bad, reserve two
    Up();
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on SKT 3 \n"));
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on SKT 2 \n"));
    EXPECT_TRUE(LogHas("Not enough blocks in partition 2 on SKT 1 \n"));
    EXPECT_EQ(Reports(0x02, 0, 1), 1);
    EXPECT_EQ(Reports(0x04, 0, 1), 1);
    EXPECT_EQ(Reports(0x08, 0, 1), 1);
    EXPECT_EQ(host_->failReports().size(), 3u);
    // The skip mapping goes on past the shortage.
    EXPECT_EQ(Phys(21)[3], 24u);
    ProgramVerify();
    for (uint32_t l : {2u, 3u, 10u, 13u, 20u, 37u}) EXPECT_TRUE(Holds(0, l, l)) << l;
}

// A power-up that leaves no socket in the job fails.
TEST_F(MbbsJob, NoSocketLeftFailsThePowerUp) {
    Layout({{2, 2, 2}, {10, 4, 4}});
    for (int s = 0; s < 4; ++s) Bad(s, {2, 3});
    ASSERT_FALSE(Init().has_value());
    auto e = Run([&] { alg_->PowerUp(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(LogCount("Not enough blocks in partition 0 on SKT 1 \n"), 1u);
}

// Layouts the scheme cannot place end the job with a clear error.
TEST_F(MbbsJob, BadSettingsEndTheJob) {
    ExpectInitErrors({
        {"length above size", [this] { Layout({{0, 11, 10}, {10, 10, 10}}); }, 222, "Partition size too small for data."},
        {"partition 2 inside partition 1", [this] { Layout({{0, 10, 10}, {10, 10, 10}, {15, 5, 5}}); }, 227,
         "Partition overlap."},
        {"a partition after an undefined one",
         [this] {
             Layout({{0, 10, 10}, {10, 10, 10}});
             Set("ALG_MBBS: Partition 3 Start", 30);
             Set("ALG_MBBS: Partition 3 Length", 4);
             Set("ALG_MBBS: Partition 3 Size", 4);
         },
         227, "Partition 3 follows an undefined partition."},
        {"partition 1 below partition 0", [this] { Layout({{20, 10, 10}, {0, 10, 10}}); }, 227,
         "Partition 1 starts below partition 0."},
        {"boundary beyond the partitions",
         [this] {
             Layout({{0, 10, 10}, {10, 10, 10}});
             Bbs(1, 16);
         },
         -1, "ALG_MBBS: BBS 1 partition 16 is not a partition (0..15, or -1 for none)."},
        {"boundaries out of order",
         [this] {
             Layout({{0, 10, 10}, {10, 10, 10}, {20, 10, 10}});
             Bbs(0, 2);
         },
         -1, "ALG_MBBS: BBS 1 partition is below ALG_MBBS: BBS 0 partition."},
        {"pair partition undefined", [this] { Layout({{0, 10, 10}}); }, -1,
         "Partition 1 is not defined but is needed for the pair strategy."},
    },
                     "BBMgr_MBBS_MPF");
}

// Partitions 0 and 1 may share blocks; a skip or identity partition that
// reaches beyond the device stops the power-up.
TEST_F(MbbsJob, OverlapOfTheFirstTwoAndPartitionsBeyondTheDevice) {
    Layout({{0, 10, 12}, {10, 10, 10}});
    Up();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Phys(11)[0], 11u);

    struct Case {
        const char* name;
        std::vector<MPart> parts;
        int line;
    };
    const Case cases[] = {
        {"skip", {{0, 10, 10}, {10, 10, 10}, {50, 10, 20}}, 721},
        {"identity", {{50, 10, 20}, {70, 2, 2}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Layout(c.parts);
        ASSERT_FALSE(Init().has_value());
        auto e = Run([&] { alg_->PowerUp(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 32u);
        if (c.line >= 0) EXPECT_EQ(e->line, c.line);
        EXPECT_EQ(e->text, "assert failed: endPart<m_dev_blocks");
    }
}

// The scheme hands StdNand the mark table of the mark settings, and a
// blank check passes over the factory-bad blocks of an identity and a skip
// partition.
TEST_F(MbbsJob, MarkTableAndBlankCheck) {
    Layout({{0, 10, 10}, {10, 10, 10}, {20, 40, 44}});
    Bad(1, {4, 30});
    Up();
    ASSERT_TRUE(Mgr()->HasSpecialBBmark());
    const uint16_t* t = Mgr()->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 3);
    for (int i = 1; i < 63; ++i) EXPECT_EQ(t[i], 0) << i;
    EXPECT_EQ(t[63], 15);
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{4, 30}));
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(host_->failReports().empty());

    Fresh();
    Layout({{0, 10, 10}, {10, 10, 10}});
    Set("Special BB Mark Valid", 1);
    Set("Bad Block Marker Offset", 1);
    Up();
    t = Mgr()->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 3);
    EXPECT_EQ(t[1], 3);
    EXPECT_EQ(t[2], 0);
}

}  // namespace
}  // namespace bbttest
