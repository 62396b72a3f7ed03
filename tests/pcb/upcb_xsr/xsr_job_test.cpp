// "Samsung GBBM2 XSR" end to end: the model's three PCB blocks with a
// "PARTI" partition table and, on 1024-word pages, a 3-byte code per sector
// in spare bytes 8, 9 and 11 of each group.
#include "pcb/PcbFixture.h"
#include "ecc/HammingParity.h"
#include "pcb/BBMgr_Samsung_GBBM2_XSR.h"

namespace pcbtest {
namespace {

// D = 32: UBA 1, unlocked from 6, RBA 24..31; ImageCount 23, PCBs 23..25.
constexpr uint32_t kImageCount = 23;
constexpr uint32_t kFileBlocks = 26;

// The sector code from the parities, bit by bit as the target defines it.
Bytes SectorCode(const Bytes& sector) {
    const ecc::HammingParity h = ecc::hamming_parity(sector.data(), 512);
    uint8_t b0 = 0, b1 = 0, b2 = 0;
    for (int k = 0; k < 8; ++k) b0 |= uint8_t(!h.lp(2 + k)) << k;
    for (int k = 0; k < 8; ++k) b1 |= uint8_t(!h.lp(10 + k)) << k;
    for (int k = 0; k < 6; ++k) b2 |= uint8_t(!h.cpk(k)) << k;
    b2 |= uint8_t(!h.lp(1)) << 6;
    b2 |= uint8_t(!h.lp(0)) << 7;
    return {b0, b1, b2};
}

class XsrJob : public PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        Scheme(0x106);
        Layout(1, 6, 24, 8);
        Set("Partition Table Format start size", 0);
        setup_.flags[8] = true;  // the image holds each word low byte first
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
    // A spare group: bytes 0..7 as given, the sector code of `sector` at
    // 8, 9, 11 (ecc[1], ecc[0], ecc[2]), FF at 10 and 12..15.
    static Bytes GroupWith(Bytes head8, const Bytes& sector) {
        const Bytes e = SectorCode(sector);
        head8.insert(head8.end(), {e[1], e[0], 0xFF, e[2], 0xFF, 0xFF, 0xFF, 0xFF});
        return head8;
    }
    static Bytes PartiTable(std::vector<std::array<uint32_t, 4>> entries) {
        Bytes b = {'P', 'A', 'R', 'T', 'I', 0, 0, 0, 0x00, 0x10, 0x01, 0x00};
        auto le32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        };
        le32(uint32_t(entries.size()));
        for (auto& e : entries)
            for (uint32_t v : e) le32(v);
        return b;
    }
};

const Bytes kMarker = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};

TEST_F(XsrJob, LargePagesCarryPartiTableAndSectorCodes) {
    Part(1, 0x10, 1, 0, 4);
    Part(2, 0x20, 0, 4, 6);
    // Partition 3 is incomplete: the list ends after two; the count is
    // 1 + the partitions with start and length both set (one here).
    Set("Partition 3 ID", 0x30);
    Bad(0, {3, 10});
    Up(kFileBlocks);
    EXPECT_TRUE(LogHas(*host_, "Partition info number is 2 \n"));
    auto* g = static_cast<BBMgr_Samsung_GBBM2_XSR*>(alg_->Scheme());
    EXPECT_EQ(g->PartitionCount(), 2u);
    ProgramVerify();

    const Bytes table = Padded(PartiTable({{0x10, 1, 0, 4}, {0x20, 0, 4, 6}}), 512, 0x00);
    for (int s : {0, 1}) {
        SCOPED_TRACE(s);
        const uint32_t top = 31, u0 = 24, u1 = 25;
        // Unlocked PCB page 0: the header twice, the tagged sector twice.
        Bytes p = Page(s, u0, 0);
        const Bytes hdr = Padded(Header("ULOCKPCH", u1), 512);
        Bytes tagged(512, 0xFF);
        tagged[4] = 0x01, tagged[5] = 0xF8, tagged[6] = 0x00, tagged[7] = 0x00;
        EXPECT_EQ(Sector(p, 0), hdr);
        EXPECT_EQ(Sector(p, 1), hdr);
        EXPECT_EQ(Sector(p, 2), tagged);
        EXPECT_EQ(Sector(p, 3), tagged);
        EXPECT_EQ(Group(p, 0), GroupWith(kMarker, hdr));
        EXPECT_EQ(Group(p, 1), GroupWith(kMarker, hdr));
        EXPECT_EQ(Group(p, 2), GroupWith({0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, tagged));
        EXPECT_EQ(Group(p, 3), GroupWith({0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, tagged));
        // Locked PCB page 0: the header, then the table twice.
        p = Page(s, top, 0);
        const Bytes lhdr = Padded(Header("LOCKPCHD", top), 512);
        EXPECT_EQ(Sector(p, 0), lhdr);
        EXPECT_EQ(Sector(p, 2), table);
        EXPECT_EQ(Sector(p, 3), table);
        EXPECT_EQ(Group(p, 0), GroupWith(kMarker, lhdr));
        EXPECT_EQ(Group(p, 3), GroupWith(kMarker, table));
        // Map pages.
        const Bytes lbmp = Padded(s == 0 ? Map({{3, 30 - 24}}) : Map({}), 512);
        p = Page(s, top, 1);
        EXPECT_EQ(Sector(p, 0), lbmp);
        EXPECT_EQ(Sector(p, 1), lbmp);
        EXPECT_EQ(Sector(p, 2), Padded({0xFE, 0xFC, 0x01, 0x00}, 512));
        EXPECT_EQ(Sector(p, 3), Padded({0xFE, 0xFC, 0x01, 0x00}, 512));
        EXPECT_EQ(Group(p, 1), GroupWith(kMarker, lbmp));
        EXPECT_EQ(Group(p, 2), GroupWith(kMarker, Padded({0xFE, 0xFC, 0x01, 0x00}, 512)));
        EXPECT_EQ(Group(p, 3), GroupWith(kMarker, Padded({0xFE, 0xFC, 0x01, 0x00}, 512)));
        EXPECT_EQ(Sector(Page(s, u0, 1), 0), Padded(s == 0 ? Map({{10, 26 - 24}}) : Map({}), 512));
        for (uint32_t pg = 0; pg < 64; ++pg) EXPECT_TRUE(AllFF(Page(s, u1, pg), 0, 2112)) << pg;
    }
    EXPECT_TRUE(Holds(0, 30, 2));
    EXPECT_TRUE(Holds(0, 26, 9));
}

TEST_F(XsrJob, SectorCodeOfABlankSectorIsAllOnes) {
    u8 ecc[3];
    const Bytes blank(512, 0xFF);
    ECC_GenM(ecc, blank.data(), 0);
    EXPECT_EQ(Bytes(ecc, ecc + 3), Bytes({0xFF, 0xFF, 0xFF}));
    // One set bit in an otherwise clear sector: byte 2 (after the a b c d
    // -> c d a b reordering, byte 0 of the target's sector), bit 0.
    Bytes one(512, 0x00);
    one[2] = 0x01;
    ECC_GenM(ecc, one.data(), 0);
    // Index 0, bit 0: every LP and CP parity with the "0" sense is 1, so
    // the complemented LP(even), CP(even) bits are 0 and the odd ones 1.
    EXPECT_EQ(Bytes(ecc, ecc + 3), Bytes({0xAA, 0xAA, 0x6A}));
}

TEST_F(XsrJob, SmallPagesTakeThePartitionTableNotTheImage) {
    dev_.busWidth = 8;
    dev_.mainBytes = 512;
    dev_.spareBytes = 16;
    dev_.pagesPerBlock = 32;
    Part(1, 7, 3, 2 * 32 * 512, 3 * 32 * 512);
    Set("Partition Table Format start size", 1);  // byte values
    // The simulated sockets do not program this small geometry with the
    // module's device definition, so the pages are taken from the scheme.
    Up(kFileBlocks);
    BadBlockMgr* m = alg_->Scheme();
    ImagePageInfo ipi = WindowOf(image_.data(), 24, 2);
    const Bytes table = Padded(PartiTable({{7, 3, 2, 3}, {0, 0, 0, 0}}), 512, 0x00);
    for (uint32_t pg : {2u, 3u}) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        u8* d[4] = {};
        MustRun([&] { m->PageDataGet(kImageCount + 2, pg, mode, d, ipi); });
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        for (int s = 0; s < 4; ++s) {
            ASSERT_NE(d[s], nullptr);
            const Bytes p(d[s], d[s] + 528);
            EXPECT_EQ(Sub(p, 0, 512), table) << pg;
            EXPECT_TRUE(AllFF(p, 512, 528)) << "the table page gets no spare bytes";
        }
    }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* d[4] = {};
    MustRun([&] { m->PageDataGet(kImageCount, 0, mode, d, ipi); });
    const Bytes p(d[1], d[1] + 528);
    EXPECT_EQ(Sub(p, 0, 20), Header("ULOCKPCH", 25));
    // Address 24 * 32 = 0x300, marker, the header's code, 00 00.
    EXPECT_EQ(Sub(p, 512, 6), Bytes({0x00, 0x03, 0x00, 0xFE, 0xFF, 0xFF}));
}

TEST_F(XsrJob, SixteenBitSmallPagesGetTheX16SpareOnEveryRecord) {
    dev_.mainBytes = 1024;
    dev_.spareBytes = 32;
    dev_.pagesPerBlock = 32;
    Up(kFileBlocks);
    ProgramVerify();
    Bytes want(32, 0xFF);
    want[5] = want[21] = 0xFE;
    struct Row {
        uint32_t block, page;
        Bytes rec;
    };
    for (const Row& r : {Row{24, 0, Header("ULOCKPCH", 25)}, Row{24, 2, Map({})}, Row{31, 0, Header("LOCKPCHD", 31)},
                         Row{31, 1, PartiTable({{0, 0, 0, 0}})}, Row{31, 3, Map({})}}) {
        SCOPED_TRACE(r.block * 100 + r.page);
        const Bytes p = Page(0, r.block, r.page);
        const uint8_t fill = r.page == 1 ? 0x00 : 0xFF;
        EXPECT_EQ(Sub(p, 0, 512), Padded(r.rec, 512, fill));
        EXPECT_EQ(Sub(p, 512, 512), Padded(r.rec, 512, fill));
        EXPECT_EQ(Sub(p, 1024, 32), want);
    }
    for (uint32_t pg : {1u, 4u, 5u}) EXPECT_TRUE(AllFF(Page(0, 24, pg), 0, 1056)) << pg;
}

TEST_F(XsrJob, OsSettingsAreNotNeededAnd2048WordPagesAreRefused) {
    dev_.busWidth = 8;  // 2048-byte pages of 8-bit words
    Up(kFileBlocks);
    EXPECT_EQ(setup_.values.count("OS: Start block"), 0u);
    int r = -1;
    MustRun([&] { r = Window(true, 0, kImageCount, 4); });
    EXPECT_EQ(r, 0);
    auto e = MustFail([&] { Window(true, kImageCount, 3, 3); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "Under development.");
}

TEST_F(XsrJob, DestructorNamesOnlyItsOwnClass) {
    Up(kFileBlocks);
    ose::host::debug_clear();
    Destroy();
    bool own = false, model = false;
    for (const auto& line : ose::host::debug_lines()) {
        own |= line.find("BBMgr_Samsung_GBBM2_XSR: dtor") != std::string::npos;
        model |= line.find("BBMgr_GBBM2: dtor") != std::string::npos;
    }
    EXPECT_TRUE(own);
    EXPECT_FALSE(model);
}

TEST_F(XsrJob, BlankPcbPagesAreProgrammedWhenFreePagesAreSkipped) {
    // With "Skip Free Pages" the algorithm leaves out blank pages answered
    // as one shared page.  No blank page of the three PCBs is answered
    // that way: every page of all three is programmed.
    Set("Skip Free Pages", 1);
    Up(kFileBlocks);
    int r = -1;
    MustRun([&] { r = Window(true, 0, kImageCount, 4); });
    ASSERT_EQ(r, 0);
    uint64_t before[4];
    for (int s = 0; s < 4; ++s) before[s] = board_->Counters(s).programs;
    MustRun([&] { r = Window(true, kImageCount, 3, 3); });
    ASSERT_EQ(r, 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).programs - before[s], 3u * 64u) << s;
    MustRun([&] { r = Window(false, 0, kFileBlocks, 4); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

}  // namespace
}  // namespace pcbtest
