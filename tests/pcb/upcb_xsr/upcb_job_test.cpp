// "Samsung GBBM2_UPCB" end to end: two "ULOCKPCH" copies that name each
// other, the sectors the scheme does not generate taken from the image (the
// locked PCB's from the place "LPCB location in image file" chooses), and
// the PCB blocks read back with the image.
#include "pcb/PcbFixture.h"
#include "pcb/BBMgr_GBBM2_UPCB.h"

namespace pcbtest {
namespace {

// D = 32: UBA 1, unlocked area from 6, RBA 24..31.  ImageCount = 23; the PCB
// blocks are logical 23, 24, 25.  The image file covers the whole device
// (32 blocks) so that location 1 can take block 31 of it.
constexpr uint32_t kImageCount = 23;
constexpr uint32_t kFileBlocks = 32;

class UpcbJob : public PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        Scheme(0x1C);
        Layout(1, 6, 24, 8);
        Set("OS: Start block", 0);
        Set("OS: Number of blocks", 0);
        Set("LPCB location in image file", 0);
    }
    static Bytes Sector(const Bytes& p, int i) { return Sub(p, 512u * i, 512); }
    static Bytes Group(const Bytes& p, int g) { return Sub(p, 2048u + 16u * g, 16); }
    Bytes Rec(Bytes rec, size_t n = 512) const { return Stored(Padded(rec, n), Swapped()); }
    Bytes Marker() const { return Stored(Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}, 16), Swapped()); }
    // Program and verify only the logical blocks the scheme places (the
    // file holds more blocks than ImageCount + 3 when location 1 is used).
    void ProgramPlaced() {
        int r = -1;
        MustRun([&] { r = Window(true, 0, kImageCount + 3, 4); });
        EXPECT_EQ(r, 0);
        MustRun([&] { r = Window(false, 0, kImageCount + 3, 4); });
        EXPECT_EQ(r, 0);
    }
    // Page 0 of a PCB block: generated sectors 0, 1 and spare groups 0, 1;
    // sectors 2, 3 and groups 2, 3 from image page 0 of `imageBlock`.
    void ExpectPage0(int s, uint32_t phys, const Bytes& rec, uint32_t imageBlock) {
        SCOPED_TRACE(phys);
        const Bytes p = Page(s, phys, 0);
        const Bytes img = ImagePage(imageBlock, 0);
        EXPECT_EQ(Sector(p, 0), Rec(rec));
        EXPECT_EQ(Sector(p, 1), Rec(rec));
        EXPECT_EQ(Sector(p, 2), Sector(img, 2));
        EXPECT_EQ(Sector(p, 3), Sector(img, 3));
        EXPECT_EQ(Group(p, 0), Marker());
        EXPECT_EQ(Group(p, 1), Marker());
        EXPECT_EQ(Group(p, 2), Group(img, 2));
        EXPECT_EQ(Group(p, 3), Group(img, 3));
    }
    void ExpectMapPage(int s, uint32_t phys, const Bytes& map) {
        SCOPED_TRACE(phys);
        const Bytes p = Page(s, phys, 1);
        EXPECT_EQ(Sector(p, 0), Rec(map));
        EXPECT_EQ(Sector(p, 1), Rec(map));
        // Sectors 2 and 3: each a blank sector that starts with the head.
        EXPECT_EQ(Sector(p, 2), Rec(Map({})));
        EXPECT_EQ(Sector(p, 3), Rec(Map({})));
        for (int g = 0; g < 4; ++g) EXPECT_EQ(Group(p, g), Marker()) << g;
        for (uint32_t pg = 2; pg < dev_.pagesPerBlock; ++pg) EXPECT_TRUE(AllFF(Page(s, phys, pg), 0, PageBytes()));
    }
};

class UpcbByteOrder : public UpcbJob, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        UpcbJob::SetUp();
        setup_.flags[8] = GetParam();
    }
};

TEST_P(UpcbByteOrder, TwoUnlockedCopiesNameEachOtherAndCarryImageSectors) {
    // Socket 2: the RBA start is bad, so the copies move to 25 and 26;
    // block 3 (locked) is replaced from the top, block 10 from the bottom.
    Bad(2, {3, 10, 24});
    Up(kFileBlocks);
    EXPECT_TRUE(LogHas(*host_, "m_LPCB_Location=0, Next block after UPCB#2"));
    ProgramPlaced();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const bool bad = s == 2;
        const uint32_t u0 = bad ? 25 : 24, u1 = bad ? 26 : 25;
        // Copy 1 names copy 2, copy 2 names copy 1.
        ExpectPage0(s, u0, Header("ULOCKPCH", u1), kImageCount);
        ExpectPage0(s, u1, Header("ULOCKPCH", u0), kImageCount + 1);
        ExpectPage0(s, 31, Header("LOCKPCHD", 31), kImageCount + 2);
        const Bytes ubmp = bad ? Map({{10, 27 - 24}}) : Map({});
        const Bytes lbmp = bad ? Map({{3, 30 - 24}}) : Map({});
        ExpectMapPage(s, u0, ubmp);
        ExpectMapPage(s, u1, ubmp);
        ExpectMapPage(s, 31, lbmp);
    }
    EXPECT_TRUE(Holds(2, 30, 2));
    EXPECT_TRUE(Holds(2, 27, 9));
    EXPECT_TRUE(Holds(0, 11, 10));
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flag8, UpcbByteOrder, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("LowByteFirst") : std::string("HighByteFirst"); });

TEST_F(UpcbJob, LocationSettingChoosesTheLockedPcbSourceAndIsLogged) {
    struct Case {
        uint32_t value;
        const char* line;
        uint32_t source;  // image block of the locked PCB's sectors 2, 3
    };
    const Case cases[] = {
        {0, "m_LPCB_Location=0, Next block after UPCB#2", kImageCount + 2},
        {1, "m_LPCB_Location=1, Last block of device image", 31},
        {2, "m_LPCB_Location=2, Last block of device image (DLL handle)", kImageCount + 2},
        {7, "Error: m_LPCB_Location = 7 is larger than 2", kImageCount + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TearDown();
        SetUp();
        Set("LPCB location in image file", c.value);
        Up(kFileBlocks);
        EXPECT_TRUE(LogHas(*host_, c.line));
        auto* g = static_cast<BBMgr_GBBM2_UPCB*>(alg_->Scheme());
        EXPECT_EQ(g->LpcbLocation(), c.value == 1 ? 1u : 0u);
        // Windows of 4 blocks: block 31 of the file lies outside the window
        // of the locked PCB and comes from the host.
        ProgramPlaced();
        ExpectPage0(0, 31, Header("LOCKPCHD", 31), c.source);
        ExpectPage0(3, 24, Header("ULOCKPCH", 25), kImageCount);
    }
}

TEST_F(UpcbJob, ReadBackCoversThePcbBlocksAndHonoursTheLocation) {
    for (uint32_t loc : {0u, 1u}) {
        SCOPED_TRACE(loc);
        TearDown();
        SetUp();
        Set("LPCB location in image file", loc);
        Up(kFileBlocks);
        ProgramPlaced();
        Bytes out(uint64_t(kFileBlocks) * BlockBytes(), 0xEE);
        ImagePageInfo ipi = WindowOf(out.data(), 0, kFileBlocks);
        int r = -1;
        MustRun([&] { r = alg_->Read(ipi); });
        EXPECT_EQ(r, 0);
        auto at = [&](uint32_t block, uint32_t page) {
            const uint8_t* p = out.data() + (uint64_t(block) * dev_.pagesPerBlock + page) * PageBytes();
            return Bytes(p, p + PageBytes());
        };
        for (uint32_t l = 0; l < kImageCount; ++l) EXPECT_EQ(at(l, 5), ImagePage(l, 5)) << l;
        // The two unlocked copies come back at logical 23, 24.
        EXPECT_EQ(at(kImageCount, 0), Page(0, 24, 0));
        EXPECT_EQ(at(kImageCount + 1, 0), Page(0, 25, 0));
        // The locked PCB lands on logical 25, or on block 31 of the file.
        const uint32_t lpcbAt = loc == 1 ? 31 : kImageCount + 2;
        const uint32_t other = loc == 1 ? kImageCount + 2 : 31;
        EXPECT_EQ(at(lpcbAt, 0), Page(0, 31, 0));
        EXPECT_EQ(at(lpcbAt, 1), Page(0, 31, 1));
        EXPECT_TRUE(std::all_of(out.begin() + uint64_t(other) * BlockBytes(),
                                out.begin() + uint64_t(other + 1) * BlockBytes(), [](uint8_t b) { return b == 0xEE; }));
    }
}

TEST_F(UpcbJob, ReadOfALockedPcbOutsideTheWindowIsRefused) {
    // Location 1 reads the locked PCB back to block 31 of the file; a window
    // that ends before it has no room for that page.  The read must stop
    // with the window error, never write the device's page elsewhere.
    Set("LPCB location in image file", 1);
    Up(kFileBlocks);
    ProgramPlaced();
    Bytes out(uint64_t(kImageCount + 3) * BlockBytes() + 16, 0xEE);
    ImagePageInfo ipi = WindowOf(out.data(), 0, kImageCount + 3);
    auto e = MustFail([&] { alg_->Read(ipi); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.text, "read page 0 of block 25 does not fit the window");
    EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(UpcbJob, LockedPcbPageTheHostCannotDeliverStopsTheJob) {
    // A short delivery must not program a page of stale bytes.
    Set("LPCB location in image file", 1);
    setup_.imageShortBy = 1;
    Up(kFileBlocks);
    int r = -1;
    MustRun([&] { r = Window(true, 0, kImageCount, 4); });
    auto e = MustFail([&] { Window(true, kImageCount, 3, 4); });
    EXPECT_EQ(e.code, 40u);
}

TEST_F(UpcbJob, HostRedirectedPageIsTakenWhereTheHostPoints) {
    Set("LPCB location in image file", 1);
    setup_.imageRedirect = true;
    Up(kFileBlocks);
    ProgramPlaced();
    ExpectPage0(1, 31, Header("LOCKPCHD", 31), 31);
}

TEST_F(UpcbJob, MissingLocationSettingStopsTheJob) {
    setup_.values.erase("LPCB location in image file");
    Start(kFileBlocks);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: LPCB location in image file");
}

TEST_F(UpcbJob, LocationIsReadAndLoggedBeforeTheLayoutIsChecked) {
    // An unlocked start below the UBA start fails the layout; the location
    // line is already in the log by then.
    Set("Unlocked area: Start block", 0);
    Set("LPCB location in image file", 1);
    Start(kFileBlocks);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Start of second partition is below UBA start");
    const auto& log = host_->eventLog();
    auto unlockedLine = std::find(log.begin(), log.end(), "m_UnlockedAreaStartBlk=0");
    auto locationLine = std::find(log.begin(), log.end(), "m_LPCB_Location=1, Last block of device image");
    ASSERT_NE(unlockedLine, log.end());
    ASSERT_NE(locationLine, log.end());
    EXPECT_LT(unlockedLine - log.begin(), locationLine - log.begin());

    // With the location missing too, the missing setting is what stops it.
    TearDown();
    SetUp();
    Set("Unlocked area: Start block", 0);
    setup_.values.erase("LPCB location in image file");
    Start(kFileBlocks);
    e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: LPCB location in image file");
}

TEST_F(UpcbJob, DestructorNamesOnlyItsOwnClass) {
    Up(kFileBlocks);
    ose::host::debug_clear();
    Destroy();
    bool own = false, model = false;
    for (const auto& line : ose::host::debug_lines()) {
        own |= line.find("BBMgr_GBBM2_UPCB: dtor") != std::string::npos;
        model |= line.find("BBMgr_GBBM2: dtor") != std::string::npos;
    }
    EXPECT_TRUE(own);
    EXPECT_FALSE(model);
}

TEST_F(UpcbJob, EightBitDeviceWith2048WordPagesGetsItsPcbPages) {
    dev_.busWidth = 8;
    Up(kFileBlocks);
    ProgramPlaced();
    ExpectPage0(0, 24, Header("ULOCKPCH", 25), kImageCount);
    ExpectPage0(0, 25, Header("ULOCKPCH", 24), kImageCount + 1);
    ExpectPage0(0, 31, Header("LOCKPCHD", 31), kImageCount + 2);
    ExpectMapPage(0, 31, Map({}));
}

TEST_F(UpcbJob, SixteenBitSmallPagesCarryTheSmallPageSpare) {
    // 512 words of 16 bits: 1024-byte main area, 32-byte spare; the model
    // leaves this spare erased, this scheme writes address and marker.
    dev_.mainBytes = 1024;
    dev_.spareBytes = 32;
    dev_.pagesPerBlock = 32;
    setup_.flags[8] = true;  // no byte exchange
    // The page address fills spare word 0; the factory mark is judged in a
    // word the records leave erased.
    Set("BB: mark position", 7);
    Up(kFileBlocks);
    ProgramPlaced();
    // "ULOCKPCH" pages 0, 1 on block 24: address 24 * 32 = 0x300.
    for (uint32_t pg : {0u, 1u}) {
        const Bytes p = Page(0, 24, pg);
        EXPECT_EQ(Sub(p, 0, 20), Header("ULOCKPCH", 25));
        EXPECT_EQ(Sub(p, 1024, 6), Bytes({0x00, 0x03, 0x00, 0xFE, 0xFF, 0xFF}));
        EXPECT_EQ(Sub(p, 1033, 2), Bytes({0x00, 0x00}));
        EXPECT_TRUE(AllFF(p, 1035, 1056));
    }
    // The unlocked map from page 4: address 0x302; the locked map: marker
    // at spare byte 0, then the code of an empty map's first 512 bytes
    // (FE FC 01 00 and 0xFF), 0C 00 0C.
    EXPECT_EQ(Sub(Page(0, 24, 4), 1024, 6), Bytes({0x02, 0x03, 0x00, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(Sub(Page(0, 31, 4), 1024, 9), Bytes({0xFE, 0xFF, 0xFF, 0x0C, 0x00, 0x0C, 0x00, 0x00, 0xFF}));
    // "LOCKPCHD": (D - 1) * 32 = 992 = 0x3E0.
    EXPECT_EQ(Sub(Page(0, 31, 0), 1024, 6), Bytes({0xE0, 0x03, 0x00, 0xFE, 0xFF, 0xFF}));
    // Pages 2, 3 of the top block are the image's own.
    EXPECT_EQ(Page(0, 31, 2), ImagePage(kImageCount + 2, 2));
}

}  // namespace
}  // namespace pcbtest
