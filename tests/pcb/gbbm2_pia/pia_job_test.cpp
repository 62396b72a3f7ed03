// "Samsung GBBM2.2 For PIA File" end to end on the module's 8-bit device with
// 2048-byte pages: six PCB blocks, the XSRPARTI table from the partition
// settings, and the 4-byte sector code in the spare groups.
#include "pcb/PcbFixture.h"
#include "ecc/SmEcc512.h"
#include "pcb/BBMgr_GBBM2_PIA_RFS121.h"

namespace pcbtest {
namespace {

// D = 32: UBA 1, unlocked area from 6, RBA 20..31 (12 blocks, 6 bad per
// socket).  ImageCount = 32 - 1 - 12 = 19; PCBs are logical 19..24.
constexpr uint32_t kImageCount = 19;
constexpr uint32_t kFileBlocks = 25;
constexpr uint32_t kBlockMain = 64 * 2048;

class PiaJob : public PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        Scheme(0x4D);
        Layout(1, 6, 20, 12);
        Set("Partition Table Format start size", 1);
    }
    void Part(uint32_t n, uint32_t id, uint32_t attr, uint32_t start, uint32_t length) {
        const std::string p = "Partition " + std::to_string(n) + " ";
        Set(p + "ID", id);
        Set(p + "Attribute", attr);
        Set(p + "Start", start);
        Set(p + "Length", length);
    }
    static Bytes Sector(const Bytes& p, int i) { return Sub(p, 512u * i, 512); }
    static Bytes Group(const Bytes& p, int g) { return Sub(p, 2048u + 16u * g, 16); }
    // Spare group of a record whose first sector is `sector`.
    static Bytes GroupOf(const Bytes& sector) {
        uint8_t e[3];
        ecc::sm_ecc512(sector.data(), e, true);
        uint8_t ones = 0;
        for (uint8_t b : sector) ones ^= b;
        ones ^= ones >> 4;
        ones ^= ones >> 2;
        ones ^= ones >> 1;
        return {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, e[0], e[1], e[2], uint8_t((ones & 1) ? 0xA0 : 0xF0),
                0xFF, 0xFF, 0xFF, 0xFF};
    }
    static uint32_t Le32(const Bytes& b, size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    }
};

TEST_F(PiaJob, SixPcbBlocksTableAndMapsOnEverySocket) {
    Part(1, 1, 0, 0, 2 * kBlockMain);
    Part(2, 2, 1, 3 * kBlockMain, 5 * kBlockMain);
    Bad(1, {3, 8, 20, 31});
    Up(kFileBlocks);
    EXPECT_TRUE(LogHas(*host_, "Partition info number is 2 \n"));
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify();

    auto* g = static_cast<BBMgr_GBBM2_PIA_RFS121*>(alg_->Scheme());
    EXPECT_EQ(g->PartitionCount(), 2u);
    const uint32_t want0[6] = {20, 21, 22, 23, 31, 30};
    const uint32_t want1[6] = {21, 22, 23, 24, 30, 29};
    for (uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(g->PcbBlock(k, 0), want0[k]) << k;
        EXPECT_EQ(g->PcbBlock(k, 1), want1[k]) << k;
    }
    for (uint32_t l = 0; l < kImageCount; ++l) EXPECT_TRUE(Holds(0, l + 1, l)) << l;
    EXPECT_TRUE(Holds(1, 28, 2));  // block 3 from the top
    EXPECT_TRUE(Holds(1, 25, 7));  // block 8 from the bottom

    struct Expect {
        int socket;
        uint32_t upcb, names, lpcb;
        Bytes ubmp, lbmp;
    };
    for (const Expect& x : {Expect{0, 22, 23, 31, Map({}), Map({})},
                            Expect{1, 23, 24, 30, Map({{8, 25 - 20}}), Map({{3, 28 - 20}})}}) {
        SCOPED_TRACE(x.socket);
        Bytes u = Page(x.socket, x.upcb, 0);
        const Bytes uh = Padded(Header("ULOCKPCH", x.names), 512);
        EXPECT_EQ(Sector(u, 0), uh);
        EXPECT_EQ(Sector(u, 1), uh);
        EXPECT_TRUE(AllFF(u, 1024, 2048));
        EXPECT_EQ(Group(u, 0), GroupOf(uh));
        EXPECT_EQ(Group(u, 1), GroupOf(uh));
        EXPECT_TRUE(AllFF(u, 2080, 2112));
        Bytes um = Page(x.socket, x.upcb, 1);
        EXPECT_EQ(Sector(um, 0), Padded(x.ubmp, 512));
        // Sectors 2 and 3: each a blank sector that starts with the head.
        EXPECT_EQ(Sector(um, 2), Padded({0xFE, 0xFC, 0x01, 0x00}, 512));
        EXPECT_EQ(Sector(um, 3), Padded({0xFE, 0xFC, 0x01, 0x00}, 512));
        EXPECT_EQ(Group(um, 3), GroupOf(Padded(x.ubmp, 512)));

        Bytes l = Page(x.socket, x.lpcb, 0);
        const Bytes lh = Padded(Header("LOCKPCHD", x.lpcb), 512);
        EXPECT_EQ(Sector(l, 0), lh);
        Bytes t = Sector(l, 2);
        EXPECT_EQ(Sub(t, 0, 16), (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0}));
        // Byte values divided by the block's main bytes.
        EXPECT_EQ(Le32(t, 16), 1u);
        EXPECT_EQ(Le32(t, 28), 2u);
        EXPECT_EQ(Le32(t, 32), 2u);
        EXPECT_EQ(Le32(t, 36), 1u);
        EXPECT_EQ(Le32(t, 40), 3u);
        EXPECT_EQ(Le32(t, 44), 5u);
        EXPECT_TRUE(AllFF(t, 48, 512));
        EXPECT_EQ(Sector(l, 3), t);
        EXPECT_EQ(Group(l, 2), GroupOf(t));
        EXPECT_EQ(Sector(Page(x.socket, x.lpcb, 1), 0), Padded(x.lbmp, 512));
        // The other four PCBs stay blank.
        for (uint32_t k : {0u, 1u, 3u, 5u})
            EXPECT_TRUE(AllFF(Page(x.socket, g->PcbBlock(k, x.socket), 0), 0, 2112)) << k;
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_F(PiaJob, NoPartitionSettingsGiveOneEntryAndAStartOfZeroIsNotCounted) {
    Start(kFileBlocks);
    MustRun([&] { alg_->Initialize(); });
    EXPECT_TRUE(LogHas(*host_, "Partition info number is 0 \n"));
    EXPECT_EQ(static_cast<BBMgr_GBBM2_PIA_RFS121*>(alg_->Scheme())->PartitionCount(), 1u);
    Destroy();
    TearDown();
    SetUp();
    Part(1, 1, 0, kBlockMain, kBlockMain);
    Part(2, 2, 0, 0, kBlockMain);       // start 0: not counted
    Part(3, 3, 0, 2 * kBlockMain, kBlockMain);
    Start(kFileBlocks);
    MustRun([&] { alg_->Initialize(); });
    EXPECT_TRUE(LogHas(*host_, "Partition info number is 3 \n"));
    EXPECT_EQ(static_cast<BBMgr_GBBM2_PIA_RFS121*>(alg_->Scheme())->PartitionCount(), 3u);
}

TEST_F(PiaJob, BlankPagesOfTheRecordPcbsAreProgrammedWhenFreePagesAreSkipped) {
    // With "Skip Free Pages" the algorithm leaves out blank pages answered
    // as one shared page.  Only PCBs 0 and 1 are answered that way; every
    // page of PCBs 2 to 5 is answered per socket and programmed, blank
    // pages included.
    Set("Skip Free Pages", 1);
    Up(kFileBlocks);
    int r = -1;
    MustRun([&] { r = Window(true, 0, kImageCount, 4); });
    ASSERT_EQ(r, 0);
    uint64_t before[4];
    for (int s = 0; s < 4; ++s) before[s] = board_->Counters(s).programs;
    MustRun([&] { r = Window(true, kImageCount, 6, 6); });
    ASSERT_EQ(r, 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).programs - before[s], 4u * 64u) << s;
    MustRun([&] { r = Window(false, 0, kFileBlocks, 4); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_F(PiaJob, AllThirtyOnePartitionsKeepTheTableAtItsThirtyOneEntries) {
    for (uint32_t n = 1; n <= 31; ++n) Part(n, n, 0, n * kBlockMain, kBlockMain);
    Up(kFileBlocks);
    EXPECT_EQ(static_cast<BBMgr_GBBM2_PIA_RFS121*>(alg_->Scheme())->PartitionCount(), 31u);
    ProgramVerify();
    Bytes t = Sector(Page(0, 31, 0), 2);
    EXPECT_EQ(Le32(t, 12), 31u);
}

TEST_F(PiaJob, MissingFormatSettingAndSmallRbaStopTheJob) {
    setup_.values.erase("Partition Table Format start size");
    Start(kFileBlocks);
    MustRun([&] { alg_->Initialize(); });
    auto e = MustFail([&] { alg_->PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: Partition Table Format start size");
    Destroy();
    TearDown();
    SetUp();
    Layout(1, 6, 27, 5);
    Start(kFileBlocks);
    e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "RBA area too small for the PCB blocks");
}

}  // namespace
}  // namespace pcbtest
