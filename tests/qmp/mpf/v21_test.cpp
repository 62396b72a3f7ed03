// "Qualcomm Multiple Partition v2.1" (and its second registration "QMP
// v2.1 Enhance") and "NComputing L300 0.4": a job-given number of partitions
// numbered from 0, the data offset in whole blocks, the exact program range,
// the one-position mark table; the L300's partition 0 and block 7.
#include "QmpFixture.h"
#include "QmpUnit.h"
#include "qmp/BBMgr_NC_L300_04.h"
#include "qmp/BBMgr_QualcommMPF_21.h"

namespace qmpunit {
namespace {

// Checks how a job-given number of partitions, counted from 0, turns image blocks into device
// blocks. Each test writes its settings, lets Initialize() read them on a new host, and then looks
// at the program ranges, the mark table or the abort this gives. Mapping tests go on to PowerUp()
// with one bad-block list per socket and compare the resulting block numbers. The L300 class runs
// through the same helpers, which brings out where its placement and mark position differ. A full
// job at the end checks the device contents.
constexpr u32 kW = (2048 + 64) * 64;  // bus words of one image block, 8-bit device

class V21 : public QmpUnit {
protected:
    void Parts(u32 n, u32 offsetBlocks = 0) {
        setup_.values["QMP Max Partitions"] = n;
        // The setting is in bus words, not blocks: an offset of 2 blocks is stored as 2 * 135168 =
        // 270336.
        setup_.values["QMP Data Offset"] = offsetBlocks * kW;
    }
    void P(u32 n, u32 start, u32 end, u32 length) { Part(n, start, end, length); }
    template <class T = BBMgr_QualcommMPF_21>
    T* Init(const Geometry& g = Geometry()) {
        NewHost();
        T* m = Make<T>(g);
        m->Initialize();
        return m;
    }
    template <class T = BBMgr_QualcommMPF_21>
    sim::HostJobAbort InitFails(const Geometry& g = Geometry()) {
        NewHost();
        T* m = Make<T>(g);
        return ExpectAbort([&] { m->Initialize(); });
    }
};

TEST_F(V21, TheJobGivesTheNumberOfPartitions) {
    Parts(3);
    P(0, 0, 9, 8);
    P(1, 10, 19, 8);
    // Partition 2 missing: named with the number 2, counted from 0.
    auto e = InitFails();
    EXPECT_EQ("Missing parameter: QMP Partition 2 Start", e.text);
    EXPECT_EQ("BBMgr_QualcommMPF_21", e.file);
    P(2, 20, 29, 8);
    Init();  // partition 3 is never asked for
    // Ranges are inclusive and follow the length, not the partition end: start 10 with length 8
    // gives 10 to 17, leaving 18 and 19 out.
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 7}, {10, 17}, {20, 27}}), Runs(1));
    // The ranges of all three partitions are applied to the host in one go.
    EXPECT_EQ(1, host_->sectorSelApplyCount());

    setup_.values["QMP Max Partitions"] = 0;
    e = InitFails();
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ("Image Error: Number of Partitions set to 0.", e.text);
    // Neither setting has a default: leaving one out aborts with its name, unlike a count of 0,
    // which has a message of its own.
    setup_.values.erase("QMP Max Partitions");
    EXPECT_EQ("Missing parameter: QMP Max Partitions", InitFails().text);
    setup_.values["QMP Max Partitions"] = 3;
    setup_.values.erase("QMP Data Offset");
    EXPECT_EQ("Missing parameter: QMP Data Offset", InitFails().text);
}

TEST_F(V21, TheDataOffsetIsAWholeNumberOfBlocks) {
    Parts(1, 2);
    P(0, 0, 99, 90);
    auto* m = Init();
    // Blocks 0 and 1 hold nothing; image block 2 carries device block 0's data.
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{2, 91}}), Runs(1));
    PowerUp(m, {{}, {1}, {}, {}});
    EXPECT_EQ(Seq(0, 89), Map(m, 0, 2, 91));
    // Bad block 1 lies in the partition: image block 3 moves to block 2.
    EXPECT_EQ((std::vector<u32>{0, 2, 3}), Map(m, 1, 2, 4));

    // Less than a block, one word over a block and half a block: none is a multiple of kW.
    for (u32 offset : {1000u, kW + 1, kW / 2}) {
        setup_.values["QMP Data Offset"] = offset;
        auto e = InitFails();
        EXPECT_EQ(553u, e.code);
        EXPECT_EQ("This algorithm only supports data beginning at a block offset.", e.text);
    }
    // The data offset takes room from the partition.
    setup_.values["QMP Data Offset"] = 11 * kW;
    P(0, 0, 99, 90);
    // 90 + 11 = 101 blocks don't fit into the 100 of partition 0.
    EXPECT_EQ("Partition 0: Length 90 and data offset 11 exceed the partition size 100.", InitFails().text);
    setup_.values["QMP Data Offset"] = 2048 * kW;
    // The partition would be too small for this offset as well, so the message shows that the
    // device bound is tested first.
    EXPECT_EQ("QMP Data Offset lies beyond the device.", InitFails().text);
}

TEST_F(V21, SkipFromStartAndTheReserve) {
    Parts(2);
    P(0, 10, 19, 8);
    P(1, 20, 29, 9);
    auto* m = Init();
    EXPECT_FALSE(PowerUp(m, {{12, 13}, {21, 22}, {}, {}}));
    // The two bad blocks use up the reserve exactly: eight image blocks end at block 19, the last
    // of the partition.
    EXPECT_EQ((std::vector<u32>{10, 11, 14, 15, 16, 17, 18, 19}), Map(m, 0, 10, 17));
    // Two bad blocks against a reserve of one.
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on DUT3 \n"));
    // Bit 1 stands for the second bad-block list, which the log calls DUT3. Partition 1 has only 8
    // good blocks there for 9 blocks of data.
    EXPECT_TRUE(Reported(0x2));
    EXPECT_EQ(1u, host_->failReports().size());
}

TEST_F(V21, L300PlacesPartitionZeroBlockForBlock) {
    Parts(1);
    P(0, 10, 19, 8);
    auto* m = Init<BBMgr_NC_L300_04>();
    EXPECT_FALSE(PowerUp(m, {{12, 13}, {}, {}, {}}));
    // Nothing moves up behind a bad block here: image blocks 12 and 13 get no place, 14 stays at
    // 14, and no failure is reported for it.
    EXPECT_EQ((std::vector<u32>{10, 11, kNoBlock, kNoBlock, 14, 15, 16, 17}), Map(m, 0, 10, 17));
    EXPECT_EQ(Seq(10, 17), Map(m, 1, 10, 17));
    EXPECT_TRUE(host_->failReports().empty());
    // Partition 0 must be there.
    P(0, kUnused, kUnused, 0);
    auto e = InitFails<BBMgr_NC_L300_04>();
    EXPECT_EQ("Partition 0 must be used.", e.text);
    EXPECT_EQ("BBMgr_NC_L300_04", e.file);
}

TEST_F(V21, L300BlockSevenIsCheckedOncePerLaterPartition) {
    Parts(1);
    P(0, 0, 9, 8);
    auto* m = Init<BBMgr_NC_L300_04>();
    PowerUp(m, {{7}, {}, {}, {}});
    EXPECT_EQ(0u, LogCount("Block#7 is bad on DUT4 \n"));
    Release();

    Parts(3);
    P(1, 10, 19, 8);
    P(2, 20, 29, 8);
    m = Init<BBMgr_NC_L300_04>();
    PowerUp(m, {{}, {7}, {}, {}});
    // Partitions 1 and 2 each log the line. With partition 0 alone there was none, although block
    // 7 was bad then too.
    EXPECT_EQ(2u, LogCount("Block#7 is bad on DUT3 \n"));
    EXPECT_TRUE(Reported(0x2));
}

TEST_F(V21, L300BadBlocksBeforeAPartitionDoNotShiftIt) {
    Parts(2, 2);
    P(0, 0, 9, 8);
    P(1, 10, 19, 8);
    auto* m = Init<BBMgr_NC_L300_04>();
    // Blocks 8 and 9 are the reserve of partition 0. If they counted against partition 1, its data
    // would start at 12 instead of 10.
    PowerUp(m, {{8, 9}, {}, {}, {}});
    // Image blocks 12.. of partition 1 go to blocks 10.. whatever lies below.
    EXPECT_EQ(Seq(10, 17), Map(m, 0, 12, 19));
}

TEST_F(V21, MarkPosition) {
    struct Case {
        const char* what;
        bool l300;
        u32 mainWords, spareWords;
        u8 width;
        int position;  // -1: no setting
        std::vector<std::pair<size_t, u16>> marks;
        size_t n;
    };
    // Position 6 on a 16-bit device shows the difference in units: as bytes it marks entry 6 / 2 =
    // 3, as words entry 6. The small page's default marks entry 5 and leaves entry 0 clear.
    const Case cases[] = {
        {"8-bit large page, default", false, 2048, 64, 8, -1, {{0, 3}}, 64},
        {"8-bit large page, byte 2", false, 2048, 64, 8, 2, {{0, 3}, {2, 3}}, 64},
        {"8-bit small page, default byte 5", false, 512, 16, 8, -1, {{5, 3}}, 16},
        {"16-bit, position counts bytes", false, 1024, 32, 16, 6, {{0, 1}, {3, 1}}, 32},
        {"L300 16-bit, position counts words", true, 1024, 32, 16, 6, {{0, 1}, {6, 1}}, 32},
        {"L300 8-bit", true, 2048, 64, 8, 6, {{0, 3}, {6, 3}}, 64},
    };
    Parts(1);
    P(0, 0, 9, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.position < 0)
            setup_.values.erase("BB Mark position");
        else
            setup_.values["BB Mark position"] = u32(c.position);
        Geometry g;
        g.pageWords = c.mainWords;
        g.spareWords = c.spareWords;
        g.width = c.width;
        // The cast gives both branches of the conditional a common pointer type.
        BadBlockMgr* m = c.l300 ? static_cast<BadBlockMgr*>(Init<BBMgr_NC_L300_04>(g)) : Init(g);
        std::vector<u16> want(c.n, 0);
        want[c.n - 1] = 15;
        for (auto& mk : c.marks) want[mk.first] = mk.second;
        EXPECT_TRUE(m->HasSpecialBBmark());
        EXPECT_EQ(want, Table(m, c.n));
        Release();
    }
    // The last of the 64 entries holds the end code 15, so position 63 can't carry a mark and is
    // refused.
    setup_.values["BB Mark position"] = 63;
    auto e = InitFails();
    EXPECT_EQ(553u, e.code);
    EXPECT_NE(std::string::npos, e.text.find("BB Mark position 63")) << e.text;
}

TEST_F(V21, EnhanceIsTheSameScheme) {
    setup_.values["Bad block handling type"] = 0x10A;
    Parts(1);
    P(0, 0, 9, 8);
    NewHost();
    BadBlockMgr* m = Select();
    ASSERT_NE(nullptr, dynamic_cast<BBMgr_QualcommMPF_21*>(m));
    // The log keeps the name of the chosen registration, although the class is shared with 0x73.
    EXPECT_TRUE(LogHas("Bad blocking scheme = QMP v2.1 Enhance"));
}

}  // namespace
}  // namespace qmpunit

namespace qmptest {
namespace {

class V21Job : public QmpJob {};

TEST_F(V21Job, PartitionDataFollowTheDataOffset) {
    Scheme(0x73);
    setup_.values["QMP Max Partitions"] = 2;
    setup_.values["QMP Data Offset"] = 2u * kBlockBytes;  // bytes on an 8-bit device
    Part(0, 0, 7, 5);
    Part(1, 8, 15, 4);
    // One bad block in each partition shows that the shift starts afresh: image blocks 2 to 6 go
    // to 0, 2, 3, 4, 5, and 10 to 13 go to 8, 10, 11, 12.
    cfg_.sockets[3].faults.factoryBadBlocks = {1, 9};
    Up(16);
    ProgramVerify();
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(Holds(0, i, 2 + i)) << i;
        EXPECT_TRUE(Holds(3, i == 0 ? 0 : i + 1, 2 + i)) << i;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(Holds(0, 8 + i, 10 + i)) << i;
        EXPECT_TRUE(Holds(3, i == 0 ? 8 : 9 + i, 10 + i)) << i;
    }
    // Blocks 5 and 12 come right after the data of each partition on socket 0, which has no bad
    // blocks, so its reserve must stay unprogrammed.
    EXPECT_TRUE(Untouched(0, 5));
    EXPECT_TRUE(Untouched(0, 12));
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace qmptest
