// The partition skip schemes on "SMP Partition ..." settings: 0x42, its
// OMAP-boot (0x78), no-OMAP (0x95) and V21 (0xD7) variants.  Jobs run on the
// simulated programmer; the tests look at each device and each socket's
// reports.
#include <algorithm>
#include <set>

#include "PskipFixture.h"
#include "pskip/BBMgr_SkipMPF.h"
#include "pskip/BBMgr_SkipMPF_V21.h"

namespace pskiptest {
namespace {

// Partition N (1-based) of blocks [first, last] with `length` image pages,
// on 8-page blocks.
struct Part {
    uint32_t first, last, lengthPages;
};

class SmpJob : public PskipJob {
protected:
    void Parts(const std::vector<Part>& parts) {
        Set("SMP Partition Number", uint32_t(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string n = "SMP Partition " + std::to_string(i + 1);
            Set(n + " Start", parts[i].first * dev_.pagesPerBlock);
            Set(n + " End", parts[i].last * dev_.pagesPerBlock + dev_.pagesPerBlock - 1);
            Set(n + " Length", parts[i].lengthPages);
        }
    }
    bool Selected(uint32_t b) const { return host_->SectorSelGet(1, b); }
    // logical -> physical on socket s for a partition [first, last] with
    // the socket's bad blocks (independent reference).
    static std::vector<uint32_t> Expect(uint32_t first, uint32_t n, const std::set<uint32_t>& bad) {
        std::vector<uint32_t> out;
        for (uint32_t p = first; out.size() < n; ++p)
            if (!bad.count(p)) out.push_back(p);
        return out;
    }
};

// --- 0x42 -------------------------------------------------------------------

TEST_F(SmpJob, PartitionsSkipOnlyTheirOwnBadBlocks) {
    dev_.maxBad = 6;
    Scheme(0x42);
    // Partition 1: blocks 1..19, 75 pages = 10 blocks; partition 2: blocks
    // 30..49, 5 blocks.
    Parts({{1, 19, 75}, {30, 49, 40}});
    Bad(1, {3, 4});
    Bad(2, {31});
    Bad(3, {25, 29});  // in the gap: moves nothing
    ASSERT_FALSE(Up(Image(64)).has_value());
    EXPECT_TRUE(LogHas("Bad blocking scheme = Skip with Partition style"));

    for (uint32_t b = 0; b < 64; ++b) {
        const bool image = (b >= 1 && b <= 10) || (b >= 30 && b <= 34);
        EXPECT_EQ(Selected(b), image) << "block " << b;
    }
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    const std::set<uint32_t> bad[4] = {{}, {3, 4}, {31}, {25, 29}};
    for (int s = 0; s < 4; ++s) {
        std::set<uint32_t> used;
        auto p1 = Expect(1, 10, bad[s]);
        auto p2 = Expect(30, 5, bad[s]);
        for (uint32_t i = 0; i < 10; ++i) {
            EXPECT_TRUE(Holds(s, p1[i], 1 + i)) << "socket " << s << " logical " << 1 + i;
            used.insert(p1[i]);
        }
        for (uint32_t i = 0; i < 5; ++i) {
            EXPECT_TRUE(Holds(s, p2[i], 30 + i)) << "socket " << s << " logical " << 30 + i;
            used.insert(p2[i]);
        }
        for (uint32_t b = 0; b < 64; ++b)
            if (!used.count(b) && !bad[s].count(b)) EXPECT_TRUE(Erased(s, b)) << "socket " << s << " block " << b;
    }
    // By hand: socket 1 skips 3 and 4, socket 2 skips 31.
    EXPECT_TRUE(Holds(1, 2, 2));
    EXPECT_TRUE(Holds(1, 5, 3));
    EXPECT_TRUE(Holds(1, 12, 10));
    EXPECT_TRUE(Holds(2, 32, 31));
    EXPECT_TRUE(Holds(3, 30, 30));
}

TEST_F(SmpJob, TooManyBadBlocksInAPartitionFailsOnlyThatSocket) {
    dev_.maxBad = 8;
    Scheme(0x42);
    Parts({{1, 8, 48}, {9, 20, 8}});  // partition 1: 6 image blocks, 2 spare
    Bad(0, {2, 3});                   // exactly the spare: passes
    Bad(2, {2, 3, 5});                // one more: fails
    ASSERT_FALSE(Up(Image(21)).has_value());
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_EQ(FailReportsOf(0x04), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    // Socket 0 used both spare blocks; the failed socket got nothing.
    EXPECT_TRUE(Holds(0, 8, 6));
    EXPECT_TRUE(Holds(0, 9, 9));
    for (uint32_t b = 0; b < 21; ++b)
        if (b != 2 && b != 3 && b != 5) EXPECT_TRUE(Erased(2, b)) << b;
}

TEST_F(SmpJob, NoSocketLeftAfterThePartitionCheckStopsThePowerUp) {
    dev_.maxBad = 8;
    Scheme(0x42);
    Parts({{1, 4, 24}});  // 3 image blocks, 1 spare
    for (int s = 0; s < 4; ++s) Bad(s, {2, 3});
    auto e = Up(Image(5));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(FailReportsOf(uint8_t(1u << s)), 1);
}

TEST_F(SmpJob, BadBlockBeforeThePartitionDoesNotShiftIt) {
    dev_.maxBad = 8;
    Scheme(0x42);
    Parts({{10, 30, 80}});
    Bad(0, {5});
    Bad(1, {10, 11});
    ASSERT_FALSE(Up(Image(31)).has_value());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(0, 10, 10));
    EXPECT_TRUE(Holds(1, 12, 10));
    EXPECT_TRUE(Holds(1, 13, 11));
    EXPECT_TRUE(Holds(1, 21, 19));
    EXPECT_TRUE(Holds(2, 10, 10));
}

TEST_F(SmpJob, NoPartitionDeselectsEveryBlock) {
    Scheme(0x42);
    Set("SMP Partition Number", 0);
    ASSERT_FALSE(Up(Image(4)).has_value());
    for (uint32_t b = 0; b < 64; ++b) EXPECT_FALSE(Selected(b)) << b;
    EXPECT_EQ(ProgramAll(), 0);
    for (int s = 0; s < 4; ++s)
        for (uint32_t b = 0; b < 4; ++b) EXPECT_TRUE(Erased(s, b));
}

TEST_F(SmpJob, PagesConvertToBlocks) {
    // 100 / 8 = block 12, 479 / 8 = block 59, 130 pages = 17 blocks (rounded up).
    Scheme(0x42);
    Set("SMP Partition Number", 1);
    Set("SMP Partition 1 Start", 100);
    Set("SMP Partition 1 End", 479);
    Set("SMP Partition 1 Length", 130);
    ASSERT_FALSE(Up(Image(4)).has_value());
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(Selected(b), b >= 12 && b <= 28) << b;
    auto* m = static_cast<BBMgr_SkipMPF*>(Mgr());
    EXPECT_EQ(m->Partitions().m_dwPartitionSize[0], 48u);
    EXPECT_EQ(m->Partitions().m_dwPartitionSpare[0], 31u);
    EXPECT_TRUE(m->IsPartitionUsed(0));
    EXPECT_FALSE(m->IsPartitionUsed(1));
}

struct BadSetting {
    const char* what;
    std::map<std::string, uint32_t> values;
    std::vector<std::string> drop;
    const char* text;
};

TEST_F(SmpJob, BadSettingsStopTheJobWithAClearError) {
    const std::map<std::string, uint32_t> good = {{"SMP Partition Number", 2},   {"SMP Partition 1 Start", 8},
                                                  {"SMP Partition 1 End", 159},  {"SMP Partition 1 Length", 80},
                                                  {"SMP Partition 2 Start", 160}, {"SMP Partition 2 End", 511},
                                                  {"SMP Partition 2 Length", 8}};
    const BadSetting cases[] = {
        {"no number", {}, {"SMP Partition Number"}, "Missing parameter: SMP Partition Number"},
        {"no end", {}, {"SMP Partition 2 End"}, "Missing parameter: SMP Partition 2 End"},
        {"end beyond", {{"SMP Partition 2 End", 512}}, {}, "Partition End Address exceeds device size."},
        {"too many", {{"SMP Partition Number", 29}}, {}, "SMP Partition Number 29 exceeds the 28 partitions supported."},
        {"length", {{"SMP Partition 1 Length", 153}}, {}, "SMP Partition 1 Length exceeds the partition size."},
        {"start", {{"SMP Partition 2 Start", 600}}, {}, "SMP Partition 2 Start lies beyond SMP Partition 2 End."},
        {"offset", {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, {},
         "Bad Block Marker Offset 63 exceeds the bad block mark table."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        setup_ = sim::JobSetup{};
        Scheme(0x42);
        for (const auto& kv : good) Set(kv.first, kv.second);
        for (const auto& kv : c.values) Set(kv.first, kv.second);
        for (const auto& d : c.drop) setup_.values.erase(d);
        Start(Image(1));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "BBMgr_Skip_Partition");
    }
}

TEST_F(SmpJob, EndInTheLastBlockIsAccepted) {
    Scheme(0x42);
    Parts({{60, 63, 8}});
    ASSERT_FALSE(Up(Image(64)).has_value());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(0, 60, 60));
}

TEST_F(SmpJob, MarkTableFromTheSettings) {
    struct Case {
        uint32_t valid, offset;
        std::vector<int> marked;
    } cases[] = {{0, 0, {0}}, {1, 1, {0, 1}}, {0, 7, {0}}, {1, 62, {0, 62}}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        setup_ = sim::JobSetup{};
        Scheme(0x42);
        Parts({{1, 2, 8}});
        Set("Special BB Mark Valid", c.valid);
        Set("Bad Block Marker Offset", c.offset);
        Start(Image(1));
        MustRun([&] { alg_->Initialize(); });
        ASSERT_TRUE(Mgr()->HasSpecialBBmark());
        const uint16_t* t = Mgr()->GetSpecialBBmark();
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 63; ++i) {
            const bool m = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
            EXPECT_EQ(t[i], m ? 3 : 0) << "entry " << i << " offset " << c.offset;
        }
        EXPECT_EQ(t[63], 15);
    }
}

TEST_F(SmpJob, FactoryMarksAreFoundThroughTheMarkTable) {
    dev_.maxBad = 6;
    Scheme(0x42);
    Parts({{1, 12, 64}});
    Bad(3, {4});
    ASSERT_FALSE(Up(Image(13)).has_value());
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[4], 0x08);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(3, 5, 4));
}

// --- 0x78: OMAP boot partition ------------------------------------------------

TEST_F(SmpJob, OmapBootPartitionHoldsCopiesOfTheFirstBlock) {
    dev_.maxBad = 6;
    Scheme(0x78);
    // The boot partition's Length is the scheme's own (size - 1): the
    // setting is read but not used.
    Parts({{0, 7, 8 * 100}, {10, 19, 40}});
    Bad(1, {3});
    Bad(2, {2, 5});
    ASSERT_FALSE(Up(Image(64)).has_value());
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_EQ(FailReportsOf(0x04), 1);
    for (uint32_t b = 0; b < 7; ++b) EXPECT_TRUE(Selected(b)) << b;
    EXPECT_FALSE(Selected(7));
    EXPECT_TRUE(Selected(8));  // outside the partitions: the job's selection
    EXPECT_TRUE(Selected(9));
    for (uint32_t b = 10; b < 15; ++b) EXPECT_TRUE(Selected(b)) << b;
    for (uint32_t b = 15; b < 20; ++b) EXPECT_FALSE(Selected(b)) << b;
    EXPECT_TRUE(Selected(20));

    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    for (uint32_t b = 0; b < 7; ++b) EXPECT_TRUE(Holds(0, b, 0)) << "copy in block " << b;
    EXPECT_TRUE(Erased(0, 7));
    // One bad block moves the copies up by one.
    for (uint32_t b : {0u, 1u, 2u, 4u, 5u, 6u, 7u}) EXPECT_TRUE(Holds(1, b, 0)) << "socket 1 block " << b;
    for (uint32_t b = 10; b < 15; ++b) EXPECT_TRUE(Holds(0, b, b));
    // Blocks outside the partitions have no map entry: nothing lands there,
    // and the job is told so.
    for (uint32_t b : {8u, 9u, 20u, 40u}) EXPECT_TRUE(Erased(0, b)) << b;
    EXPECT_TRUE(LogHas("Selected blocks outside every partition are not programmed: 8..9, 20..63\n"));
    for (uint32_t b = 0; b < 20; ++b)
        if (b != 2 && b != 5) EXPECT_TRUE(Erased(2, b)) << "failed socket, block " << b;
}

// The blocks outside the partitions that the job leaves selected are
// skipped (their map entry would wrap the device address); the event log
// says so once, with their ranges, and nothing when there are none.
TEST_F(SmpJob, OmapNamesTheSkippedBlocksOutsideThePartitionsOnce) {
    std::vector<uint32_t> allOutside;
    for (uint32_t b = 20; b < 64; ++b) allOutside.push_back(b);
    struct Case {
        const char* what;
        std::vector<uint32_t> deselect;
        const char* line;
    } cases[] = {
        {"gaps and tail", {}, "Selected blocks outside every partition are not programmed: 8..9, 12, 20..63\n"},
        {"holes in the selection", {9, 21, 22, 63},
         "Selected blocks outside every partition are not programmed: 8, 12, 20, 23..62\n"},
        {"none selected", {}, nullptr},
    };
    cases[2].deselect = allOutside;
    cases[2].deselect.insert(cases[2].deselect.end(), {8, 9, 12});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        setup_ = sim::JobSetup{};
        setup_.deselected[1] = c.deselect;
        Scheme(0x78);
        Parts({{0, 7, 8}, {10, 11, 16}, {13, 19, 8}});
        ASSERT_FALSE(Up(Image(64)).has_value());
        EXPECT_EQ(ProgramAll(), 0);
        EXPECT_EQ(VerifyAll(), 0);
        EXPECT_TRUE(host_->failReports().empty());
        const auto& log = host_->eventLog();
        const auto notes = std::count_if(log.begin(), log.end(), [](const std::string& l) {
            return l.find("outside every partition") != std::string::npos;
        });
        if (c.line) {
            EXPECT_TRUE(LogHas(c.line));
            EXPECT_EQ(notes, 1);
        } else {
            EXPECT_EQ(notes, 0);
        }
        for (int s = 0; s < 4; ++s) {
            for (uint32_t b : {8u, 9u, 12u, 20u, 40u, 63u}) EXPECT_TRUE(Erased(s, b)) << s << " " << b;
            EXPECT_TRUE(Holds(s, 11, 11)) << s;
            EXPECT_TRUE(Holds(s, 13, 13)) << s;
        }
    }
}

TEST_F(SmpJob, OmapNeedsTheBootPartitionAndAWorkBufferOfABlock) {
    Scheme(0x78);
    Set("SMP Partition Number", 0);
    Start(Image(1));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, "BBMgr_Skip_Partition_OMAP_boot");

    TearDown();
    SetUp();
    setup_ = sim::JobSetup{};
    Scheme(0x78);
    Parts({{0, 7, 8}});
    setup_.workBufBytes = uint32_t(dev_.BlockBytes() - 1);
    Start(Image(8));
    e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 545u);
    EXPECT_EQ(e->text, "Work Space not large enough, check Database !!!");

    TearDown();
    SetUp();
    setup_ = sim::JobSetup{};
    Scheme(0x78);
    Parts({{0, 7, 8}});
    setup_.imageShortBy = 1;
    Start(Image(8));
    e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value()) << "a boot block the host cannot deliver whole is refused";
    EXPECT_EQ(e->code, 553u);
}

TEST_F(SmpJob, OmapTooManyPartitions) {
    Scheme(0x78);
    Set("SMP Partition Number", 17);
    Start(Image(1));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "SMP Partition Number 17 exceeds the 16 partitions supported.");
}

// --- 0x95: no OMAP boot -------------------------------------------------------

TEST_F(SmpJob, NoOmapKeepsTheFirstSpareTailAndTheGaps) {
    dev_.maxBad = 6;
    Scheme(0x95);
    Parts({{0, 9, 40}, {10, 19, 32}});
    Bad(2, {12});
    Bad(3, {25});  // in the gap: moves nothing
    ASSERT_FALSE(Up(Image(64)).has_value());
    for (uint32_t b = 0; b < 10; ++b) EXPECT_TRUE(Selected(b)) << b;
    for (uint32_t b = 10; b < 14; ++b) EXPECT_TRUE(Selected(b)) << b;
    for (uint32_t b = 14; b < 20; ++b) EXPECT_FALSE(Selected(b)) << b;
    for (uint32_t b = 20; b < 64; ++b) EXPECT_TRUE(Selected(b)) << b;
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s)
        for (uint32_t b = 0; b < 10; ++b) EXPECT_TRUE(Holds(s, b, b)) << s << " " << b;
    EXPECT_TRUE(Holds(2, 11, 11));
    EXPECT_TRUE(Holds(2, 13, 12));
    EXPECT_TRUE(Holds(2, 14, 13));
    // The gap keeps the job's selection but has no block: the job is told.
    EXPECT_EQ(std::count(host_->eventLog().begin(), host_->eventLog().end(),
                         "Selected blocks outside every partition are not programmed: 20..63\n"),
              1);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(Erased(s, 20)) << s;
}

// Partition 1's spare tail stays selected: every bad block in the partition
// pushes the last selected spare block past End.  It must not be programmed
// over partition 2's first block, and the socket that cannot hold it fails
// with that cause; the others pass with the image as laid out.
TEST_F(SmpJob, NoOmapSelectedSpareTailPastEndFailsOnlyThatSocket) {
    struct Case {
        const char* what;
        std::vector<uint32_t> deselect;  // by the job
        std::vector<uint32_t> bad1;      // bad blocks of socket index 1
        const char* text;                // its failure, or none
    } cases[] = {
        {"bad block inside", {}, {3},
         "Not enough blocks in partition 0 on DUT3: bad blocks push selected spare block 9 past End block 9 \n"},
        {"last block bad", {}, {9},
         "Not enough blocks in partition 0 on DUT3: bad blocks push selected spare block 9 past End block 9 \n"},
        {"two bad", {}, {2, 6},
         "Not enough blocks in partition 0 on DUT3: bad blocks push selected spare block 8 past End block 9 \n"},
        // The job itself leaves the tail out: the image blocks fit.
        {"tail deselected", {5, 6, 7, 8, 9}, {3}, nullptr},
        {"last spare deselected", {9}, {3}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        setup_ = sim::JobSetup{};
        setup_.deselected[1] = c.deselect;
        dev_.maxBad = 6;
        Scheme(0x95);
        Parts({{0, 9, 40}, {10, 19, 32}});
        Bad(1, c.bad1);
        ASSERT_FALSE(Up(Image(20)).has_value());
        EXPECT_EQ(ProgramAll(), 0);
        EXPECT_EQ(VerifyAll(), 0);
        const std::set<uint32_t> gone(c.deselect.begin(), c.deselect.end());
        const std::set<uint32_t> bad(c.bad1.begin(), c.bad1.end());
        if (c.text) {
            EXPECT_TRUE(LogHas(c.text));
            EXPECT_EQ(FailReportsOf(0x02), 1);
            EXPECT_EQ(host_->failReports().size(), 1u);
            for (uint32_t b = 0; b < 20; ++b)
                if (!bad.count(b)) EXPECT_TRUE(Erased(1, b)) << "failed socket, block " << b;
        } else {
            EXPECT_TRUE(host_->failReports().empty());
            const auto phys = Expect(0, 10, bad);
            for (uint32_t l = 0; l < 10; ++l)
                if (!gone.count(l)) EXPECT_TRUE(Holds(1, phys[l], l)) << l;
            for (uint32_t l = 10; l < 14; ++l) EXPECT_TRUE(Holds(1, l, l)) << l;
        }
        for (int s : {0, 2, 3}) {
            for (uint32_t l = 0; l < 14; ++l)
                if (!gone.count(l)) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
            for (uint32_t b : gone) EXPECT_TRUE(Erased(s, b)) << s << " " << b;
        }
    }
}

// --- 0xD7: V21 with the special range ----------------------------------------

TEST_F(SmpJob, V21MapsTheSpecialRangeInPairs) {
    dev_.maxBad = 8;
    Scheme(0xD7);
    Parts({{0, 20, 13 * 8}});
    Set("SWP: Special Range Start Block", 4);
    Set("SWP: Special Range End Block", 11);
    Bad(0, {7});
    Bad(1, {6});
    Bad(2, {6, 7});
    Bad(3, {6, 7, 9});
    ASSERT_FALSE(Up(Image(21)).has_value());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());
    // Logical 6, 7 land on 8, 9 for a bad 6 or a bad 7 or both.
    for (int s = 0; s < 3; ++s) {
        for (uint32_t l = 0; l < 6; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        for (uint32_t l = 6; l < 13; ++l) EXPECT_TRUE(Holds(s, l + 2, l)) << s << " " << l;
    }
    // 6, 7 and 9 bad: the pairs (6,7) and (8,9) are both passed over.
    EXPECT_TRUE(Holds(3, 10, 6));
    EXPECT_TRUE(Holds(3, 11, 7));
    EXPECT_TRUE(Holds(3, 12, 8));
    EXPECT_TRUE(Holds(3, 13, 9));
    EXPECT_TRUE(Holds(3, 14, 10));
    EXPECT_TRUE(Holds(3, 15, 11));
    EXPECT_TRUE(Holds(3, 16, 12));
    ASSERT_TRUE(Mgr()->HasSpecialBBmark());
}

// Pairs passed over for one bad block lose its good partner too: bad
// blocks within the spare count can still leave image blocks with no block
// inside the partition.  That socket cannot hold the partition and must
// fail, not pass with image blocks left unprogrammed.
TEST_F(SmpJob, V21PairsThatRunOutOfThePartitionFailTheSocket) {
    dev_.maxBad = 8;
    Scheme(0xD7);
    Parts({{0, 9, 8 * 8}, {10, 19, 8}});  // partition 1: 8 image blocks, 2 spare
    Set("SWP: Special Range Start Block", 0);
    Set("SWP: Special Range End Block", 7);
    Bad(1, {1, 3});  // two bad blocks, four blocks lost in pairs
    Bad(2, {8, 9});  // the spare tail only: passes
    ASSERT_FALSE(Up(Image(20)).has_value());
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on DUT3: with the pairs passed over for bad blocks, block 6 "
                       "has no block up to End block 9 \n"));
    EXPECT_EQ(FailReportsOf(0x02), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    for (int s : {0, 2, 3}) {
        for (uint32_t l = 0; l < 8; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        EXPECT_TRUE(Holds(s, 10, 10)) << s;
    }
    for (uint32_t b = 0; b < 20; ++b)
        if (b != 1 && b != 3) EXPECT_TRUE(Erased(1, b)) << "failed socket, block " << b;
}

// A special range that reaches past its partition is not paired there: the
// partition skips one block at a time.
TEST_F(SmpJob, V21RangeNotWhollyInsideAPartitionIsNotPaired) {
    dev_.maxBad = 8;
    Scheme(0xD7);
    Parts({{0, 20, 16 * 8}});
    Set("SWP: Special Range Start Block", 14);
    Set("SWP: Special Range End Block", 21);
    Bad(1, {15});
    ASSERT_FALSE(Up(Image(21)).has_value());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(Holds(1, 14, 14));
    EXPECT_TRUE(Holds(1, 16, 15));
    for (int s : {0, 2, 3}) EXPECT_TRUE(Holds(s, 15, 15)) << s;
}

TEST_F(SmpJob, V21SpecialRangeNeedsAnEvenNumberOfBlocks) {
    Scheme(0xD7);
    Set("SWP: Special Range Start Block", 4);
    Set("SWP: Special Range End Block", 10);
    // No partition setting: the range is checked before any is read.
    Start(Image(1));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "The special Range must have even number of blocks!");
    EXPECT_EQ(e->file, "BBMgr_Skip_Partition_V21");
}

TEST_F(SmpJob, V21WithoutARangeSkipsOneByOne) {
    dev_.maxBad = 8;
    Scheme(0xD7);
    Parts({{0, 20, 13 * 8}});
    Bad(1, {6});
    ASSERT_FALSE(Up(Image(21)).has_value());
    auto* m = static_cast<BBMgr_SkipMPF_V21*>(Mgr());
    EXPECT_EQ(m->SpecialRangeStart(), 509u);
    EXPECT_EQ(m->SpecialRangeEnd(), 3708u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(1, 7, 6));
    EXPECT_TRUE(Holds(1, 8, 7));
}

}  // namespace
}  // namespace pskiptest
