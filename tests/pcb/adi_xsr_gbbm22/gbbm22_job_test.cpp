// "GBBM v2.2 for SMD Image Format" end to end on the simulated programmer:
// six PCB blocks, the seven 2.2 records, the four-sector block maps and the
// sector pages with the complemented code per 512-byte sector.
#include <string>

#include "os/OseHost.h"
#include "pcb/BBMgr_GBBM22_SMDImageFormat.h"
#include "pcb/PcbFixture.h"

namespace pcbtest {
namespace {

// SmartMedia code of 512 bytes from the definition of its parities:
// LP(2m) / LP(2m+1) over the bytes whose address bit m is 0 / 1, CP(2m) /
// CP(2m+1) over the bit columns whose column bit m is 0 / 1; packed as
// LP7..LP0, LP15..LP8, CP5..CP0 LP17 LP16 (first named = bit 7).
Bytes SmCode(const Bytes& d, bool invert) {
    uint32_t lp[18] = {}, cp[6] = {};
    for (uint32_t i = 0; i < 512; ++i)
        for (uint32_t j = 0; j < 8; ++j) {
            const uint32_t bit = (d[i] >> j) & 1u;
            for (uint32_t m = 0; m < 9; ++m) lp[2 * m + ((i >> m) & 1u)] ^= bit;
            for (uint32_t m = 0; m < 3; ++m) cp[2 * m + ((j >> m) & 1u)] ^= bit;
        }
    uint8_t b0 = 0, b1 = 0, b2 = 0;
    for (uint32_t k = 0; k < 8; ++k) b0 |= uint8_t(lp[k] << k);
    for (uint32_t k = 0; k < 8; ++k) b1 |= uint8_t(lp[8 + k] << k);
    for (uint32_t k = 0; k < 6; ++k) b2 |= uint8_t(cp[k] << (2 + k));
    b2 |= uint8_t(lp[17] << 1 | lp[16]);
    if (invert) return {uint8_t(~b0), uint8_t(~b1), uint8_t(~b2)};
    return {b0, b1, b2};
}

// Spare group of a record sector on a sector page.
Bytes GroupOf(const Bytes& sector) {
    const Bytes c = SmCode(sector, true);
    return {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, c[0], c[1], c[2], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}

TEST(Gbbm22Ecc, ReferenceAgreesWithHandComputedAnswers) {
    EXPECT_EQ(SmCode(Bytes(512, 0xFF), true), (Bytes{0xFF, 0xFF, 0xFF}));
    Bytes d(512, 0x00);
    d[0] = 0x01;  // the even parities set
    EXPECT_EQ(SmCode(d, false), (Bytes{0x55, 0x55, 0x55}));
    EXPECT_EQ(SmCode(d, true), (Bytes{0xAA, 0xAA, 0xAA}));
    // An empty map sector (FE FC 01 00, then FF) has the uncomplemented
    // code 0C 00 0C.
    EXPECT_EQ(SmCode(Padded(Map({}), 512), false), (Bytes{0x0C, 0x00, 0x0C}));
}

constexpr uint32_t kPages = 8;

class Gbbm22Job : public PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        dev_.pagesPerBlock = kPages;
        dev_.maxBad = 8;
        Scheme(0x5F);
        // D = 32: image from 0, unlocked area from 10, RBA 20..31.
        Layout(0, 10, 20, 12);
        Set("NumOfPartEntry", 2);
        Part(1, 0x11, 0, 5, 7);
        Part(2, 0x22, 1, 12, 3);
        Set("EPIAID", 0x12345678);
        Set("EPIASize", 0x1000);
        setup_.strings["EPIAInf1"] = "INF-ONE";
        setup_.strings["EPIAInf2"] = "two";
    }
    void Part(uint32_t n, uint32_t id, uint32_t attr, uint32_t start, uint32_t length) {
        const std::string p = "Partition " + std::to_string(n) + " ";
        Set(p + "ID", id);
        Set(p + "Attribute", attr);
        Set(p + "Start", start);
        Set(p + "Length", length);
    }
    BBMgr_GBBM22_SMDImageFormat* G() const { return static_cast<BBMgr_GBBM22_SMDImageFormat*>(alg_->Scheme()); }
    static Bytes Sector(const Bytes& p, int i) { return Sub(p, 512u * i, 512); }
    static Bytes Group(const Bytes& p, int g) { return Sub(p, 2048u + 16u * g, 16); }
    static Bytes Epia() {
        Bytes e = {0x78, 0x56, 0x34, 0x12, 0x00, 0x10, 0x00, 0x00};
        const Bytes one = Padded({'I', 'N', 'F', '-', 'O', 'N', 'E', 0}, 252);
        const Bytes two = Padded({'t', 'w', 'o', 0}, 252);
        e.insert(e.end(), one.begin(), one.end());
        e.insert(e.end(), two.begin(), two.end());
        return e;
    }
    static Bytes Table() {
        return Padded({'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0,
                       0x11, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0,
                       0x22, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0},
                      512);
    }
    // Sector page of sources a and b (b empty: blank second half).
    void ExpectSectorPage(const Bytes& page, const Bytes& a, const Bytes& b) {
        EXPECT_EQ(Sector(page, 0), a);
        EXPECT_EQ(Sector(page, 1), a);
        EXPECT_EQ(Group(page, 0), GroupOf(a));
        EXPECT_EQ(Group(page, 1), GroupOf(a));
        if (b.empty()) {
            EXPECT_TRUE(AllFF(page, 1024, 2048));
            EXPECT_TRUE(AllFF(page, 2080, 2112));
            return;
        }
        EXPECT_EQ(Sector(page, 2), b);
        EXPECT_EQ(Sector(page, 3), b);
        EXPECT_EQ(Group(page, 2), GroupOf(b));
        EXPECT_EQ(Group(page, 3), GroupOf(b));
    }
};

TEST_F(Gbbm22Job, RecordsAndSectorPagesOnEverySocket) {
    Bad(1, {3, 10, 20, 31});
    Up(26);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(G()->ImageBlocks(), 20u);
    ProgramVerify();

    const uint32_t pcb0[6] = {20, 21, 22, 23, 31, 30};
    const uint32_t pcb1[6] = {21, 22, 23, 24, 30, 29};
    for (uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(G()->PcbBlock(k, 0), pcb0[k]) << k;
        EXPECT_EQ(G()->PcbBlock(k, 1), pcb1[k]) << k;
    }
    for (uint32_t l = 0; l < 20; ++l) EXPECT_TRUE(Holds(0, l, l)) << l;
    EXPECT_TRUE(Holds(1, 28, 3));   // locked area: from the top
    EXPECT_TRUE(Holds(1, 25, 10));  // the unlocked start: from the bottom

    struct Expect {
        int socket;
        const uint32_t* pcb;
        Bytes ubmp, lbmp;
    };
    const Bytes epia = Epia();
    for (const Expect& x : {Expect{0, pcb0, Map({}), Map({})}, Expect{2, pcb0, Map({}), Map({})},
                            Expect{1, pcb1, Map({{10, 25 - 20}}), Map({{3, 28 - 20}})}}) {
        SCOPED_TRACE(x.socket);
        const Bytes ubmp = Padded(x.ubmp, 512), lbmp = Padded(x.lbmp, 512), empty = Padded(Map({}), 512);
        // PCB 2: the header naming PCB 3 and the EPIA record; the UBMP.
        ExpectSectorPage(Page(x.socket, x.pcb[2], 0), Padded(Header("ULOCKPCH", x.pcb[3]), 512), epia);
        ExpectSectorPage(Page(x.socket, x.pcb[2], 1), ubmp, empty);
        // PCB 3: the header naming PCB 2 and the EPIA record; the UBMP.
        ExpectSectorPage(Page(x.socket, x.pcb[3], 0), Padded(Header("ULOCKPCH", x.pcb[2]), 512), epia);
        ExpectSectorPage(Page(x.socket, x.pcb[3], 1), ubmp, empty);
        // PCB 4: the header naming PCB 5 and the partition table; the LBMP.
        ExpectSectorPage(Page(x.socket, x.pcb[4], 0), Padded(Header("LOCKPCHD", x.pcb[5]), 512), Table());
        ExpectSectorPage(Page(x.socket, x.pcb[4], 1), lbmp, empty);
        for (uint32_t k : {2u, 3u, 4u})
            for (uint32_t p = 2; p < kPages; ++p)
                EXPECT_TRUE(AllFF(Page(x.socket, x.pcb[k], p), 0, PageBytes())) << k << " " << p;
        for (uint32_t k : {0u, 1u, 5u})
            for (uint32_t p = 0; p < kPages; ++p)
                EXPECT_TRUE(AllFF(Page(x.socket, x.pcb[k], p), 0, PageBytes())) << k << " " << p;
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_F(Gbbm22Job, FourSectorMapsAndTheMapLimit) {
    // D = 600, RBA 300..599 (up to 294 bad per socket), unlocked from 5.
    dev_.blocks = 600;
    dev_.pagesPerBlock = 2;
    dev_.maxBad = 300;
    Layout(0, 5, 300, 300);
    std::vector<uint32_t> many;
    for (uint32_t b = 40; b <= 294; ++b) many.push_back(b);  // 255 blocks
    Bad(0, many);
    many.erase(many.begin());  // 254 blocks, 41..294
    Bad(1, many);
    Up(306);
    EXPECT_TRUE(LogHas(*host_, "Map table is too small for 255 blocks on DUT1 \n"));
    EXPECT_TRUE(Reported(*host_, 1u));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify(64);
    // Socket 1: replacements from 304 up, so entry i = {41 + i, 4 + i}.
    const Bytes page = Page(1, G()->PcbBlock(2, 1), 1);
    auto entries = [](uint32_t first, uint32_t n) {
        std::vector<std::pair<uint32_t, uint32_t>> e;
        for (uint32_t i = first; i < first + n; ++i) e.push_back({41 + i, 4 + i});
        return e;
    };
    EXPECT_EQ(Sector(page, 0), Map(entries(0, 127)));
    EXPECT_EQ(Sector(page, 2), Map(entries(127, 127)));
    EXPECT_EQ(Group(page, 2), GroupOf(Map(entries(127, 127))));
    EXPECT_TRUE(Holds(1, 304, 41));
    EXPECT_TRUE(Holds(1, 557, 294));
}

TEST_F(Gbbm22Job, SmallPagesServeTheKindBuffersWithTheirSpare) {
    dev_.mainBytes = 512;
    dev_.spareBytes = 16;
    // The simulated sockets do not program this small geometry with the
    // module's device definition, so the pages are taken from the scheme.
    Up(26);
    BadBlockMgr* m = alg_->Scheme();
    ImagePageInfo ipi = WindowOf(image_.data(), 20, 6);
    auto page = [&](uint32_t pcb, uint32_t pg, BadBlockMgr::DATA_MODE_E want) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        u8* d[4] = {};
        MustRun([&] { m->PageDataGet(20 + pcb, pg, mode, d, ipi); });
        EXPECT_EQ(mode, want) << pcb << " " << pg;
        return d[0] ? Bytes(d[0], d[0] + 528) : Bytes();
    };
    const auto own = BadBlockMgr::DATA_MODE_PER_SOCKET;
    // PCB 2 page 0: "ULOCKPCH" naming 23 with the address RBA start x 8.
    const Bytes h = page(2, 0, own);
    EXPECT_EQ(Sub(h, 0, 512), Padded(Header("ULOCKPCH", 23), 512));
    const Bytes hc = SmCode(Padded(Header("ULOCKPCH", 23), 512), false);
    EXPECT_EQ(Sub(h, 512, 16),
              (Bytes{160, 0, 0, 0xFE, 0xFF, 0xFF, hc[0], hc[1], hc[2], 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(AllFF(page(2, 2, own), 0, 528));
    // Page 4 of PCB 2: the first sector of the UBMP, address 160 + 2.
    const Bytes u = page(2, 4, own);
    EXPECT_EQ(Sub(u, 0, 512), Padded(Map({}), 512));
    EXPECT_EQ(Sub(u, 512, 16),
              (Bytes{162, 0, 0, 0xFE, 0xFF, 0xFF, 0x0C, 0x00, 0x0C, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // PCB 4: "LOCKPCHD" naming 30; pages 2 and 3 the table without spare
    // bytes; page 4 on the LBMP.
    EXPECT_EQ(Sub(page(4, 1, own), 0, 512), Padded(Header("LOCKPCHD", 30), 512));
    const Bytes t = page(4, 2, own);
    EXPECT_EQ(Sub(t, 0, 512), Table());
    EXPECT_TRUE(AllFF(t, 512, 528));
    EXPECT_EQ(Sub(page(4, 4, own), 0, 512), Padded(Map({}), 512));
    // PCBs 0 and 1 shared blank, 3 and 5 blank per socket.
    EXPECT_TRUE(AllFF(page(0, 0, BadBlockMgr::DATA_MODE_SHARED), 0, 528));
    EXPECT_TRUE(AllFF(page(1, 5, BadBlockMgr::DATA_MODE_SHARED), 0, 528));
    EXPECT_TRUE(AllFF(page(3, 0, own), 0, 528));
    EXPECT_TRUE(AllFF(page(5, 4, own), 0, 528));
    // Past the PCBs and past the block's pages: error 40.
    BadBlockMgr::DATA_MODE_E mode;
    u8* d[4] = {};
    EXPECT_EQ(MustFail([&] { m->PageDataGet(26, 0, mode, d, ipi); }).code, 40u);
    EXPECT_EQ(MustFail([&] { m->PageDataGet(27, 0, mode, d, ipi); }).code, 40u);
    EXPECT_EQ(MustFail([&] { m->PageDataGet(22, kPages, mode, d, ipi); }).code, 40u);
}

TEST_F(Gbbm22Job, SmallPagesRefuseMoreBadBlocksThanOneMapSectorHolds) {
    // Only the first map sector is served on 512-byte pages: 128 entries
    // would lose one, so the socket fails instead.
    dev_.mainBytes = 512;
    dev_.spareBytes = 16;
    dev_.blocks = 300;
    dev_.pagesPerBlock = 1;
    dev_.maxBad = 200;
    Layout(0, 10, 150, 150);
    // The simulated sockets do not scan this small geometry with the
    // module's device definition, so the scan's reports are made directly.
    Start(156);
    MustRun([&] { alg_->Initialize(); });
    BadBlockMgr* m = alg_->Scheme();
    bool failed = true;
    MustRun([&] {
        m->NewDevicesNotify();
        for (uint32_t b = 20; b < 148; ++b) m->ReportBadBlock(b < 147 ? 0x0C : 0x04, b);
        failed = m->BadBlocksReadNotify();
    });
    EXPECT_FALSE(failed);
    EXPECT_EQ(m->BadBlocksListed(3), 127u);
    EXPECT_TRUE(LogHas(*host_, "Map table is too small for 128 blocks on DUT3 \n"));
    EXPECT_TRUE(Reported(*host_, 1u << 2));
    EXPECT_EQ(host_->failReports().size(), 1u);
}

TEST_F(Gbbm22Job, SixteenBitDeviceSwapsTheRecordBytes) {
    dev_.busWidth = 16;
    Up(26);
    ProgramVerify();
    const Bytes u = Page(0, 22, 0);
    EXPECT_EQ(Sub(u, 0, 8), (Bytes{'L', 'U', 'C', 'O', 'P', 'K', 'H', 'C'}));
    const Bytes uh = Stored(Padded(Header("ULOCKPCH", 23), 512), true);
    EXPECT_EQ(Sector(u, 0), uh);
    EXPECT_EQ(Sector(u, 1), uh);
    // The template's bytes are exchanged, the code is stored as computed
    // over the stored sector.
    const Bytes c = SmCode(uh, true);
    EXPECT_EQ(Group(u, 0),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, c[0], c[1], c[2], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(AllFF(u, 1024, 2048));  // no EPIA record in the 16-bit plan
    EXPECT_TRUE(AllFF(Page(0, 23, 0), 0, PageBytes()));  // PCB 3 stays blank
    const Bytes l = Page(0, 31, 0);
    EXPECT_EQ(Sector(l, 2), Stored(Table(), true));
}

TEST_F(Gbbm22Job, TheSixPcbLogicalBlocksAreSelectedWhenTheImageStartsAboveBlockZero) {
    // UBA start 2: ImageCount = 32 - 2 - 12 = 18, PCBs are logical 18..23
    // (not the RBA's block numbers 20..25).
    Layout(2, 10, 20, 12);
    for (int r = 0; r < 2; ++r)
        for (uint32_t b = 16; b < 32; ++b) setup_.deselected[r].push_back(b);
    Up(24);
    EXPECT_EQ(G()->ImageBlocks(), 18u);
    for (int r = 0; r < 2; ++r) {
        for (uint32_t b = 18; b < 24; ++b) EXPECT_TRUE(host_->SectorSelGet(r, b)) << r << " " << b;
        for (uint32_t b : {16u, 17u, 24u, 25u}) EXPECT_FALSE(host_->SectorSelGet(r, b)) << r << " " << b;
    }
    ProgramVerify();
    // Image block 0 on block 2; the records on the PCB blocks.
    EXPECT_TRUE(Holds(0, 2, 0));
    ExpectSectorPage(Page(0, 31, 0), Padded(Header("LOCKPCHD", 30), 512), Table());
}

TEST_F(Gbbm22Job, PageSizesWithoutAPlanAreRefusedAtInitialize) {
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

TEST_F(Gbbm22Job, BadSettingsStopTheJob) {
    struct Case {
        const char* name;
        uint32_t value;
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"NumOfPartEntry", 32, 553, "NumOfPartEntry exceeds 31 partitions"},
        {"NumOfPartEntry", 3, 553, "Missing parameter: Partition 3 ID"},
        {"RBA area: Number of blocks", 5, 553, "RBA area too small for the PCB blocks"},
        {"RBA area: Start block", 21, 553, "RBA area exceeds device size."},
        {"RBA area: Start block", 19, 553, "RBA area is not at the end of the device"},
        {"UBA area: Start block", 20, 553, "UBA start block is in RBA area."},
        {"Unlocked area: Start block", 20, 553, "Start of second partition overlaps with RBA area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        Set(c.name, c.value);
        Start(26);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        Destroy();
        TearDown();
        SetUp();
    }
    for (const char* missing : {"EPIAID", "EPIASize", "NumOfPartEntry"}) {
        SCOPED_TRACE(missing);
        setup_.values.erase(missing);
        Start(26);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, std::string("Missing parameter: ") + missing);
        Destroy();
        TearDown();
        SetUp();
    }
    // A work buffer that cannot hold the 28 record pages.
    setup_.workBufBytes = 28 * 2112 - 1;
    Start(26);
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.text, "Work buffer too small for the PCB pages");
}

TEST_F(Gbbm22Job, LongEpiaTextsAreCutAtTheirFieldAndAbsentOnesStayErased) {
    setup_.strings["EPIAInf1"] = std::string(300, 'a');
    setup_.strings.erase("EPIAInf2");
    Up(26);
    ProgramVerify();
    const Bytes e = Sector(Page(0, 22, 0), 2);
    EXPECT_EQ(Sub(e, 8, 252), Bytes(252, 'a'));
    EXPECT_TRUE(AllFF(e, 260, 512));
    Destroy();
    bool dtor = false;
    for (const auto& line : ose::host::debug_lines())
        if (line.find("BBMgr_GBBM22_SMDImageFormat: dtor") != std::string::npos) dtor = true;
    EXPECT_TRUE(dtor);
}

}  // namespace
}  // namespace pcbtest

namespace pcbtest {
namespace {

class AmaxJob : public Gbbm22Job {
protected:
    void SetUp() override {
        Gbbm22Job::SetUp();
        Scheme(0x70);
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (const auto& l : host_->eventLog()) n += l == text;
        return n;
    }
};

TEST_F(AmaxJob, ProgramsTheSameRecordsAsTheSmdScheme) {
    Bad(1, {3, 10, 20, 31});
    Up(26);
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    ExpectSectorPage(Page(1, 23, 0), Padded(Header("ULOCKPCH", 24), 512), Epia());
    ExpectSectorPage(Page(1, 30, 1), Padded(Map({{3, 8}}), 512), Padded(Map({}), 512));
    EXPECT_TRUE(Holds(1, 28, 3));
    Destroy();
    bool ctor = false, dtor = false, other = false;
    for (const auto& line : ose::host::debug_lines()) {
        ctor |= line.find("BBMgr_GBBM22_AMAX::ctor") != std::string::npos;
        dtor |= line.find("BBMgr_GBBM22_AMAX: dtor") != std::string::npos;
        other |= line.find("BBMgr_GBBM22_SMDImageFormat::ctor") != std::string::npos ||
                 line.find("BBMgr_GBBM22_SMDImageFormat: dtor") != std::string::npos;
    }
    EXPECT_TRUE(ctor);
    EXPECT_TRUE(dtor);
    EXPECT_FALSE(other);
}

TEST_F(AmaxJob, PageZeroOfBlockZeroRebuildsTheRecordsEachTime) {
    dev_.blocks = 600;
    dev_.pagesPerBlock = 2;
    Layout(0, 5, 300, 300);
    Start(306);
    MustRun([&] { alg_->Initialize(); });
    BadBlockMgr* m = alg_->Scheme();
    const std::string text = "Map table is too small for 255 blocks on DUT1 \n";
    MustRun([&] {
        m->NewDevicesNotify();
        for (uint32_t b = 40; b <= 294; ++b) m->ReportBadBlock(b == 40 ? 0x01 : 0x03, b);
        EXPECT_FALSE(m->BadBlocksReadNotify());
    });
    EXPECT_EQ(Count(text), 1u);
    ImagePageInfo ipi = WindowOf(image_.data(), 0, 4);
    BadBlockMgr::DATA_MODE_E mode;
    u8* d[4] = {};
    MustRun([&] { m->PageDataGet(0, 0, mode, d, ipi); });
    EXPECT_EQ(d[0], ipi.beg_data_p);  // still the image page
    EXPECT_EQ(Count(text), 2u);
    MustRun([&] { m->PageDataGet(0, 1, mode, d, ipi); });
    MustRun([&] { m->PageDataGet(1, 0, mode, d, ipi); });
    EXPECT_EQ(Count(text), 2u);
    MustRun([&] { m->PageDataGet(0, 0, mode, d, ipi); });
    EXPECT_EQ(Count(text), 3u);
    EXPECT_EQ(MustFail([&] { m->PageDataGet(0, 2, mode, d, ipi); }).code, 40u);
}

}  // namespace
}  // namespace pcbtest
