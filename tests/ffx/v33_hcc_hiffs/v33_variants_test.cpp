// The FlashFX 3.3 variants on the simulated programmer: "FlashFX Pro 3.3
// with BCM5892" (tag, piece codes and tag-area code in the spare area of
// the header pages) and "Datalight FlashFX Tera" (header in the last image
// block on the highest good block, tag with C2 bytes, required offset).
#include <cstdio>

#include "ffx/v33_hcc_hiffs/Ffx2Fixture.h"

namespace ffx2test {
namespace {

// The spare area of a header page from the v33 page as the device would
// hold it: to the target's order, tag bytes written, the code of each
// 512-byte piece of the main area at e + 3k, back to the device's order.
struct SparePatch {
    std::vector<std::pair<uint32_t, uint8_t>> bytes;  // fixed spare bytes
    uint32_t eccAt = 0;
    int tagCodeSpan = 0;  // > 0: the 2-byte tag-area code over that many spare bytes, after the codes
};
Bytes Patched(Bytes page, uint32_t mainBytes, bool x16, const SparePatch& sp) {
    page = pcbtest::Stored(page, x16);
    uint8_t* spare = page.data() + mainBytes;
    for (auto& b : sp.bytes) spare[b.first] = b.second;
    const uint32_t K = mainBytes / 512;
    for (uint32_t k = 0; k < K; ++k) {
        const Bytes c = RefSwEccStored(page.data() + 512 * k, 512);
        std::copy(c.begin(), c.end(), spare + sp.eccAt + 3 * k);
    }
    if (sp.tagCodeSpan > 0) {
        Bytes area(512, 0xFF);
        std::copy(spare, spare + sp.tagCodeSpan, area.begin());
        const uint32_t S = ~RefSwEcc(area.data(), 512) & 0xFFFFFFu;
        spare[sp.eccAt + 3 * K] = uint8_t(S);
        spare[sp.eccAt + 3 * K + 1] = uint8_t(((S >> 12) & 0xF) | (((S >> 16) & 0xF) << 4));
    }
    return pcbtest::Stored(page, x16);
}
const std::vector<std::pair<uint32_t, uint8_t>> kBcmTagLarge = {
    {1, 0x0F}, {2, 0x42}, {3, 0x64}, {4, 0xD9}, {5, 0x12}};
const std::vector<std::pair<uint32_t, uint8_t>> kBcmTagSmall = {
    {0, 0x42}, {1, 0x64}, {2, 0xD9}, {3, 0x12}, {4, 0x0F}};

class BcmJob : public FfxJob, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(0xD0);
    }
};

// 2048 + 64-byte pages, no setting: tag at spare 1 .. 5, codes at 32 .. 43,
// tag-area code at 44 and 45, the rest the image's; the header and the
// blocks are those of the plain scheme.
TEST_P(BcmJob, LargePageHeaderSpare) {
    dev_.busWidth = GetParam();
    // On a 16-bit bus the tag's 0F lands in the high byte of spare word 0,
    // which the image check takes for the factory mark unless the image is
    // low byte first (the scheme writes the same bytes either way).
    if (dev_.busWidth == 16) setup_.flags[8] = true;
    dev_.blocks = 256;
    dev_.pagesPerBlock = 4;
    Bad(1, {10, 255});
    UpDev(256);
    EXPECT_TRUE(LogHas("ECC result store from #32 byte of spare area, 0 based.\n"));
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v33_BCM5892 construct"));
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v33_BCM5892 Initialize()"));
    ProgramBlocks({{8, 4}, {252, 4}});
    HeaderSpec h;
    h.D = 256, h.RA = 8, h.pagesPerBlock = 4, h.shift = 11, h.named = 255;
    h.slots = {{255, 255 | kKind1}, {254, 254 | kKind1}};
    HeaderSpec h1 = h;
    h1.named = 254;
    h1.slots = {{255, 255}, {254, 254 | kKind1}, {253, 253 | kKind1}, {252, 10}};
    const SparePatch sp{kBcmTagLarge, 32, 32};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const uint32_t hb = s == 1 ? 253 : 254;
        const Bytes want = Patched(ExpectedHeaderPage(ExpectedHeader(s == 1 ? h1 : h), 254, 0), 2048,
                                   dev_.busWidth == 16, sp);
        const Bytes got = Page(s, hb, 0);
        EXPECT_EQ(got, want);
        // Spare byte 0 and 46 on keep the image's (in the target's order).
        const Bytes img = pcbtest::Stored(ImagePage(254, 0), dev_.busWidth == 16);
        const Bytes tgt = pcbtest::Stored(got, dev_.busWidth == 16);
        EXPECT_EQ(tgt[2048], img[2048]);
        EXPECT_EQ(Sub(tgt, 2048 + 46, 18), Sub(img, 2048 + 46, 18));
        EXPECT_EQ(Page(s, hb, 1), ImagePage(254, 1));
        EXPECT_TRUE(Holds(s, s == 1 ? 252 : 10, 10));
    }
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v33_BCM5892 Destruct()"));
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v33: dtor"));
}

INSTANTIATE_TEST_SUITE_P(BusWidth, BcmJob, ::testing::Values(8, 16));

class BcmSmallPage : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(0xD0);
    }
};

// 512 + 16-byte pages: tag at 0 .. 4, code at E, tag-area code behind it.
// An offset is taken only when the code and the tag-area code both stay in
// the 16 spare bytes (at most 11).
TEST_F(BcmSmallPage, TagAndOffsets) {
    struct Case {
        int setting;  // -1: absent
        uint32_t E;
        const char* warning;
    };
    const Case cases[] = {
        {-1, 8, nullptr},
        {11, 11, nullptr},
        {0, 0, nullptr},
        {12, 8, "WARNNING! The value 12 of [ECC store from] is invalid, max #11 allowed\n"},
        {13, 8, "WARNNING! The value 13 of [ECC store from] is invalid, max #11 allowed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        TearDown();
        SetUp();
        setup_.values.erase("ECC store from");
        if (c.setting >= 0) Set("ECC store from", uint32_t(c.setting));
        dev_.blocks = 64;  // m = 1, RA = 3
        StartDev(64, /*smallPage=*/true);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        if (c.warning) EXPECT_TRUE(LogHas(c.warning));
        char line[80];
        std::snprintf(line, sizeof line, "ECC result store from #%u byte of spare area, 0 based.\n", c.E);
        EXPECT_TRUE(LogHas(line));
        ProgramBlocks({{62, 1}});
        HeaderSpec h;
        h.D = 64, h.RA = 3, h.pagesPerBlock = 32, h.shift = 9, h.named = 63;
        h.slots = {{63, 63 | kKind1}, {62, 62 | kKind1}};
        const Bytes want = Patched(ExpectedHeaderPage(ExpectedHeader(h), 62, 0), 512, false,
                                   SparePatch{kBcmTagSmall, c.E, 8});
        for (int s = 0; s < 4; ++s) EXPECT_EQ(Page(s, 62, 0), want) << s;
    }
}

// ---------------------------------------------------------------------------

class TeraJob : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(0x107);
    }
    // A 128-block device (m = 2, RA = 4) without bad blocks, running: the
    // header is logical 127 on 127 and names 126; page 0 on every socket.
    void ExpectHeaderPageOn128Blocks(uint32_t shift, const SparePatch& sp) {
        ProgramBlocks({{127, 1}});
        HeaderSpec h;
        h.D = 128, h.RA = 4, h.pagesPerBlock = dev_.pagesPerBlock, h.shift = shift, h.named = 126;
        h.slots = {{127, 127 | kKind1}, {126, 126 | kKind1}};
        const Bytes want =
            Patched(ExpectedHeaderPage(ExpectedHeader(h), 127, 0), dev_.mainBytes, dev_.busWidth == 16, sp);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(Page(s, 127, 0), want) << s;
    }
};

const std::vector<std::pair<uint32_t, uint8_t>> kTeraLarge = {
    {0, 0xFF}, {1, 0x0F}, {2, 0x42}, {3, 0x64}, {4, 0xD9}, {5, 0x12}, {44, 0xC2}, {45, 0xC2}};
const std::vector<std::pair<uint32_t, uint8_t>> kTeraSmall = {
    {0, 0x42}, {1, 0x64}, {2, 0xD9}, {3, 0x12}, {4, 0x0F}, {5, 0xFF}, {11, 0xC2}, {12, 0xC2}};

// 2048 blocks: m = 40, RA = 42, HB = 216; the header is logical 2047 on
// the highest good block and names the next good block below it.
TEST_F(TeraJob, HeaderInTheLastImageBlockOnTheHighestGoodBlock) {
    dev_.busWidth = 8;
    dev_.blocks = 2048;
    dev_.pagesPerBlock = 2;
    Set("ECC store from", 16);
    Bad(2, {10, 2047});  // header on 2046, named 2045, 10 -> 2044
    UpDev(2048);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(DebugHas("m_blk_bad_max = 0x28 m_ReservedAreaBlocks = 0x2A"));
    EXPECT_TRUE(DebugHas("m_ECCStoreFrom_Byte = 10"));
    EXPECT_TRUE(LogHas("Please note the blocks from #2008 to #2047 of data file will be truncated as this is bad "
                       "block reserved area!\n"));
    EXPECT_EQ(Translate(2047), (std::vector<uint32_t>{2047, 2047, 2046, 2047}));
    EXPECT_EQ(Translate(10), (std::vector<uint32_t>{10, 10, 2044, 10}));
    ProgramBlocks({{8, 4}, {2004, 44}});
    HeaderSpec h;
    h.D = 2048, h.RA = 42, h.pagesPerBlock = 2, h.shift = 11, h.named = 2046;
    h.slots = {{2047, 2047 | kKind1}, {2046, 2046 | kKind1}};
    HeaderSpec h2 = h;
    h2.named = 2045;
    h2.slots = {{2047, 2047}, {2046, 2046 | kKind1}, {2045, 2045 | kKind1}, {2044, 10}};
    ASSERT_EQ(ExpectedHeader(h).size(), 216u);
    const SparePatch sp{kTeraLarge, 16, 0};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const uint32_t hb = s == 2 ? 2046 : 2047;
        EXPECT_EQ(Page(s, hb, 0), Patched(ExpectedHeaderPage(ExpectedHeader(s == 2 ? h2 : h), 2047, 0), 2048,
                                          false, sp));
        EXPECT_EQ(Page(s, hb, 1), ImagePage(2047, 1));
        EXPECT_TRUE(Erased(s, hb - 1));  // the named block stays erased
        for (uint32_t b = 2008; b < hb - 1; ++b)
            if (!(s == 2 && b == 2044)) ASSERT_TRUE(Erased(s, b)) << b;
        for (uint32_t l = 2004; l < 2008; ++l) EXPECT_TRUE(Holds(s, l, l)) << l;
        EXPECT_TRUE(Holds(s, s == 2 ? 2044 : 10, 10));
    }
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgr_Datalight_FlashFX_Tera: dtor"));
}

// 512 + 16-byte pages, then a 16-bit bus: the tag with its C2 bytes, the
// code at the offset, all in the target's order.
TEST_F(TeraJob, SmallPageTag) {
    Set("ECC store from", 8);
    dev_.blocks = 128;
    StartDev(128, /*smallPage=*/true);
    ASSERT_EQ(dev_.pagesPerBlock, 32u);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ExpectHeaderPageOn128Blocks(9, SparePatch{kTeraSmall, 8, 0});
}

TEST_F(TeraJob, SixteenBitTag) {
    Set("ECC store from", 20);
    setup_.flags[8] = true;  // see BcmJob: the tag's 0F is in the mark word
    dev_.busWidth = 16;
    dev_.mainBytes = 2048;
    dev_.spareBytes = 64;
    dev_.blocks = 128;
    dev_.pagesPerBlock = 4;
    UpDev(128);
    ExpectHeaderPageOn128Blocks(11, SparePatch{kTeraLarge, 20, 0});
}

TEST_F(TeraJob, SettingsAndGeometriesThatCannotWork) {
    struct Case {
        const char* what;
        int eccFrom;  // -1: absent
        uint32_t mainBytes, spareBytes;
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"offset absent", -1, 2048, 64, 545, "<<ECC store from>> missed, check Database !!!"},
        {"codes past the spare", 53, 2048, 64, 553, "<<ECC store from>> exceeds the spare area"},
        {"page size", 8, 4096, 128, 545, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        setup_.values.erase("ECC store from");
        if (c.eccFrom >= 0) Set("ECC store from", uint32_t(c.eccFrom));
        dev_.busWidth = 8;
        dev_.blocks = 64;
        dev_.pagesPerBlock = 4;
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = c.spareBytes;
        StartDev(1, false);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
    }
    // The largest offset that keeps the codes inside the spare area.
    TearDown();
    SetUp();
    Set("ECC store from", 52);
    dev_.mainBytes = 2048;
    dev_.spareBytes = 64;
    dev_.busWidth = 8;
    dev_.blocks = 128;
    dev_.pagesPerBlock = 4;
    UpDev(128);
    ExpectHeaderPageOn128Blocks(11, SparePatch{kTeraLarge, 52, 0});
}

// A reserve of one block (64 blocks: m = 1) would leave the named header
// block 62 to image block 62: every socket fails.
TEST_F(TeraJob, NamedHeaderBlockNeverSharesABlockWithTheImage) {
    Set("ECC store from", 16);
    dev_.busWidth = 8;
    dev_.blocks = 64;
    dev_.pagesPerBlock = 4;
    StartDev(64, false);
    MustRun([&] { alg_->Initialize(); });
    const auto e = MustFail([&] { alg_->PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(LogHas("FAILED to found m_HeaderPhyBlock at dut" + std::to_string(s)));
}

TEST_F(BcmSmallPage, OtherPageSizesAreRefused) {
    dev_.busWidth = 8;
    dev_.mainBytes = 4096;
    dev_.spareBytes = 128;
    dev_.blocks = 64;
    dev_.pagesPerBlock = 4;
    StartDev(1, false);
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Page size note supported yet!\n");
}

}  // namespace
}  // namespace ffx2test
