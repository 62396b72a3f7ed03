// "XSR with ADI solution" end to end on the simulated programmer: the boot
// area of eight blocks filled by skipping, identity placement with RBA
// replacement above it, six PCB blocks, the XSRPARTI table of version
// 0x00010000 and the rotated 3-byte sector code in the spare groups.
#include <string>

#include "pcb/PcbFixture.h"
#include "os/OseHost.h"
#include "pcb/BBMgr_ADI_XSR.h"

namespace pcbtest {
namespace {

// D = 32, 8 pages per block; unlocked area from 12, RBA 20..31 (12 blocks,
// up to 6 bad per socket); all 32 blocks are user blocks, so ImageCount =
// 32 - 12 = 20 and the PCBs are logical blocks 20..25.
constexpr uint32_t kImageCount = 20;
constexpr uint32_t kFileBlocks = 26;
constexpr uint32_t kPages = 8;

// The 24 parities of the SmartMedia code of 512 bytes, from their
// definition: LP(2m) / LP(2m+1) cover the bytes whose address bit m is 0 / 1,
// CP(2m) / CP(2m+1) the bit columns whose column bit m is 0 / 1.  Then the
// rotated form of the boot-area scheme: W (bit k = LPk, bit 18 + k = CPk)
// complemented, rotated right by 6, least significant byte first.
Bytes RotEcc(const Bytes& d) {
    uint32_t lp[18] = {}, cp[6] = {};
    for (uint32_t i = 0; i < 512; ++i)
        for (uint32_t j = 0; j < 8; ++j) {
            const uint32_t bit = (d[i] >> j) & 1u;
            for (uint32_t m = 0; m < 9; ++m) lp[2 * m + ((i >> m) & 1u)] ^= bit;
            for (uint32_t m = 0; m < 3; ++m) cp[2 * m + ((j >> m) & 1u)] ^= bit;
        }
    uint32_t w = 0;
    for (uint32_t k = 0; k < 18; ++k) w |= lp[k] << k;
    for (uint32_t k = 0; k < 6; ++k) w |= cp[k] << (18 + k);
    w = ~w & 0xFFFFFFu;
    w = ((w >> 6) | (w << 18)) & 0xFFFFFFu;
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16)};
}

// Spare group of a record whose first sector is `sector`.
Bytes GroupOf(const Bytes& sector) {
    const Bytes e = RotEcc(sector);
    return {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, e[0], e[1], e[2], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}

TEST(AdiXsrEcc, ReferenceAgreesWithHandComputedAnswers) {
    Bytes d(512, 0x00);
    d[0] = 0x01;  // even LPs and CPs odd -> W = 0x555555 -> AA AA AA
    EXPECT_EQ(RotEcc(d), (Bytes{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(RotEcc(Bytes(512, 0xFF)), (Bytes{0xFF, 0xFF, 0xFF}));
    // Bit 7 of byte 511: every odd parity set, W = 0xAAAAAA, complement
    // 0x555555, rotated by an even count it stays 55 55 55.
    Bytes e(512, 0x00);
    e[511] = 0x80;
    EXPECT_EQ(RotEcc(e), (Bytes{0x55, 0x55, 0x55}));
    // Bit 0 of byte 1: LP1, LP2, LP4 .. LP16 and CP0, CP2, CP4 set:
    // W = 0x555556, ~W = 0xAAAAA9, rotated right 6 = 0xA6AAAA.
    Bytes f(512, 0x00);
    f[1] = 0x01;
    EXPECT_EQ(RotEcc(f), (Bytes{0xAA, 0xAA, 0xA6}));
}

class AdiJob : public PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        dev_.pagesPerBlock = kPages;
        dev_.maxBad = 8;
        Scheme(0xAC);
        Set("Unlocked area: Start block", 12);
        Set("RBA area: Start block", 20);
        Set("RBA area: Number of blocks", 12);
        Set("BootCode SizeBlock", 6);
        Set("Partition Table Format start size", 1);
    }
    void Part(uint32_t n, uint32_t id, uint32_t attr, uint32_t start, uint32_t length) {
        const std::string p = "Partition " + std::to_string(n) + " ";
        Set(p + "ID", id);
        Set(p + "Attribute", attr);
        Set(p + "Start", start);
        Set(p + "Length", length);
    }
    uint32_t BlockMain() const { return kPages * dev_.mainBytes; }
    BBMgr_ADI_XSR* Adi() const { return static_cast<BBMgr_ADI_XSR*>(alg_->Scheme()); }
    static Bytes Sector(const Bytes& p, int i) { return Sub(p, 512u * i, 512); }
    static Bytes Group(const Bytes& p, int g) { return Sub(p, 2048u + 16u * g, 16); }
};

TEST_F(AdiJob, BootSkipIdentityReplacementAndRecordsOnEverySocket) {
    Part(1, 0x11, 0, 0, 2 * BlockMain());
    Part(2, 0x22, 1, 2 * BlockMain(), 6 * BlockMain());
    Bad(1, {3, 5, 9, 14, 20, 31});
    Bad(2, {2, 3, 4});  // three bad blocks, only two blocks of padding
    Up(kFileBlocks);
    EXPECT_TRUE(LogHas(*host_, "Partition info number is 2 \n"));
    EXPECT_TRUE(LogHas(*host_, "m_usRBAStartNo=20, m_usRBABlkAmount=12 m_dwBootLoaderBlks = 6"));
    EXPECT_TRUE(LogHas(*host_,
                       "There are too many bad blocks in BootLoader Area on the device need:3 blocks of padding "
                       "on DUT2 \n"));
    EXPECT_TRUE(Reported(*host_, 1u << 2));
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(Adi()->ImageBlocks(), kImageCount);
    EXPECT_EQ(Adi()->PartitionCount(), 2u);
    ProgramVerify();

    // PCB blocks: four upward from 20, two downward from 31, skipping bad.
    const uint32_t pcb0[6] = {20, 21, 22, 23, 31, 30};
    const uint32_t pcb1[6] = {21, 22, 23, 24, 30, 29};
    for (uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(Adi()->PcbBlock(k, 0), pcb0[k]) << k;
        EXPECT_EQ(Adi()->PcbBlock(k, 3), pcb0[k]) << k;
        EXPECT_EQ(Adi()->PcbBlock(k, 1), pcb1[k]) << k;
    }

    // Boot code: six blocks, the rest of 0..7 padding left erased.
    for (int s : {0, 3}) {
        for (uint32_t l = 0; l < 6; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        for (uint32_t b : {6u, 7u}) EXPECT_TRUE(AllFF(Page(s, b, 0), 0, PageBytes())) << s << " " << b;
        for (uint32_t l = 8; l < kImageCount; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
    }
    const uint32_t boot1[6] = {0, 1, 2, 4, 6, 7};  // bad 3 and 5 skipped
    for (uint32_t l = 0; l < 6; ++l) EXPECT_TRUE(Holds(1, boot1[l], l)) << l;
    // Bad 9 (locked area) from the top below the PCBs, bad 14 (unlocked)
    // from the bottom above the four RBA PCBs.
    EXPECT_TRUE(Holds(1, 28, 9));
    EXPECT_TRUE(Holds(1, 25, 14));
    for (uint32_t l : {8u, 10u, 11u, 12u, 13u, 15u, 19u}) EXPECT_TRUE(Holds(1, l, l)) << l;

    const Bytes empty = Padded(Map({}), 512);
    struct Expect {
        int socket;
        uint32_t upcb, unames, lpcb, lnames;
        Bytes ubmp, lbmp;
    };
    for (const Expect& x : {Expect{0, 22, 23, 31, 30, Map({}), Map({})},
                            Expect{3, 22, 23, 31, 30, Map({}), Map({})},
                            Expect{1, 23, 24, 30, 29, Map({{14, 25 - 20}}), Map({{9, 28 - 20}})}}) {
        SCOPED_TRACE(x.socket);
        const Bytes u = Page(x.socket, x.upcb, 0);
        const Bytes uh = Padded(Header("ULOCKPCH", x.unames), 512);
        EXPECT_EQ(Sector(u, 0), uh);
        EXPECT_EQ(Sector(u, 1), uh);
        EXPECT_TRUE(AllFF(u, 1024, 2048));
        EXPECT_EQ(Group(u, 0), GroupOf(uh));
        EXPECT_EQ(Group(u, 1), GroupOf(uh));
        EXPECT_TRUE(AllFF(u, 2080, 2112));

        const Bytes um = Page(x.socket, x.upcb, 1);
        const Bytes ubmp = Padded(x.ubmp, 512);
        EXPECT_EQ(Sector(um, 0), ubmp);
        EXPECT_EQ(Sector(um, 1), ubmp);
        EXPECT_EQ(Sector(um, 2), empty);
        EXPECT_EQ(Sector(um, 3), empty);
        EXPECT_EQ(Group(um, 0), GroupOf(ubmp));
        EXPECT_EQ(Group(um, 1), GroupOf(ubmp));
        EXPECT_EQ(Group(um, 2), GroupOf(empty));
        EXPECT_EQ(Group(um, 3), GroupOf(empty));

        const Bytes l = Page(x.socket, x.lpcb, 0);
        const Bytes lh = Padded(Header("LOCKPCHD", x.lnames), 512);
        EXPECT_EQ(Sector(l, 0), lh);
        EXPECT_EQ(Sector(l, 1), lh);
        EXPECT_EQ(Group(l, 0), GroupOf(lh));
        // XSRPARTI, version 00 00 01 00, two entries; the byte values
        // divided by the block's main bytes.
        const Bytes t = Padded({'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x00, 0x01, 0x00, 2, 0, 0, 0,
                                0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                                0x22, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0},
                               512);
        EXPECT_EQ(Sector(l, 2), t);
        EXPECT_EQ(Sector(l, 3), t);
        EXPECT_EQ(Group(l, 2), GroupOf(t));
        EXPECT_EQ(Group(l, 3), GroupOf(t));

        const Bytes lm = Page(x.socket, x.lpcb, 1);
        const Bytes lbmp = Padded(x.lbmp, 512);
        EXPECT_EQ(Sector(lm, 0), lbmp);
        EXPECT_EQ(Sector(lm, 2), empty);
        EXPECT_EQ(Group(lm, 0), GroupOf(lbmp));
        EXPECT_EQ(Group(lm, 3), GroupOf(empty));
        // Pages 2 and up of the record PCBs, and the other four PCBs, blank.
        EXPECT_TRUE(AllFF(Page(x.socket, x.upcb, 2), 0, PageBytes()));
        EXPECT_TRUE(AllFF(Page(x.socket, x.lpcb, kPages - 1), 0, PageBytes()));
        for (uint32_t k : {0u, 1u, 3u, 5u})
            EXPECT_TRUE(AllFF(Page(x.socket, Adi()->PcbBlock(k, x.socket), 0), 0, PageBytes())) << k;
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_F(AdiJob, SixteenBitDeviceStoresTheRecordsWordSwapped) {
    dev_.busWidth = 16;
    Up(kFileBlocks);
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify();
    const Bytes uh = Padded(Header("ULOCKPCH", 23), 512);
    const Bytes u = Page(0, 22, 0);
    EXPECT_EQ(Sub(u, 0, 4), (Bytes{'L', 'U', 'C', 'O'}));
    EXPECT_EQ(Sector(u, 0), Stored(uh, true));
    EXPECT_EQ(Group(u, 0), Stored(GroupOf(uh), true));
    const Bytes empty = Padded(Map({}), 512);
    for (int s = 0; s < 4; ++s) {
        const Bytes um = Page(s, 22, 1);
        EXPECT_EQ(Sector(um, 2), Stored(empty, true)) << s;
        EXPECT_EQ(Group(um, 2), Stored(GroupOf(empty), true)) << s;
    }
    EXPECT_TRUE(Holds(0, 3, 3));
}

TEST_F(AdiJob, NoPartitionSettingsGiveAnEmptyTable) {
    Up(kFileBlocks);
    EXPECT_TRUE(LogHas(*host_, "Partition info number is 0 \n"));
    EXPECT_EQ(Adi()->PartitionCount(), 0u);
    ProgramVerify();
    EXPECT_EQ(Sub(Page(0, 31, 0), 1024, 17),
              (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0xFF}));
    Destroy();
    bool dtor = false;
    for (const auto& line : ose::host::debug_lines())
        if (line.find("BBMgr_ADI_XSR: dtor") != std::string::npos) dtor = true;
    EXPECT_TRUE(dtor);
}

TEST_F(AdiJob, PageSizesWithoutAPlanAreRefusedAtInitialize) {
    struct Case {
        uint32_t mainBytes, spareBytes;
        const char* text;
    };
    const Case cases[] = {
        {256, 8, "Under development."},
        {1024, 32, "Not defined spare area."},  // 1024 words of one byte
        {2048, 32, "Not defined spare area."},  // spare too small for four groups
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainBytes);
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = c.spareBytes;
        Start(26);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.text, c.text);
        Destroy();
        TearDown();
        SetUp();
    }
}

TEST_F(AdiJob, BadSettingsStopTheJobWithTheirTexts) {
    struct Case {
        const char* name;
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {
        {"BootCode SizeBlock", 8, "bootloader block size overlaps with XSR area"},
        {"BootCode SizeBlock", 0xFFFFFFFFu, "bootloader block size overlaps with XSR area"},
        {"Unlocked area: Start block", 7, "Start of second partition is below UBA start"},
        {"Unlocked area: Start block", 20, "Start of second partition overlaps with RBA area"},
        {"RBA area: Start block", 21, "RBA area exceeds device size."},
        {"RBA area: Start block", 0xFFFFFFF0u, "RBA area exceeds device size."},
        // RBA 18..29: the image of 20 blocks would reach into it.
        {"RBA area: Start block", 18, "Image blks overlap with RBA area"},
        {"RBA area: Number of blocks", 5, "RBA area too small for the PCB blocks"},
        {"RBA area: Number of blocks", 40, "RBA area exceeds device size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        Set(c.name, c.value);
        Start(kFileBlocks);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        Destroy();
        TearDown();
        SetUp();
    }
    for (const char* missing : {"BootCode SizeBlock", "Unlocked area: Start block", "RBA area: Start block"}) {
        SCOPED_TRACE(missing);
        setup_.values.erase(missing);
        Start(kFileBlocks);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, std::string("Missing parameter: ") + missing);
        Destroy();
        TearDown();
        SetUp();
    }
}

TEST_F(AdiJob, LogicalBlocksBeyondThePcbsAreRefused) {
    Up(kFileBlocks);
    uint32_t phys[4] = {};
    auto e = MustFail([&] { Adi()->BlockNumTranslate(kImageCount + 6, phys); });
    EXPECT_EQ(e.code, 40u);
    e = MustFail([&] { Adi()->BlockNumTranslate(kImageCount + 7, phys); });
    EXPECT_EQ(e.code, 40u);
    MustRun([&] { Adi()->BlockNumTranslate(kImageCount + 5, phys); });
    EXPECT_EQ(phys[0], 30u);
}

TEST_F(AdiJob, BlankPcbPagesAreProgrammedWhenFreePagesAreSkipped) {
    // With "Skip Free Pages" the algorithm leaves out blank pages answered
    // as one shared page.  Only PCBs 0 and 1 are answered that way;
    // every page of PCBs 2 to 5 is programmed, blank pages included.
    Set("Skip Free Pages", 1);
    Up(kFileBlocks);
    int r = -1;
    MustRun([&] { r = Window(true, 0, kImageCount, 4); });
    ASSERT_EQ(r, 0);
    uint64_t before[4];
    for (int s = 0; s < 4; ++s) before[s] = board_->Counters(s).programs;
    MustRun([&] { r = Window(true, kImageCount, 6, 6); });
    ASSERT_EQ(r, 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).programs - before[s], 4u * kPages) << s;
    MustRun([&] { r = Window(false, 0, kFileBlocks, 4); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

}  // namespace
}  // namespace pcbtest
