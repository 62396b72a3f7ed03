// The EFS schemes: boot/code area from block 0, padding, file-system area
// from its own device block; their per-socket checks and maps.
#include "QmpFixture.h"
#include "QmpUnit.h"
#include "qmp/BBMgr_Qualcomm6280EFS.h"
#include "qmp/BBMgr_QualcommEFS.h"
#include "qmp/BBMgr_QualcommSkipEFS.h"

namespace qmpunit {
namespace {

class Efs : public QmpUnit {
protected:
    template <class T>
    T* Init(u32 badMax = 200) {
        NewHost();
        Geometry g;
        g.badMax = badMax;
        T* m = Make<T>(g);
        m->Initialize();
        return m;
    }
    template <class T>
    sim::HostJobAbort InitFails() {
        NewHost();
        T* m = Make<T>();
        return ExpectAbort([&] { m->Initialize(); });
    }
    void Settings(u32 boot, u32 imgFs, u32 devFs) {
        setup_.values["EFS: Boot/Code Partition Size"] = boot;
        setup_.values["EFS: Image Start block"] = imgFs;
        setup_.values["EFS: Device Start block"] = devFs;
    }
    static std::vector<u32> Blocks(u32 first, u32 count) {
        std::vector<u32> v;
        for (u32 i = 0; i < count; ++i) v.push_back(first + i);
        return v;
    }
};

TEST_F(Efs, DefaultsPadTheBootAreaUpToBlock1023) {
    auto* m = Init<BBMgr_QualcommEFS>();
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 899}, {1023, 2047}}), Runs(1));
    EXPECT_EQ(0, host_->sectorSelApplyCount());
    // 123 bad blocks before block 1023 fit the padding.
    EXPECT_FALSE(PowerUp(m, {Blocks(1, 123), {}, {}, {}}));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(899u + 123u, Map(m, 0, 899, 899)[0]);
    EXPECT_EQ(1023u, Map(m, 0, 1023, 1023)[0]);
    // One more fails the socket.
    EXPECT_FALSE(PowerUp(m, {Blocks(1, 124), {}, {}, {}}));
    EXPECT_TRUE(LogHas(
        "There are too many bad blocks before the FS start on the device need:123 blocks of padding on DUT4 \n"));
    EXPECT_TRUE(Reported(0x1));
}

TEST_F(Efs, BootBlocksSkipAndTheFileSystemStartsAtItsBlock) {
    auto* m = Init<BBMgr_QualcommEFS>();
    PowerUp(m, {{}, {10, 11, 12, 1500}, {}, {}});
    EXPECT_EQ(902u, Map(m, 1, 899, 899)[0]);
    EXPECT_EQ(Seq(1023, 1499), Map(m, 1, 1023, 1499));
    EXPECT_EQ(1501u, Map(m, 1, 1500, 1500)[0]);
    // A padding block takes the entry of the block before the file system:
    // itself padding, so no block.
    EXPECT_EQ(kNoBlock, Map(m, 1, 950, 950)[0]);
}

TEST_F(Efs, ABadFileSystemStartBlock) {
    const std::vector<u32> bad[4] = {{}, {}, {1023}, {}};
    auto* m = Init<BBMgr_QualcommEFS>();
    PowerUp(m, bad);
    EXPECT_TRUE(LogHas("Device FS Start block is bad on DUT 2."));
    EXPECT_TRUE(Reported(0x4));
    Release();
    auto* a = Init<BBMgr_Qualcomm6280EFS>();
    EXPECT_FALSE(PowerUp(a, bad));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(1024u, Map(a, 2, 1023, 1023)[0]);
    Release();
    EXPECT_TRUE(DebugHas("BBMgr_Qualcomm6280EFS: dtor"));
    EXPECT_TRUE(DebugHas("BBMgr_QualcommEFS: dtor"));
    auto* s = Init<BBMgr_QualcommSkipEFS>();
    EXPECT_FALSE(PowerUp(s, bad));
    EXPECT_EQ(1024u, Map(s, 2, 1023, 1023)[0]);
}

TEST_F(Efs, The6280CountsEveryBadBlockAgainstThePadding) {
    Settings(10, 20, 20);
    auto* m = Init<BBMgr_Qualcomm6280EFS>();
    // Ten padding blocks; eleven bad blocks, most of them in the file system.
    EXPECT_FALSE(PowerUp(m, {{1}, Blocks(30, 11), {}, {}}));
    EXPECT_TRUE(LogHas("Reserved block array too small, need:11 blocks on DUT3 \n"));
    EXPECT_TRUE(Reported(0x2));
    EXPECT_EQ(1u, host_->failReports().size());
}

TEST_F(Efs, TooManyForTheAllowanceOfTheScheme) {
    setup_.socketsInJob = 0x1;
    auto* m = Init<BBMgr_QualcommEFS>(3);
    // The base check fails the only socket: nothing else happens.
    EXPECT_TRUE(PowerUp(m, {{1, 2, 3, 4}, {}, {}, {}}));
    EXPECT_TRUE(LogHas("To many bad blocks on Skt4, need:4 blocks"));
    EXPECT_EQ(1u, host_->failReports().size());
}

TEST_F(Efs, SkipEfsMapsThePaddingUntilTheFileSystem) {
    Settings(900, 1000, 1000);
    auto* m = Init<BBMgr_QualcommSkipEFS>();
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 899}, {1000, 2047}}), Runs(1));
    EXPECT_FALSE(PowerUp(m, {{}, {}, {}, {3, 4, 5, 6, 7}}));
    EXPECT_EQ(Seq(905, 999), Map(m, 3, 900, 994));
    // No block left before the file system: no block, no erase.
    for (u32 b = 995; b < 1000; ++b) {
        EXPECT_EQ(kNoBlock, Map(m, 3, b, b)[0]) << b;
        EXPECT_FALSE(host_->SectorSelGet(0, b)) << b;
    }
    EXPECT_TRUE(host_->SectorSelGet(0, 994));
    EXPECT_EQ(1000u, Map(m, 3, 1000, 1000)[0]);
    // A padding block asked for takes the block before the file system's.
    EXPECT_EQ(Seq(900, 999), Map(m, 0, 900, 999));
}

TEST_F(Efs, LayoutSettingsAreChecked) {
    struct Case {
        u32 boot, imgFs, devFs;
        const char* text;
    };
    const Case cases[] = {
        {900, 1000, 900, "Device FS start is less than the Image FS start."},
        {900, 1000, 2048, "Device FS start lies beyond the device."},
        {950, 900, 1000, "Boot/Code Partition Size exceeds the Image FS start."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings(c.boot, c.imgFs, c.devFs);
        auto e = InitFails<BBMgr_QualcommEFS>();
        EXPECT_EQ(553u, e.code);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ("BBMgr_QualcommEFS", e.file);
        EXPECT_EQ("BBMgr_QualcommSkipEFS", InitFails<BBMgr_QualcommSkipEFS>().file);
    }
}

TEST_F(Efs, AFileSystemBlockPastTheDeviceIsError40) {
    Settings(4, 8, 2040);
    Geometry g;
    g.badMax = 40;
    NewHost();
    auto* m = Make<BBMgr_QualcommEFS>(g);
    m->Initialize();
    PowerUp(m, {{2045}, {}, {}, {}});
    // 2040..2047 less one bad block: image blocks 8..14 fit, 15 does not.
    EXPECT_EQ(2047u, Map(m, 0, 14, 14)[0]);
    u32 phys[4];
    auto e = ExpectAbort([&] { m->BlockNumTranslate(15, phys); });
    EXPECT_EQ(40u, e.code);
    EXPECT_EQ("Image block 15 has no device block on DUT4", e.text);
    // Not for a socket out of the job.
    host_->setSocketsInJob(0xE);
    m->BlockNumTranslate(15, phys);
    EXPECT_EQ(kNoBlock, phys[0]);
    EXPECT_EQ(2047u, phys[1]);
}

}  // namespace
}  // namespace qmpunit

namespace qmptest {
namespace {

class EfsJob : public QmpJob {};

TEST_F(EfsJob, BootPaddingAndFileSystemOnTheDevice) {
    Scheme(0x9);
    setup_.values["EFS: Boot/Code Partition Size"] = 4;
    setup_.values["EFS: Image Start block"] = 8;
    setup_.values["EFS: Device Start block"] = 10;
    cfg_.sockets[1].faults.factoryBadBlocks = {1, 11};
    Up(12);
    ProgramVerify();
    const uint32_t boot1[] = {0, 2, 3, 4};
    for (uint32_t l = 0; l < 4; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(1, boot1[l], l)) << l;
    }
    const uint32_t fs1[] = {10, 12, 13, 14};
    for (uint32_t l = 8; l < 12; ++l) {
        EXPECT_TRUE(Holds(0, l + 2, l)) << l;
        EXPECT_TRUE(Holds(1, fs1[l - 8], l)) << l;
    }
    // The padding image blocks 4..7 are programmed nowhere.
    for (uint32_t b : {5u, 6u, 7u, 8u, 9u}) EXPECT_TRUE(Untouched(0, b)) << b;
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace qmptest

namespace qmpunit {
namespace {

TEST_F(Efs, SkipEfsPaddingThatRunsIntoABadFileSystemStartStillSkipsIt) {
    // The padding walk ends on the bad file-system start block: the
    // file-system walk must still pass over it.
    Settings(900, 1000, 1000);
    auto* m = Init<BBMgr_QualcommSkipEFS>();
    EXPECT_FALSE(PowerUp(m, {{5, 1000}, {5, 999, 1000, 1001}, {}, {}}));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Seq(901, 999), Map(m, 0, 900, 998));
    EXPECT_EQ(kNoBlock, Map(m, 0, 999, 999)[0]);
    EXPECT_EQ(Seq(1001, 1100), Map(m, 0, 1000, 1099));
    EXPECT_EQ(Seq(901, 998), Map(m, 1, 900, 997));
    EXPECT_EQ(Seq(1002, 1100), Map(m, 1, 1000, 1098));
}

}  // namespace
}  // namespace qmpunit

namespace qmptest {
namespace {

TEST_F(EfsJob, SkipEfsFileSystemNeverLandsOnTheBadStartBlock) {
    Scheme(0x2B);
    setup_.values["EFS: Boot/Code Partition Size"] = 4;
    setup_.values["EFS: Image Start block"] = 8;
    setup_.values["EFS: Device Start block"] = 8;
    // Socket index 1: one bad boot block pushes the padding walk onto the
    // bad file-system start block 8.
    cfg_.sockets[1].faults.factoryBadBlocks = {1, 8};
    Up(12);
    ProgramVerify();
    const uint32_t boot1[] = {0, 2, 3, 4};
    for (uint32_t l = 0; l < 4; ++l) EXPECT_TRUE(Holds(1, boot1[l], l)) << l;
    for (uint32_t l = 8; l < 12; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(1, l + 1, l)) << l;
    }
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace qmptest
