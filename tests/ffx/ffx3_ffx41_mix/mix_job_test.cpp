// The Monahans / FlashFX 4.1 composite end to end: which part serves each
// block on each socket, the FlashFX map pages with their spare head, the
// Monahans table page beside them, and the verdicts of both parts.
#include "FfxFixture.h"

#include "ffx/BBMgr_Monahans_FX41_MIX.h"

BB_SCHEME_QUERY_DECL(0xEC)

namespace ffxtest {
namespace {

constexpr uint32_t kMix = 0xEC;

// 256 blocks of 4 pages; M = 6, R = 16: the FlashFX part has 234 blocks
// (reserve 234 * 24 / 1024 = 5, L' = 229, nF = 231), so this scheme programs
// 237 blocks, the map blocks being its logical 235 and 236 (the part's 229
// and 230, on its blocks 232 and 233, that is our 238 and 239).  The
// Monahans reserve is 240 .. 255.
class MixJob : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(kMix);
        Set("MON: Number of Reserved blocks", 16);
    }
    BBMgr_Monahans_FX41_MIX* Mix() const { return dynamic_cast<BBMgr_Monahans_FX41_MIX*>(alg_->Scheme()); }
    Ffx3MapScheme* Part() const { return dynamic_cast<Ffx3MapScheme*>(Mix()->FlashFxPart()); }
    static constexpr uint32_t kProg = 237;
};

TEST_F(MixJob, EachPartServesItsBlocksAndTheMapPagesCarryTheSpareHead) {
    Bad(1, {2, 9});  // 2: Monahans part; 9 = M + 3: the FlashFX part's block 3
    Up(kProg);
    EXPECT_TRUE(pcbtest::LogHas(*host_,
                                "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #16 "
                                "blocks for BB(at the end of the chip)\n"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Bad blocking scheme = Monahans BBM"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), kProg);
    EXPECT_EQ(alg_->Scheme()->NumBlocksReadGet(), kProg);
    EXPECT_EQ(Part()->BMPLogicalBlock(), 229u);
    EXPECT_TRUE(host_->SectorSelGet(1, 235));
    EXPECT_TRUE(host_->SectorSelGet(1, 236));
    for (uint32_t b = 240; b < 256; ++b) EXPECT_FALSE(host_->SectorSelGet(1, b)) << b;

    ProgramImage(0, kProg);
    EXPECT_TRUE(host_->failReports().empty());

    // Logical 2 of socket 1 goes to the Monahans reserve, logical 9 to the
    // FlashFX part's replacement (its 231, our 237).
    EXPECT_EQ(Phys(2), (std::array<u32, 4>{2, 255, 2, 2}));
    EXPECT_EQ(Phys(9), (std::array<u32, 4>{9, 237, 9, 9}));
    EXPECT_EQ(Phys(6), (std::array<u32, 4>{6, 6, 6, 6}));
    EXPECT_EQ(Phys(235), (std::array<u32, 4>{238, 238, 238, 238}));
    EXPECT_EQ(Phys(236), (std::array<u32, 4>{239, 239, 239, 239}));
    EXPECT_TRUE(Holds(1, 255, 2));
    EXPECT_TRUE(Holds(1, 237, 9));
    for (int s = 0; s < 4; ++s)
        for (uint32_t l = 1; l < 235; ++l)
            if (!(s == 1 && (l == 2 || l == 9))) ASSERT_TRUE(Holds(s, l, l)) << s << " " << l;

    // The Monahans table page lists both bad blocks, 9 with an (unused)
    // replacement of its own reserve.
    EXPECT_EQ(Sub(Layout(1, 0, 3), 0, 4 + 4 * 16), Table(16, {{2, 255}, {9, 254}}));
    EXPECT_EQ(Sub(Layout(0, 0, 3), 0, 4), (Bytes{0x4E, 0x52, 0, 0}));

    for (int s = 0; s < 4; ++s)
        for (uint32_t c = 0; c < 2; ++c) {
            const Bytes p = Layout(s, 238 + c, 0);
            EXPECT_EQ(Sub(p, 0, 8), (Bytes{0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C}));
            EXPECT_EQ(Le32(p, 8), OddParity(229, 31));
            EXPECT_EQ(Le16(p, 26), OddParity(5, 15));
            EXPECT_EQ(Le16(p, 14), c ? 0xFFFFu : 0u);
            EXPECT_EQ(Entry(p, 2), s == 1 ? 0x80000003u : 0xFFFFFFFFu);
            // The spare head replaces the status byte; the part's code copies
            // of the first sector stay.
            Bytes want(64, 0xFF);
            const Bytes head = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
            std::copy(head.begin(), head.end(), want.begin());
            const Bytes code = RefDclBytes(&p[0]);
            std::copy(code.begin(), code.end(), want.begin() + 8);
            std::copy(code.begin(), code.end(), want.begin() + 12);
            EXPECT_EQ(Sub(p, 2048, 64), want) << s << " " << c;
            // The other pages of the map blocks come from the image window.
            for (uint32_t pg = 1; pg < 4; ++pg) EXPECT_EQ(Page(s, 238 + c, pg), ImagePage(235 + c, pg)) << pg;
        }
}

TEST_F(MixJob, OnChipEccOnlyInTheFlashFxPart) {
    Up(1);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(b), 0) << b;
    EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(6), 15);
    EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(239), 15);
}

TEST_F(MixJob, RequestsBeyondTheFlashFxPartStopTheJob) {
    Up(1);
    std::array<u32, 4> p{};
    auto e = MustFail([&] { alg_->Scheme()->BlockNumTranslate(240, p.data()); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "BlockNumTranslate() blk over range!");
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[4] = {};
    ImagePageInfo ipi{};
    e = MustFail([&] { alg_->Scheme()->PageDataGet(kProg, 0, mode, data, ipi); });
    EXPECT_EQ(e.code, 40u);
    e = MustFail([&] { alg_->Scheme()->PageDataGet(0, 4, mode, data, ipi); });
    EXPECT_EQ(e.code, 40u);
}

TEST_F(MixJob, MonahansBlocksSettingMovesTheDivision) {
    Set("MONFX41_MIX: Monahans blocks", 10);
    Up(1);
    // The FlashFX part: 230 blocks, reserve 5, L' = 225, nF = 227.
    EXPECT_EQ(Mix()->MonahansBlocks(), 10u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 237u);
    EXPECT_EQ(Part()->BMPLogicalBlock(), 225u);
    EXPECT_EQ(Phys(10), (std::array<u32, 4>{10, 10, 10, 10}));
    EXPECT_EQ(Phys(235)[0], 10u + 228u);
    EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(9), 0);
    EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(10), 15);
}

TEST_F(MixJob, EachPartFailsSocketsByItsOwnRules) {
    Bad(0, {10, 11, 12, 13});  // 4 in the FlashFX part: its reserve of 5 holds 3
    Bad(2, {1, 2, 3, 4, 5});   // all in the Monahans part: fine for both
    Up(8);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Reserved block array too small, need:4 blocks on DUT1 \n"));
    EXPECT_TRUE(Failed(0));
    EXPECT_FALSE(Failed(2));
    EXPECT_EQ(Phys(3)[2], 253u);  // the Monahans reserve, from the top
}

TEST_F(MixJob, MonahansPartFailsTooManyBadBlocksOnTheWholeDevice) {
    Set("MON: Number of Reserved blocks", 3);
    Bad(3, {7, 8, 9, 200});  // 4 > 3, though the FlashFX part could serve them
    Up(8);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Found too many bad blocks: 4, on DUT1, max allowed is 3 \n"));
    EXPECT_TRUE(Failed(3));
}

// "MON: Next Block of Reserved Area" moves the Monahans reserve down.  With
// 230 user blocks the FlashFX part's image ends at our block 208 (208 user
// blocks less its reserve of 5) and its reserved area is our 235 .. 239, so
// 209 .. 234 are free; with all 256 its image runs up to 234.
struct MixReserveCase {
    const char* name;
    uint32_t userBlocks;  // 0: all 256
    uint32_t next;
    std::string refusal;  // empty: the job goes on
};

void PrintTo(const MixReserveCase& c, std::ostream* os) { *os << c.name; }

class MixReserve : public MixJob, public ::testing::WithParamInterface<MixReserveCase> {};

TEST_P(MixReserve, MonahansReserveStaysClearOfTheFlashFxPart) {
    const MixReserveCase& c = GetParam();
    dev_.userBlocks = c.userBlocks;
    Set("MON: Next Block of Reserved Area", c.next);
    Start(1);
    auto e = Run([&] { alg_->Initialize(); });
    if (c.refusal.empty()) {
        EXPECT_FALSE(e.has_value()) << e->text;
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "the value of 'MON: Next Block of Reserved Area' " + c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MixReserve,
    ::testing::Values(
        MixReserveCase{"OverTheFlashFxImage", 0, 250, "(250) puts reserved blocks 234..249 over image blocks 0..234"},
        MixReserveCase{"OneBlockOverTheFlashFxImage", 230, 224,
                       "(224) puts reserved blocks 208..223 over image blocks 0..208"},
        MixReserveCase{"OverTheFlashFxReservedArea", 230, 252,
                       "(252) puts reserved blocks 236..251 over image blocks 235..239"},
        MixReserveCase{"OneBlockOverTheFlashFxReservedArea", 230, 236,
                       "(236) puts reserved blocks 220..235 over image blocks 235..239"},
        MixReserveCase{"RightAboveTheFlashFxImage", 230, 225, ""},
        MixReserveCase{"RightBelowTheFlashFxReservedArea", 230, 235, ""},
        MixReserveCase{"TheDeviceTop", 0, 256, ""}),
    [](const ::testing::TestParamInfo<MixReserveCase>& i) { return std::string(i.param.name); });

TEST_F(MixJob, MonahansReserveBetweenTheFlashFxImageAndItsReservedArea) {
    dev_.userBlocks = 230;
    Set("MON: Next Block of Reserved Area", 235);  // reserve 219 .. 234
    Bad(1, {2});
    Up(211);
    ASSERT_EQ(alg_->Scheme()->NumBlocksProgGet(), 211u);
    ProgramImage(0, 211);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Phys(2), (std::array<u32, 4>{2, 234, 2, 2}));
    EXPECT_TRUE(Holds(1, 234, 2));
    EXPECT_EQ(Sub(Layout(1, 0, 3), 0, 4 + 4 * 16), Table(16, {{2, 234}}));
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 1; l < 209; ++l)
            if (!(s == 1 && l == 2)) ASSERT_TRUE(Holds(s, l, l)) << s << " " << l;
        // Nothing else lands between the FlashFX image and its map blocks.
        for (uint32_t b = 209; b < 235; ++b)
            if (!(s == 1 && b == 234)) ASSERT_TRUE(AllFF(Page(s, b, 0), 0, PageBytes())) << s << " " << b;
    }
}

TEST_F(MixJob, DestructorReleasesBothParts) {
    Up(1);
    Destroy();  // checks that host memory and arena blocks are all back
    EXPECT_TRUE(DebugHas("BBMgr_Monahans_FX41_MIX: dtor"));
    EXPECT_TRUE(DebugHas("BBMgr_Monahans: dtor"));
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v41 Destruct()"));
    EXPECT_TRUE(DebugContains("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #1Byte"));
}

TEST_F(MixJob, UnregisteredPartStopsTheJob) {
    Start(1);
    BadBlockMgr::ClearRegistry();
    BadBlockMgr::AddBBScheme(&BBSchemeQuery_0xEC);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Unsupported  ID=0x6C");
}

struct MixBad {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;
    uint32_t mainBytes;
    std::string text;
};

class MixSettings : public FfxJob, public ::testing::WithParamInterface<MixBad> {};

TEST_P(MixSettings, RefusedWithItsText) {
    Scheme(kMix);
    dev_.mainBytes = GetParam().mainBytes;
    if (dev_.mainBytes == 512) dev_.spareBytes = 16;
    for (auto& kv : GetParam().settings) Set(kv.first, kv.second);
    Start(1);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MixSettings,
    ::testing::Values(
        // M = 6 and R = 5 are logged, then the Monahans part wants its setting.
        MixBad{"NoReserveSetting", {}, 2048, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        MixBad{"SmallPages", {{"MON: Number of Reserved blocks", 4}}, 512,
               "Only 2048 page devices supportted by this BBM now"},
        MixBad{"NoFlashFxArea", {{"MON: Number of Reserved blocks", 16}, {"MONFX41_MIX: Monahans blocks", 240}}, 2048,
               "Monahans blocks and reserved blocks leave no FlashFX area"}),
    [](const ::testing::TestParamInfo<MixBad>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ffxtest
