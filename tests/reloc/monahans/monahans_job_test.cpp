// The Monahans relocation-table family end to end: bad blocks of the image
// area land in the reserve below E, and the last page of block 0 carries
// each socket's table with the spare-area code of the scheme.
#include "reloc/RelocFixture.h"

#include "ecc/Bch16Ecc.h"
#include "ecc/MonahansEcc6.h"
#include "ecc/SmEcc256.h"

namespace reloctest {
namespace {

// 32 blocks, R = 4: image blocks 0 .. 27, reserve 28 .. 31.
constexpr uint32_t kR = 4;
constexpr uint32_t kImage = 28;

TEST(MonahansEcc6, CheckValuesAndWordOrder) {
    uint8_t s[512] = {0};
    uint8_t c[6];
    s[0] = 0x01;
    ecc::ECC_Monahans_6BYTE(s, c, 1);
    EXPECT_EQ(Bytes(c, c + 6), (Bytes{0x55, 0x55, 0x15, 0x00, 0x00, 0x00}));
    s[0] = 0;
    s[1] = 0x80;
    ecc::ECC_Monahans_6BYTE(s, c, 1);
    EXPECT_EQ(Bytes(c, c + 6), (Bytes{0x80, 0xAA, 0xAA, 0x0A, 0x00, 0x00}));
    // The same bit in a buffer of bus words high byte first.
    uint8_t w[512] = {0};
    w[0] = 0x80;
    ecc::ECC_Monahans_6BYTE(w, c, 2);
    EXPECT_EQ(Bytes(c, c + 6), (Bytes{0x80, 0xAA, 0xAA, 0x0A, 0x00, 0x00}));
    std::memset(s, 0xFF, sizeof s);
    ecc::ECC_Monahans_6BYTE(s, c, 1);
    EXPECT_EQ(Bytes(c, c + 6), Bytes(6, 0x00));
    // Random sectors against the bit-by-bit definition.
    uint32_t x = 12345;
    for (int it = 0; it < 3; ++it) {
        for (auto& b : s) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
        ecc::ECC_Monahans_6BYTE(s, c, 1);
        EXPECT_EQ(Bytes(c, c + 6), RefEcc6(s));
    }
}

class MonahansJob : public RelocJob, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        RelocJob::SetUp();
        dev_.busWidth = GetParam();
        Scheme(0x6C);
        Set("MON: Number of Reserved blocks", kR);
    }
};

TEST_P(MonahansJob, BadBlocksGoToTheReserveAndTheTablePageNamesThem) {
    // Socket index 1: 5 -> 30, 10 -> 29, and 31 (inside the reserve) is
    // stepped over and has no replacement in the table.
    Bad(1, {5, 10, 31});
    Up(kImage);
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s)
        for (uint32_t l = 1; l < kImage; ++l)
            if (!(s == 1 && (l == 5 || l == 10))) ASSERT_TRUE(Holds(s, l, l)) << s << " " << l;
    EXPECT_TRUE(Holds(1, 30, 5));
    EXPECT_TRUE(Holds(1, 29, 10));

    const Bytes img = ImageLayout(0, 63);
    for (int s = 0; s < 4; ++s) {
        const Bytes t = Layout(s, 0, 63);
        const Bytes want = s == 1 ? Table(kR, {{5, 30}, {10, 29}, {31, 0xFFFF}}) : Table(kR, {});
        EXPECT_EQ(Sub(t, 0, 4 + 4 * kR), want) << s;
        // From byte 4 + 4R on, main and spare, the image's own bytes.
        EXPECT_EQ(Sub(t, 4 + 4 * kR, 2112 - 4 - 4 * kR), Sub(img, 4 + 4 * kR, 2112 - 4 - 4 * kR)) << s;
        for (uint32_t p = 0; p < 63; ++p) ASSERT_EQ(Page(s, 0, p), ImagePage(0, p)) << p;
    }
    // The reserve is out of the program range.
    for (uint32_t b = kImage; b < 32; ++b) EXPECT_FALSE(host_->SectorSelGet(1, b)) << b;
}

TEST_P(MonahansJob, SpareAreaSettingPutsTheSectorCodesAtSpare40) {
    Set("Spare area", 1);
    Bad(2, {3});
    Up(kImage);
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        const Bytes t = Layout(s, 0, 63);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Sub(t, 2048 + 40 + 6 * i, 6), RefEcc6(&t[512 * i])) << s << " " << i;
        // Spare bytes before 40 are the image's.
        EXPECT_EQ(Sub(t, 2048, 40), Sub(ImageLayout(0, 63), 2048, 40));
    }
    EXPECT_EQ(Sub(Layout(2, 0, 63), 0, 8), (Bytes{0x4E, 0x52, 1, 0, 3, 0, 31, 0}));
}

TEST_P(MonahansJob, OneBadBlockTooManyFailsOnlyThatSocket) {
    Bad(0, {1, 2, 3, 4});        // n = R: accepted
    Bad(1, {1, 2, 3, 4, 6});     // n = R + 1
    Up(kImage);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Found too many bad blocks: 5, on DUT3, max allowed is 4 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x02));
    EXPECT_FALSE(pcbtest::Reported(*host_, 0x01));
    ProgramVerify();
    // 1..4 take 31, 30, 29, 28.
    for (uint32_t b = 1; b <= 4; ++b) EXPECT_TRUE(Holds(0, 32 - b, b)) << b;
    EXPECT_EQ(Sub(Layout(0, 0, 63), 0, 20), Table(kR, {{1, 31}, {2, 30}, {3, 29}, {4, 28}}));
}

TEST_P(MonahansJob, NextBlockOfReservedAreaMovesTheReplacementsDown) {
    Set("MON: Next Block of Reserved Area", 28);
    Bad(3, {5, 27});
    // The device's user blocks end the image at 23 and leave 24 .. 27 free
    // for the reserve.
    dev_.userBlocks = kImage - 4;
    Up(kImage - 4);
    ProgramVerify();
    // 5 -> 26 (27 is bad); 27 is at or above E - R = 24: FF FF.
    EXPECT_TRUE(Holds(3, 26, 5));
    EXPECT_EQ(Sub(Layout(3, 0, 63), 0, 12), Sub(Table(kR, {{5, 26}, {27, 0xFFFF}}), 0, 12));
    // Deselection still the device's top R blocks.
    for (uint32_t b = 0; b < 32; ++b) EXPECT_EQ(host_->SectorSelGet(1, b), b < 28) << b;
}

TEST_P(MonahansJob, ForceFillingLeavesPagesBelowTheTableErased) {
    Set("MON: Force filling FF to reserved bad block tables", 1);
    Up(kImage);
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        for (uint32_t p = 40; p < 63; ++p) EXPECT_TRUE(AllFF(Page(s, 0, p), 0, 2112)) << p;
        EXPECT_EQ(Page(s, 0, 39), ImagePage(0, 39));
        EXPECT_EQ(Sub(Layout(s, 0, 63), 0, 4), (Bytes{0x4E, 0x52, 0, 0}));
    }
}

TEST_P(MonahansJob, ForceFillingOnlyWithExactlyOne) {
    Set("MON: Force filling FF to reserved bad block tables", 2);
    Up(kImage);
    ProgramVerify();
    for (uint32_t p = 40; p < 63; ++p) EXPECT_EQ(Page(0, 0, p), ImagePage(0, p)) << p;
}

INSTANTIATE_TEST_SUITE_P(Bus, MonahansJob, ::testing::Values(8, 16));

// Settings refused at Initialize, each with its error and text.
struct BadSetting {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;
    uint32_t mainBytes;
    uint32_t code;
    std::string text;
};

class MonahansSettings : public RelocJob, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(MonahansSettings, RefusedWithItsText) {
    const BadSetting& c = GetParam();
    dev_.mainBytes = c.mainBytes;
    if (c.mainBytes == 512) dev_.spareBytes = 16;
    for (auto& kv : c.settings) Set(kv.first, kv.second);
    Start(1);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, c.text);
}

const uint32_t kMonId = 0x6C;
INSTANTIATE_TEST_SUITE_P(
    Table, MonahansSettings,
    ::testing::Values(
        BadSetting{"NoReserve", {{"Bad block handling type", kMonId}}, 2048, 553,
                   "Missed Special Feature 'MON: Number of Reserved blocks'"},
        BadSetting{"ReserveOverDevice", {{"Bad block handling type", kMonId}, {"MON: Number of Reserved blocks", 33}},
                   2048, 553, "the value of 'MON: Number of Reserved blocks' is over range!"},
        BadSetting{"NoRoomForTable", {{"Bad block handling type", 0xE1}, {"RBA area: Number of blocks", 32}}, 128 - 64 + 64,
                   553, "No Enough space for the BB table\n"},
        BadSetting{"SmallSpare", {{"Bad block handling type", kMonId}, {"MON: Number of Reserved blocks", 4}}, 512, 553,
                   "Only Large page devices supportted by this BBM now"},
        BadSetting{"EBeyondDevice",
                   {{"Bad block handling type", kMonId}, {"MON: Number of Reserved blocks", 4},
                    {"MON: Next Block of Reserved Area", 40}},
                   2048, 553, "the value of 'MON: Next Block of Reserved Area' is over range!"},
        BadSetting{"BootRomNoRba", {{"Bad block handling type", 0xE1}}, 2048, 553,
                   "Missed Special Feature 'RBA area: Number of blocks'"},
        BadSetting{"BootRomRbaOver", {{"Bad block handling type", 0xE1}, {"RBA area: Number of blocks", 33}}, 2048, 553,
                   "the value of 'RBA area: Number of blocks' is over range!"}),
    [](const ::testing::TestParamInfo<BadSetting>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace reloctest
