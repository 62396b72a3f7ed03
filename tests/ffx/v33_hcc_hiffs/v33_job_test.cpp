// "Datalight FlashFX Pro 3.3" on the simulated programmer: the header
// blocks, the replacements and the DBBM5 header each socket carries, the
// blocks the job leaves alone, the socket verdicts and the bad settings.
#include "ffx/v33_hcc_hiffs/Ffx2Fixture.h"

namespace ffx2test {
namespace {

class V33Job : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(0xCE);
    }
};

// 2048 blocks, no setting: m = 48, RA = 50, a 248-byte header in page 0 of
// logical 2046 on physical 2046; the reserved logical blocks stay erased.
TEST_F(V33Job, DefaultReserveOnA2048BlockDevice) {
    dev_.busWidth = 8;
    dev_.blocks = 2048;
    dev_.pagesPerBlock = 2;
    dev_.maxBad = 10;
    UpDev(2048);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(DebugHas("m_blk_bad_max = 0x30 m_ReservedAreaBlocks = 0x32"));
    EXPECT_TRUE(LogHas("Please note the blocks from #2000 to #2047 of data file will be truncated as this is bad "
                       "block reserved area!\n"));
    EXPECT_TRUE(LogHas("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n"));
    for (const auto& l : host_->eventLog()) EXPECT_EQ(l.find("WARNNING!!!!Only"), std::string::npos) << l;
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 2048u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksReadGet(), 2048u);

    ProgramBlocks({{0, 4}, {1996, 52}});
    HeaderSpec h;
    h.D = 2048, h.RA = 50, h.pagesPerBlock = 2, h.shift = 11, h.named = 2047;
    h.slots = {{2047, 2047 | kKind1}, {2046, 2046 | kKind1}};
    const Bytes hdr = ExpectedHeader(h);
    ASSERT_EQ(hdr.size(), 248u);
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l : {0u, 3u, 1996u, 1999u}) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        for (uint32_t b = 2000; b < 2046; ++b) ASSERT_TRUE(Erased(s, b)) << s << " " << b;
        EXPECT_EQ(Page(s, 2046, 0), ExpectedHeaderPage(hdr, 2046, 0)) << s;
        EXPECT_EQ(Page(s, 2046, 1), ImagePage(2046, 1)) << s;
        EXPECT_TRUE(Erased(s, 2047)) << s;
    }
    EXPECT_EQ(Translate(2046), (std::vector<uint32_t>{2046, 2046, 2046, 2046}));
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v33: dtor"));
}

// Header blocks, replacements and slots per socket, on both bus widths.
class V33Sockets : public V33Job, public ::testing::WithParamInterface<int> {};

TEST_P(V33Sockets, HeaderBlocksReplacementsAndSlots) {
    dev_.busWidth = GetParam();
    dev_.blocks = 256;  // m = 6, RA = 8, reserved area 248 .. 255, D - m = 250
    dev_.pagesPerBlock = 4;
    Set("Serial Number", 0x12345678);
    Bad(0, {10, 255});   // header blocks 254 (next) and 253; 10 -> 252
    Bad(1, {250, 252});  // 250 = D - m gets 253 and no slot; 252 keeps itself
    Bad(2, {254});       // header blocks 255 and 253
    UpDev(256);
    EXPECT_TRUE(host_->failReports().empty());

    HeaderSpec base;
    base.D = 256, base.RA = 8, base.pagesPerBlock = 4, base.shift = 11, base.serial = 0x12345678;
    HeaderSpec h[4] = {base, base, base, base};
    h[0].named = 254;
    h[0].slots = {{255, 255}, {254, 254 | kKind1}, {253, 253 | kKind1}, {252, 10}};
    h[1].named = 255;
    h[1].slots = {{255, 255 | kKind1}, {254, 254 | kKind1}, {253, 250}, {252, 252}};
    h[2].named = 255;
    h[2].slots = {{255, 255 | kKind1}, {254, 254}, {253, 253 | kKind1}};
    h[3].named = 255;
    h[3].slots = {{255, 255 | kKind1}, {254, 254 | kKind1}};
    const uint32_t headerBlock[4] = {253, 254, 253, 254};
    const uint32_t nextBlock[4] = {254, 255, 255, 255};

    EXPECT_EQ(Translate(254), (std::vector<uint32_t>{253, 254, 253, 254}));
    EXPECT_EQ(Translate(10), (std::vector<uint32_t>{252, 10, 10, 10}));
    EXPECT_EQ(Translate(250), (std::vector<uint32_t>{250, 253, 250, 250}));

    ProgramBlocks({{0, 16}, {244, 12}});
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Bytes hdr = ExpectedHeader(h[s]);
        EXPECT_EQ(Page(s, headerBlock[s], 0), ExpectedHeaderPage(hdr, 254, 0));
        for (uint32_t p = 1; p < 4; ++p) EXPECT_EQ(Page(s, headerBlock[s], p), ImagePage(254, p));
        EXPECT_TRUE(Erased(s, nextBlock[s]));
        // Image blocks, on their replacement where bad.
        for (uint32_t l = 0; l < 16; ++l) {
            const uint32_t phys = (s == 0 && l == 10) ? 252 : l;
            EXPECT_TRUE(Holds(s, phys, l)) << l;
        }
        for (uint32_t l = 244; l < 250; ++l) EXPECT_TRUE(Holds(s, l, l)) << l;
    }
    // Reserved blocks nothing was sent to stay erased.
    for (uint32_t b : {250u, 251u}) EXPECT_TRUE(Erased(0, b));
    EXPECT_TRUE(Erased(3, 253));
    EXPECT_TRUE(Erased(2, 252));
    // The header is rebuilt the same at the next power-up.
    MustRun([&] { alg_->PowerUp(); });
    ProgramBlocks({{254, 1}});
    EXPECT_EQ(Page(0, 253, 0), ExpectedHeaderPage(ExpectedHeader(h[0]), 254, 0));
}

INSTANTIATE_TEST_SUITE_P(BusWidth, V33Sockets, ::testing::Values(8, 16));

// A header larger than one page continues in page 1; with U below the
// device size the warning names the header's logical block, and the top
// logical blocks need no deselection (they are not in the image).
TEST_F(V33Job, TwoPageHeaderAndShorterImage) {
    dev_.blocks = 256;
    dev_.userBlocks = 240;
    dev_.maxBad = 4;
    Set("BB: max allowed", 115);  // RA = 117, HB = 516 on 512-byte pages
    StartDev(240, /*smallPage=*/true);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(DebugHas("m_blk_bad_max = 0x73 m_ReservedAreaBlocks = 0x75"));
    EXPECT_TRUE(LogHas("WARNNING!!!!Only #240 blocks had been supported by the algo while this chips has #256 "
                       "blocks, Please note the block#238th within your data file have to be empty, otherwise "
                       "this BBM CANNOT work properly!\n"));
    EXPECT_TRUE(LogHas("Please note the blocks from #141 to #255 of data file will be truncated as this is bad "
                       "block reserved area!\n"));
    // Logical 141 .. 237 and 239 are reserved; 238 carries the header.
    ProgramBlocks({{136, 104}});
    HeaderSpec h;
    h.D = 256, h.RA = 117, h.pagesPerBlock = 32, h.shift = 9, h.named = 255;
    h.slots = {{255, 255 | kKind1}, {254, 254 | kKind1}};
    const Bytes hdr = ExpectedHeader(h);
    ASSERT_EQ(hdr.size(), 516u);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t l = 136; l < 141; ++l) EXPECT_TRUE(Holds(s, l, l)) << l;
        for (uint32_t b = 141; b < 238; ++b) ASSERT_TRUE(Erased(s, b)) << b;
        EXPECT_TRUE(Erased(s, 239));
        EXPECT_EQ(Page(s, 254, 0), ExpectedHeaderPage(hdr, 238, 0));
        EXPECT_EQ(Page(s, 254, 1), ExpectedHeaderPage(hdr, 238, 1));
        EXPECT_EQ(Page(s, 254, 2), ImagePage(238, 2));
        EXPECT_TRUE(Erased(s, 255));
    }
}

// "BB: max allowed" is taken only below the device size.
TEST_F(V33Job, MaxAllowedOnlyBelowTheDeviceSize) {
    struct Case {
        uint32_t value;
        uint32_t m;
    };
    for (const Case& c : {Case{256, 6}, Case{300, 6}, Case{255, 255}, Case{0, 0}, Case{20, 20}}) {
        SCOPED_TRACE(c.value);
        TearDown();
        SetUp();
        setup_.values.erase("BB: max allowed");
        dev_.blocks = 256;
        dev_.pagesPerBlock = 4;
        Set("BB: max allowed", c.value);
        StartDev(4, false);
        if (c.m + 2 > 256) {
            // 255 leaves no room for the two header blocks.
            const auto e = MustFail([&] { alg_->Initialize(); });
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.text, "RBA area exceeds device size.");
            continue;
        }
        MustRun([&] { alg_->Initialize(); });
        char want[80];
        std::snprintf(want, sizeof want, "m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X", c.m, c.m + 2);
        EXPECT_TRUE(DebugHas(want));
    }
}

// The top blocks decide the socket: the second header block must lie above
// D - m, the header block at D - m or above; the replacements must find
// room in the reserved area without reaching a block the image programs.
TEST_F(V33Job, SocketVerdicts) {
    dev_.busWidth = 8;
    dev_.blocks = 256;  // m = 6, D - m = 250, reserved area from 248
    dev_.pagesPerBlock = 4;
    Bad(0, {251, 252, 253, 254, 255});       // next header block would be 250
    Bad(1, {250, 251, 252, 253, 255});       // next 254, header block would be 249
    Bad(2, {1, 2, 3, 4, 5});                 // the fifth replacement would be 249, an image block
    Bad(3, {1, 2, 3, 4, 252, 253});          // 1 -> 251, 2 -> 250, 3 would go to 249
    StartDev(256, false);
    MustRun([&] { alg_->Initialize(); });
    // No socket is left: the power-up fails.
    const auto e = MustFail([&] { alg_->PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_TRUE(LogHas("FAILED to found m_HeaderPhyBlockNext at dut0"));
    EXPECT_TRUE(LogHas("FAILED to found m_HeaderPhyBlock at dut1"));
    EXPECT_TRUE(LogHas("No free reserved block to replace bad block 5 at dut2"));
    EXPECT_TRUE(LogHas("No free reserved block to replace bad block 3 at dut3"));
    EXPECT_TRUE(Failed(0x01));
    EXPECT_TRUE(Failed(0x02));
    EXPECT_TRUE(Failed(0x04));
    EXPECT_TRUE(Failed(0x08));
}

// With a reserve of one block or none the header blocks may fall on blocks
// the image programs itself: such a socket fails instead of losing a block.
TEST_F(V33Job, HeaderBlocksNeverShareABlockWithTheImage) {
    struct Case {
        uint32_t maxAllowed, userBlocks;
        const char* failure;  // null: the job goes on
    };
    const Case cases[] = {
        {1, 256, nullptr},  // header block 254 is logical 254, the header's own
        {1, 255, "FAILED to found m_HeaderPhyBlock at dut"},      // 254 is image block 254
        {0, 256, "FAILED to found m_HeaderPhyBlockNext at dut"},  // 255 is image block 255
        {2, 255, nullptr},  // 254 and 255 are out of the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxAllowed << " " << c.userBlocks);
        TearDown();
        SetUp();
        Set("BB: max allowed", c.maxAllowed);
        dev_.busWidth = 8;
        dev_.blocks = 256;
        dev_.userBlocks = c.userBlocks;
        dev_.pagesPerBlock = 4;
        StartDev(c.userBlocks, false);
        MustRun([&] { alg_->Initialize(); });
        if (!c.failure) {
            MustRun([&] { alg_->PowerUp(); });
            EXPECT_TRUE(host_->failReports().empty());
            EXPECT_EQ(Translate(c.userBlocks - 2), (std::vector<uint32_t>{254, 254, 254, 254}));
            continue;
        }
        const auto e = MustFail([&] { alg_->PowerUp(); });
        EXPECT_EQ(e.code, 553u);
        for (int s = 0; s < 4; ++s) EXPECT_TRUE(LogHas(c.failure + std::to_string(s))) << s;
    }
}

// The same bad blocks fit when the image ends below the reserved area.
TEST_F(V33Job, ReplacementsMayUseTheWholeAreaBelowAShortImage) {
    dev_.busWidth = 8;
    dev_.blocks = 256;
    dev_.userBlocks = 200;
    dev_.pagesPerBlock = 4;
    Bad(2, {1, 2, 3, 4, 5, 6});  // 253 .. 248
    UpDev(200);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Translate(5), (std::vector<uint32_t>{5, 5, 249, 5}));
    EXPECT_EQ(Translate(6), (std::vector<uint32_t>{6, 6, 248, 6}));
    EXPECT_EQ(Translate(198), (std::vector<uint32_t>{254, 254, 254, 254}));
    ProgramBlocks({{0, 8}, {198, 2}});
    for (uint32_t l = 1; l <= 6; ++l) EXPECT_TRUE(Holds(2, 254 - l, l)) << l;
    HeaderSpec h;
    h.D = 256, h.RA = 8, h.pagesPerBlock = 4, h.shift = 11, h.named = 255;
    h.slots = {{255, 255 | kKind1}, {254, 254 | kKind1}};
    for (uint32_t l = 1; l <= 6; ++l) h.slots[254 - l] = l;
    EXPECT_EQ(Page(2, 254, 0), ExpectedHeaderPage(ExpectedHeader(h), 198, 0));
    EXPECT_TRUE(Holds(2, 199, 199));
}

TEST_F(V33Job, LayoutsThatCannotHoldTheHeaderAreRefused) {
    struct Case {
        const char* what;
        uint32_t blocks, userBlocks, pages, maxAllowed;
        const char* text;
    };
    const Case cases[] = {
        {"header beyond the block", 1200, 0, 2, 1100, "Header does not fit the header block"},
        {"image of one block", 256, 1, 4, 0, "Image too small for the header block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        setup_.values.erase("BB: max allowed");
        dev_.blocks = c.blocks;
        dev_.userBlocks = c.userBlocks;
        dev_.pagesPerBlock = c.pages;
        if (c.maxAllowed) Set("BB: max allowed", c.maxAllowed);
        StartDev(1, false);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

}  // namespace
}  // namespace ffx2test
