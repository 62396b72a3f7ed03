// The QMP partition model of "Qualcomm Multiple Partition style": settings
// and their checks, the program range, the per-socket maps and the reserve
// check.
#include "QmpUnit.h"
#include "qmp/BBMgr_QMP_BRCM_ECC.h"
#include "qmp/BBMgr_QualcommMPF.h"

namespace qmpunit {
namespace {

// The settings are read and checked in Initialize, which also sets the program range; the socket
// maps and the reserve check come with PowerUp. InitFails() covers the first half, Init() followed
// by PowerUp() the second.
class QmpModel : public QmpUnit {
protected:
    BBMgr_QualcommMPF* Init(const Geometry& g = Geometry()) {
        NewHost();
        auto* m = Make<BBMgr_QualcommMPF>(g);
        m->Initialize();
        return m;
    }
    sim::HostJobAbort InitFails(const Geometry& g = Geometry()) {
        NewHost();
        auto* m = Make<BBMgr_QualcommMPF>(g);
        return ExpectAbort([&] { m->Initialize(); });
    }
};

TEST_F(QmpModel, EveryPartitionSettingIsMandatory) {
    // No setting has been given yet, so the first name the scheme looks up is the one reported.
    auto e = InitFails();
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ("Missing parameter: QMP Partition 1 Start", e.text);
    EXPECT_EQ("BBMgr_QualcommMPF", e.file);

    // Unused partitions need their settings too; the order is Start, End,
    // Length per partition.
    Part(1, 0, 99, 90);
    setup_.values["QMP Partition 2 Start"] = kUnused;
    e = InitFails();
    EXPECT_EQ("Missing parameter: QMP Partition 2 End", e.text);
    Unused(2, 15);
    // Slots 2 to 15 are filled in, which leaves the first setting of slot 16 as the next one
    // missing.
    e = InitFails();
    EXPECT_EQ("Missing parameter: QMP Partition 16 Start", e.text);
    setup_.values["QMP Partition 16 Start"] = kUnused;
    setup_.values["QMP Partition 16 End"] = kUnused;
    EXPECT_EQ("Missing parameter: QMP Partition 16 Length", InitFails().text);
}

TEST_F(QmpModel, EndMustLieInsideTheDevice) {
    Part(1, 0, 99, 90);
    Part(2, 100, 2048, 10);  // one past the last block; partition 3 not even given
    // Settings from slot 3 on are missing, yet the End error is the one raised: each End is
    // checked while the settings are still being read.
    auto e = InitFails();
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ("Partition End Address exceeds device size.", e.text);
    EXPECT_EQ("BBMgr_QualcommMPF", e.file);
    // The check applies to unused partitions as well.
    Part(2, kUnused, 2048, 0);
    // An unused partition passes with an End of -1, as Unused() writes it, but not with another
    // value outside the device.
    EXPECT_EQ("Partition End Address exceeds device size.", InitFails().text);
    // The last block is fine.
    Part(2, 100, 2047, 10);
    Unused(3);
    Init();
}

TEST_F(QmpModel, OnePartitionKeepsOnlyItsImageBlocksInTheRange) {
    Part(1, 0, 99, 90);
    Unused(2);
    Init();
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 89}}), Runs(1));
    // The count equals the sixteen partition slots, although a single one is in use here. Nothing
    // may remain unapplied afterwards.
    EXPECT_EQ(16, host_->sectorSelApplyCount());
    EXPECT_EQ(0u, host_->uncommittedSelChanges());
    // The erase range is not the scheme's.
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 2047}}), Runs(0));
}

TEST_F(QmpModel, GapsBeforeBetweenAndAfterPartitionsLeaveTheRange) {
    Part(1, 8, 199, 100);
    Part(2, 200, 499, 250);
    Unused(3);
    Init();
    // 8 + 100 - 1 = 107 and 200 + 250 - 1 = 449. Blocks 0..7, both reserves and everything from
    // 500 on are cut.
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{8, 107}, {200, 449}}), Runs(1));
}

TEST_F(QmpModel, SixteenPartitionsCutTheTailAfterTheLast) {
    for (u32 n = 1; n <= 16; ++n) Part(n, (n - 1) * 100, (n - 1) * 100 + 99, 95);
    Init();
    auto runs = Runs(1);
    ASSERT_EQ(16u, runs.size());
    // The last partition keeps 1500..1594. Its reserve and blocks 1600..2047 go, even though no
    // slot follows to mark the end of the gap.
    EXPECT_EQ((std::pair<u32, u32>{1500, 1594}), runs.back());
    EXPECT_FALSE(host_->SectorSelGet(1, 2047));
}

TEST_F(QmpModel, ReserveCheckFailsOnlyTheSocketConcerned) {
    Part(1, 0, 99, 90);
    Unused(2);
    Geometry g;
    // High enough that eleven bad blocks stay within the scheme-wide allowance; otherwise that
    // check would fail the socket before the reserve is looked at.
    g.badMax = 40;
    auto* m = Init(g);
    std::vector<u32> ten, eleven;
    // Gives 9, 18, ... 90, all inside partition 0, whose reserve is 100 - 90 = 10 blocks. Ten bad
    // blocks just fit, and adding 95 makes eleven. Bad blocks count wherever they lie in the
    // partition, reserve included.
    for (u32 b = 1; b <= 10; ++b) ten.push_back(b * 9);
    eleven = ten;
    eleven.push_back(95);
    // False means the job goes on, since other sockets are still in it. Index 0 is SKT 4 in the
    // message and bit 0 in the report.
    EXPECT_FALSE(PowerUp(m, {eleven, ten, {}, {}}));
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on SKT 4 \n"));
    EXPECT_TRUE(Reported(0x1));
    EXPECT_EQ(1u, host_->failReports().size());
    // The failed socket is still mapped.
    EXPECT_EQ(Seq(0, 8), Map(m, 0, 0, 8));
}

TEST_F(QmpModel, AReserveEqualToTheBadBlocksPasses) {
    Part(1, 10, 19, 8);
    Unused(2);
    auto* m = Init();
    EXPECT_FALSE(PowerUp(m, {{}, {}, {12, 13}, {}}));
    EXPECT_TRUE(host_->failReports().empty());
    // Ten blocks less two bad ones leave exactly the eight needed, and image block 17 takes the
    // partition's last block, 19.
    EXPECT_EQ((std::vector<u32>{10, 11, 14, 15, 16, 17, 18, 19}), Map(m, 2, 10, 17));
}

TEST_F(QmpModel, EachSocketSkipsItsOwnBadBlocksFromTheStart) {
    Part(1, 0, 99, 90);
    Part(2, 100, 199, 90);
    Unused(3);
    auto* m = Init();
    // Socket 2: 3 and 4 inside partition 0; socket 1: 98 in the reserve of
    // partition 0 and 100 at the start of partition 1; socket 3: 150.
    EXPECT_FALSE(PowerUp(m, {{}, {98, 100}, {3, 4}, {150}}));
    std::vector<u32> want = {0, 1, 2, 5, 6, 7};
    // Image block 3 is the first to meet a bad block and goes past both 3 and 4 to 5; the ones
    // after it keep that shift of two.
    EXPECT_EQ(want, Map(m, 2, 0, 5));
    EXPECT_EQ(Seq(0, 5), Map(m, 0, 0, 5));
    // A bad block in the reserve moves no image block; one at Start moves all.
    EXPECT_EQ(Seq(0, 89), Map(m, 1, 0, 89));
    // Bad block 98 belongs to partition 0 and adds nothing here. Bad block 100 alone moves this
    // partition, by one block.
    EXPECT_EQ(Seq(101, 190), Map(m, 1, 100, 189));
    // A bad block of partition 1 does not shift partition 0, and one below
    // Start does not shift the partition.
    EXPECT_EQ(Seq(100, 149), Map(m, 3, 100, 149));
    EXPECT_EQ(151u, Map(m, 3, 150, 150)[0]);
    // Blocks outside every partition have no block.
    EXPECT_EQ(kNoBlock, Map(m, 0, 200, 200)[0]);
    EXPECT_EQ(kNoBlock, Map(m, 0, 2047, 2047)[0]);
}

TEST_F(QmpModel, MapsAreRebuiltAtEveryPowerUp) {
    Part(1, 0, 99, 90);
    Unused(2);
    auto* m = Init();
    PowerUp(m, {{2}, {}, {}, {}});
    EXPECT_EQ(3u, Map(m, 0, 2, 2)[0]);
    // The same scheme object gets a second power-up with no bad blocks. Image block 2 must return
    // to device block 2, so nothing of the first map may survive.
    PowerUp(m, {{}, {}, {}, {}});
    EXPECT_EQ(2u, Map(m, 0, 2, 2)[0]);
}

TEST_F(QmpModel, ConfigurationsTheModelCannotPlaceAreRefused) {
    struct Case {
        const char* what;
        u32 s1, e1, l1, s2, e2, l2;
        std::string text;
    };
    // Each row sets slots 1 and 2, with the rest unused. In the overlap rows the second Start is
    // not above the last image block of the first partition: 80 against 89, and 0 against 549.
    // Partitions therefore have to be given in rising order here, unlike in the generic scheme.
    const Case cases[] = {
        {"no partition at all", kUnused, kUnused, 0, kUnused, kUnused, 0, "No partition is used: every Start is -1."},
        {"a used partition without an End", 10, kUnused, 5, kUnused, kUnused, 0,
         "Partition End Address exceeds device size."},
        {"Start beyond End", 20, 10, 0, kUnused, kUnused, 0, "Partition 0: Start 20 lies beyond End 10."},
        {"Length beyond Size", 0, 9, 11, kUnused, kUnused, 0,
         "Partition 0: Length 11 and data offset 0 exceed the partition size 10."},
        {"second partition inside the first one's image blocks", 0, 99, 90, 80, 199, 10,
         "Partition 1 starts inside the image blocks of partition 0."},
        {"partitions out of order", 500, 599, 50, 0, 99, 50, "Partition 1 starts inside the image blocks of partition 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Part(1, c.s1, c.e1, c.l1);
        Part(2, c.s2, c.e2, c.l2);
        Unused(3);
        auto e = InitFails();
        EXPECT_EQ(553u, e.code);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ("BBMgr_QualcommMPF", e.file);
    }
    // A partition may start inside the previous one's reserve.
    Part(1, 0, 99, 90);
    Part(2, 95, 199, 90);
    // Start 95 is above 89, the last image block of partition 0, so only its reserve is shared,
    // and that is accepted.
    Init();
}

TEST_F(QmpModel, HolesAmongThePartitionsKeepEveryImageBlock) {
    Part(1, 0, 99, 50);
    Unused(2, 2);
    Part(3, 200, 299, 50);
    Unused(4);
    auto* m = Init();
    // The unused slot 2 is stepped over: the cut after partition 0 runs on to block 199 and must
    // not touch partition 2's image blocks.
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 49}, {200, 249}}), Runs(1));
    PowerUp(m, {{}, {}, {}, {}});
    EXPECT_EQ(Seq(200, 249), Map(m, 0, 200, 249));
}

TEST_F(QmpModel, AReserveFailureOfTheLastSocketStopsTheJob) {
    // Only socket index 2 takes part. Its three bad blocks exceed the reserve of 10 - 8 = 2, no
    // socket is left, and PowerUp answers true to stop the job.
    setup_.socketsInJob = 0x4;
    Part(1, 0, 9, 8);
    Unused(2);
    auto* m = Init();
    EXPECT_TRUE(PowerUp(m, {{}, {}, {1, 2, 3}, {}}));
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on SKT 2 \n"));
}

TEST_F(QmpModel, BaseChecksComeFirstAndThenNoMapIsBuilt) {
    setup_.socketsInJob = 0x1;
    Part(1, 0, 99, 90);
    Unused(2);
    auto* m = Init();
    // A bad block 0 is refused by the base check whatever the partitions are. It fails the only
    // socket in the job, so the power-up stops there.
    EXPECT_TRUE(PowerUp(m, {{0}, {}, {}, {}}));
    EXPECT_TRUE(LogHas("Block 0 is bad on Skt4"));
    EXPECT_FALSE(LogHas("Not enough blocks in partition 0 on SKT 4 \n"));
}

TEST_F(QmpModel, BrcmEccPlacesAsQmp) {
    Part(1, 4, 99, 60);
    Part(2, 100, 299, 150);
    Unused(3);
    // Covers the different places a bad block can take: among partition 0's image blocks, among
    // partition 1's, and in partition 0's reserve.
    const std::vector<u32> bad[4] = {{5, 6}, {}, {120}, {99}};
    auto* q = Init();
    PowerUp(q, bad);
    const auto runs = Runs(1);
    std::vector<std::vector<u32>> maps;
    // All 2048 image blocks are compared, so blocks with no device block must agree as well. Runs,
    // maps and table are copied out before Release() ends the first scheme.
    for (u32 s = 0; s < 4; ++s) maps.push_back(Map(q, s, 0, 2047));
    const auto table = Table(q, 64);
    Release();

    NewHost();
    auto* b = Make<BBMgr_QMP_BRCM_ECC>();
    b->Initialize();
    EXPECT_TRUE(DebugHas("BBMgr_QMP_BRCM_ECC construct"));
    EXPECT_TRUE(DebugHas("BBMgr_QMP_BRCM_ECC Initialize()"));
    PowerUp(b, bad);
    EXPECT_EQ(runs, Runs(1));
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(maps[s], Map(b, s, 0, 2047)) << s;
    EXPECT_TRUE(b->HasSpecialBBmark());
    EXPECT_EQ(table, Table(b, 64));
}

}  // namespace
}  // namespace qmpunit
