// The FlashFX 3.0 copies end to end: the top-down reserve walk, the Marvell
// codes in the map page's spare area, and the TI boot images below the
// file-system area with its own map header.
#include "FfxFixture.h"

#include "ffx/BBMgr_TI_XL_FFX3.h"

namespace ffxtest {
namespace {

using reloctest::RefEcc6;

constexpr uint32_t kMvecc = 0x8E;
constexpr uint32_t kTi = 0x8D;

// ---------------------------------------------------------------------------
// "FlashFX Pro 3.0 with MarvelECC": 256 blocks, R = 6, reserve 250 .. 255.

class MveccJob : public FfxJob, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        dev_.busWidth = GetParam();
        Scheme(kMvecc);
    }
};

TEST_P(MveccJob, MapPagesCarryTheMarvellCodeOfEverySector) {
    Up(4);
    ProgramImage(0, 4);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(Ffx()->BMPBlock(uint32_t(s)), 254u);
        for (int copy = 0; copy < 2; ++copy) {
            const Bytes p = MapPage(s, copy);
            EXPECT_EQ(Sub(p, 0, 8), (Bytes{0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C}));
            EXPECT_EQ(Le32(p, 8), OddParity(250, 31));
            EXPECT_EQ(Le16(p, 26), OddParity(6, 15));
            EXPECT_TRUE(AllFF(p, 2048, 2048 + 40)) << s << " " << copy;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(Sub(p, 2048 + 40 + 6 * k, 6), RefEcc6(&p[512 * size_t(k)])) << s << " " << copy << " " << k;
        }
    }
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v3MVECC: dtor"));
}

INSTANTIATE_TEST_SUITE_P(Bus, MveccJob, ::testing::Values(8, 16));

// The walk, socket by socket (8-bit bus, so that the simulated factory
// marks are seen).
struct WalkCase {
    const char* name;
    std::vector<uint32_t> bad;
    uint32_t copy0;                                   // physical block of map copy 0
    std::vector<uint32_t> entries;                    // map entries from 0 on; the rest FF
    std::vector<std::pair<uint32_t, uint32_t>> moved;  // logical -> physical
};

class MveccWalk : public FfxJob, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(MveccWalk, ReserveMapAndReplacements) {
    const WalkCase& c = GetParam();
    Scheme(kMvecc);
    Bad(2, c.bad);
    Up(12);
    ProgramImage(0, 12);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Ffx()->BMPBlock(2), c.copy0);
    const Bytes p = MapPage(2, 0);
    for (uint32_t k = 0; k < 504; ++k)
        ASSERT_EQ(Entry(p, k), k < c.entries.size() ? c.entries[k] : 0xFFFFFFFFu) << k;
    for (auto& m : c.moved) {
        EXPECT_TRUE(Holds(2, m.second, m.first)) << m.first;
        EXPECT_EQ(Phys(m.first)[2], m.second);
        EXPECT_EQ(Phys(m.first)[1], m.first);
    }
}

constexpr uint32_t kB = 0x7FFFFFFE, kM = 0x7FFFFFFF;
INSTANTIATE_TEST_SUITE_P(
    Table, MveccWalk,
    ::testing::Values(
        // 254 bad: the good 255 above it is given up with it; 10 takes the
        // block just below the pair.
        WalkCase{"GoodTopBlockGivenUp", {10, 254}, 252, {kB, kB, kM, kM, 0x8000000A}, {{10, 251}}},
        WalkCase{"TopBlockBad", {7, 255}, 253, {kB, kM, kM, 0x80000007}, {{7, 252}}},
        // A bad reserve block the walk meets is stepped over and marked.
        WalkCase{"CandidateBad", {5, 9, 253}, 254, {kM, kM, kB, 0x80000005, 0x80000009}, {{5, 252}, {9, 251}}},
        // A bad reserve block the walk never reaches keeps FF.
        WalkCase{"ReserveBadNotPassed", {5, 251}, 254, {kM, kM, 0x80000005}, {{5, 253}}}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

// Within the counts the two checks allow, the walk can still run out of the
// reserve: it never takes an image block, and the socket fails with the
// cause; the other sockets are programmed as laid out.
TEST_F(FfxJob, MveccWalkNeverTakesImageBlocks) {
    struct Case {
        const char* what;
        std::vector<uint32_t> bad;  // socket index 1
        const char* text;
    } cases[] = {
        // 254 and 252 give up 255 and 253; the pair is 251/250, the whole
        // reserve: block 5 would need 249, an image block.
        {"no replacement", {5, 252, 254},
         "Reserved area of 6 blocks used up: no replacement for bad block 5 on DUT2 \n"},
        // Every other reserve block bad: no two adjacent good ones.
        {"no pair", {250, 252, 254}, "No two adjacent good blocks for the BBM on DUT2 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Scheme(kMvecc);
        Bad(1, c.bad);
        Up(8);
        EXPECT_TRUE(pcbtest::LogHas(*host_, c.text));
        // The count the Part's own check names is within its limit: its
        // text is not used for this cause.
        for (const auto& l : host_->eventLog()) EXPECT_EQ(l.find("Reserved block array too small"), std::string::npos);
        EXPECT_TRUE(Failed(1));
        EXPECT_EQ(host_->failReports().size(), 1u);
        ProgramImage(0, 8);
        ProgramMaps();
        for (int s : {0, 2, 3})
            for (uint32_t l = 0; l < 8; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        for (uint32_t b = 0; b < 8; ++b)
            if (b != 5) EXPECT_TRUE(AllFF(Page(1, b, 0), 0, PageBytes())) << b;
    }
}

TEST_F(FfxJob, MveccTooManyBadBlocksFailOnlyThatSocket) {
    Scheme(kMvecc);
    Bad(0, {1, 2, 3, 4, 5});  // R - 1
    Up(8);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Reserved block array too small, need:5 blocks on DUT1 \n"));
    EXPECT_TRUE(Failed(0));
    EXPECT_FALSE(Failed(1));
}

TEST_F(FfxJob, MveccNeedsRoomForTheCodes) {
    Scheme(kMvecc);
    dev_.spareBytes = 32;
    Start(1);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Spare area too small for the Marvell ECC.");
}

// ---------------------------------------------------------------------------
// "TI X-Loader and FFX3.0": 2048 blocks of 4 pages, 8 maximum bad blocks
// (the reserve is the top 8 blocks, 2040 .. 2047; L = 2040).

class TiJob : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        dev_.blocks = 2048;
        Scheme(kTi);
    }
    BBMgr_TI_XL_FFX3* Ti() const { return dynamic_cast<BBMgr_TI_XL_FFX3*>(alg_->Scheme()); }
};

TEST_F(TiJob, DefaultsPlaceTheTwoImagesAndTheFileSystemHeader) {
    Up(170);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "1st ptn, start at blk #0, total #52 blks\n"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "2nd ptn, start at blk #53, total #56 blks\n"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "FFX ptn, start at blk #165\n"));
    EXPECT_EQ(Ti()->Image1Padding(), 1u);
    EXPECT_EQ(Ti()->Image2Padding(), 56u);
    EXPECT_EQ(L(), 2040u);
    EXPECT_FALSE(alg_->Scheme()->HasSpecialBBmark());
    // The paddings are out of the selection.
    for (uint32_t b = 0; b < 170; ++b)
        EXPECT_EQ(host_->SectorSelGet(1, b), !(b == 52 || (b >= 109 && b < 165))) << b;
    EXPECT_TRUE(host_->SectorSelGet(1, 2040));
    EXPECT_TRUE(host_->SectorSelGet(1, 2041));
    ProgramImage(0, 170);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(Ffx()->BMPBlock(uint32_t(s)), 2046u);
        const Bytes p = MapPage(s, 0);
        // F = 1883, R' = 3F / 128 = 44.
        EXPECT_EQ(Le32(p, 8), OddParity(1883 - 44, 31));
        EXPECT_EQ(Le32(p, 16), OddParity(1883 - 44, 31));
        EXPECT_EQ(Le16(p, 12), OddParity(2048 * 4, 15));
        EXPECT_EQ(Le16(p, 20), OddParity(2048 * 4, 15));
        EXPECT_EQ(Le16(p, 22), 2048u);
        EXPECT_EQ(Le16(p, 26), OddParity(44, 15));
        EXPECT_EQ(Le16(p, 28), OddParity(44, 15));
        EXPECT_EQ(Entry(p, 0), kM);
        EXPECT_EQ(Entry(p, 1), kM);
        EXPECT_EQ(Entry(p, 2), 0xFFFFFFFFu);
        EXPECT_TRUE(AllFF(p, 2048, 2112));
        for (uint32_t l = 0; l < 170; ++l)
            if (l != 52 && !(l >= 109 && l < 165)) ASSERT_TRUE(Holds(s, l, l)) << s << " " << l;
    }
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgr_TI_XL_FFX3: dtor"));
}

TEST_F(TiJob, BootImagesSkipBadBlocksIntoTheirPadding) {
    Bad(1, {10});
    Bad(2, {52, 60});
    Bad(3, {168});  // file-system area: replaced from the reserve
    Bad(0, {10, 168});
    Up(170);
    ProgramImage(0, 170);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Phys(10), (std::array<u32, 4>{11, 11, 10, 10}));
    EXPECT_EQ(Phys(51), (std::array<u32, 4>{52, 52, 51, 51}));
    EXPECT_EQ(Phys(60), (std::array<u32, 4>{60, 60, 61, 60}));
    EXPECT_EQ(Phys(108), (std::array<u32, 4>{108, 108, 109, 108}));
    EXPECT_TRUE(Holds(1, 11, 10));
    EXPECT_TRUE(Holds(1, 52, 51));
    EXPECT_TRUE(Holds(2, 61, 60));
    EXPECT_TRUE(Holds(2, 109, 108));
    // Block 168 takes the block below the pair; a bad boot block uses no
    // replacement.  The map names it counted from the FS start: 3, with
    // the parity bit.
    EXPECT_EQ(Phys(168), (std::array<u32, 4>{2045, 168, 168, 2045}));
    EXPECT_TRUE(Holds(3, 2045, 168));
    EXPECT_TRUE(Holds(0, 2045, 168));
    for (int s : {0, 3}) EXPECT_EQ(Entry(MapPage(s, 0), 2), 0x80000003u) << s;
    EXPECT_EQ(Entry(MapPage(1, 0), 2), 0xFFFFFFFFu);
}

TEST_F(TiJob, FileSystemMapNamesBlocksFromTheFsStartWithOddParity) {
    // 165 is the first file-system block: it is replaced like every block
    // above it.  The map values count from the FS start: 0 (no one bits:
    // the parity bit set) and 1 (one bit already: no parity bit).
    Bad(2, {165, 166});
    Up(170);
    ProgramImage(160, 10);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Phys(165), (std::array<u32, 4>{165, 165, 2045, 165}));
    EXPECT_EQ(Phys(166), (std::array<u32, 4>{166, 166, 2044, 166}));
    EXPECT_TRUE(Holds(2, 2045, 165));
    EXPECT_TRUE(Holds(2, 2044, 166));
    EXPECT_TRUE(Holds(2, 167, 167));
    const std::vector<uint32_t> want = {kM, kM, 0x80000000u, 0x00000001u};
    const Bytes p = MapPage(2, 0);
    for (uint32_t k = 0; k < 504; ++k) ASSERT_EQ(Entry(p, k), k < want.size() ? want[k] : 0xFFFFFFFFu) << k;
}

TEST_F(TiJob, SixteenBitBlockFieldCountsBusWords) {
    // 4 pages of 1024 bus words: the field holds 4096 (one one bit: no
    // parity bit), not the block's 8192 bytes.
    dev_.busWidth = 16;
    Up(1);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        const Bytes p = MapPage(s, 0);
        EXPECT_EQ(Sub(Page(s, 2046, 0), 0, 2), (Bytes{0xC0, 0xDB})) << s;  // pairs exchanged
        EXPECT_EQ(Le16(p, 12), 0x1000u) << s;
        EXPECT_EQ(Le16(p, 20), 0x1000u) << s;
        EXPECT_EQ(Le32(p, 8), OddParity(1883 - 44, 31)) << s;
        EXPECT_EQ(Entry(p, 0), kM) << s;
        EXPECT_EQ(Entry(p, 1), kM) << s;
    }
}

TEST_F(TiJob, TooManyBadBlocksForAnImagePaddingFailTheSocket) {
    Bad(1, {10, 20});          // image 1 has one block of padding
    Bad(3, {52, 60, 61, 62});  // fine: image 2 has 56
    Up(170);
    EXPECT_TRUE(pcbtest::LogHas(
        *host_, "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"));
    EXPECT_TRUE(Failed(1));
    EXPECT_FALSE(Failed(3));
}

// The reserve is the top 8 blocks: three bad ones there give up their
// good upper neighbours and leave only the pair 2040/2041.  A file-system
// bad block then has no replacement left above the image.
TEST_F(TiJob, WalkOutOfTheReserveFailsOnlyThatSocketWithTheCause) {
    Bad(2, {300, 2042, 2044, 2046});
    Bad(0, {300});
    Up(320);
    EXPECT_TRUE(
        pcbtest::LogHas(*host_, "Reserved area of 8 blocks used up: no replacement for bad block 300 on DUT3 \n"));
    EXPECT_TRUE(Failed(2));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramImage(160, 160);
    ProgramMaps();
    EXPECT_EQ(Phys(300)[0], 2045u);
    EXPECT_TRUE(Holds(0, 2045, 300));
    for (int s : {0, 1, 3})
        for (uint32_t l = 165; l < 320; ++l)
            if (l != 300) ASSERT_TRUE(Holds(s, l, l)) << s << " " << l;
    for (uint32_t b : {2039u, 2040u, 2041u, 299u, 301u}) EXPECT_TRUE(AllFF(Page(2, b, 0), 0, PageBytes())) << b;
}

TEST_F(TiJob, ImageTwoPaddingFromSettings) {
    Set("TI Partition: 2nd Image Code Size (blocks)", 110);  // padding 2
    Bad(0, {60, 70, 80});
    Up(4);
    EXPECT_TRUE(pcbtest::LogHas(
        *host_, "There are too many bad blocks in Image 2 on the device need:3 blocks of padding on DUT4 \n"));
    EXPECT_TRUE(Failed(0));
}

TEST_F(TiJob, SettingsMoveTheAreas) {
    Set("TI Parition: 1st Image Start Block", 2);
    Set("TI Partition: 2nd Image Start Block", 10);
    Set("TI Partition: FS Image Start Block", 20);
    Set("TI Partition: 1st Image Code Size (blocks)", 6);
    Set("TI Partition: 2nd Image Code Size (blocks)", 8);
    Bad(2, {1, 4, 12});
    Up(24);
    ProgramImage(0, 24);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    // Region 0 (logical 0, 1) skips block 1 into block 2; image 1 then
    // starts behind it rather than on the same block.
    EXPECT_EQ(Phys(0)[2], 0u);
    EXPECT_EQ(Phys(1)[2], 2u);
    EXPECT_EQ(Phys(2)[2], 3u);
    EXPECT_EQ(Phys(3)[2], 5u);
    EXPECT_EQ(Phys(7)[2], 9u);
    EXPECT_EQ(Phys(10)[2], 10u);
    EXPECT_EQ(Phys(12)[2], 13u);
    EXPECT_EQ(Phys(17)[2], 18u);
    for (uint32_t l : {0u, 1u, 2u, 3u, 7u, 10u, 12u, 17u}) EXPECT_TRUE(Holds(2, Phys(l)[2], l)) << l;
    const Bytes p = MapPage(0, 0);
    const uint32_t F = 2048 - 20;
    EXPECT_EQ(Le32(p, 8), OddParity(F - ((3 * F) >> 7), 31));
}

struct TiBadSetting {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;
    std::string text;
};

class TiSettings : public TiJob, public ::testing::WithParamInterface<TiBadSetting> {};

TEST_P(TiSettings, RefusedWithItsText) {
    for (auto& kv : GetParam().settings) Set(kv.first, kv.second);
    Start(1);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TiSettings,
    ::testing::Values(
        TiBadSetting{"Image2BeforeImage1", {{"TI Parition: 1st Image Start Block", 60}},
                     "Image 1 followed by 2 then File System"},
        TiBadSetting{"FsBeforeImage2", {{"TI Partition: FS Image Start Block", 53}}, "Image 1 followed by 2 then File System"},
        // Image 1 running into image 2 would leave a negative padding.
        TiBadSetting{"Image1TooLong", {{"TI Partition: 1st Image Code Size (blocks)", 54}},
                     "Image 1 followed by 2 then File System"},
        TiBadSetting{"Image2TooLong", {{"TI Partition: 2nd Image Code Size (blocks)", 113}},
                     "Image 1 followed by 2 then File System"},
        TiBadSetting{"FsBeyondDevice", {{"TI Partition: FS Image Start Block", 2049}}, "File System start beyond the device."},
        TiBadSetting{"FsOverTheMapBlocks", {{"TI Partition: FS Image Start Block", 2041}},
                     "File System start beyond the image blocks."}),
    [](const ::testing::TestParamInfo<TiBadSetting>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ffxtest
