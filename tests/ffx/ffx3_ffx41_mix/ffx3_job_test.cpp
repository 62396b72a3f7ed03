// The FlashFX 3.0 bad-block map scheme end to end: where every socket's
// blocks land, the two map pages byte by byte, the socket verdicts, and the
// codes the map-page family computes.
#include "FfxFixture.h"

#include <cstring>

namespace ffxtest {
namespace {

constexpr uint32_t kV3 = 0x4C;

// ---------------------------------------------------------------------------
// Codes.

TEST(DclEcc, KnownAnswersAndTheDefinition) {
    const uint8_t abc[3] = {0x61, 0x62, 0x63};
    EXPECT_EQ(Ffx3MapScheme::DclEccGenerate(abc, 3), 0xFFFFFF30u);
    EXPECT_EQ(RefDcl(abc, 3), 0xFFFFFF30u);
    uint8_t d[512];
    std::memset(d, 0xFF, sizeof d);
    EXPECT_EQ(Ffx3MapScheme::DclEccGenerate(d, 512), 0xFFFFFFFFu);
    std::memset(d, 0x00, sizeof d);
    d[0x101] = 0x20;
    EXPECT_EQ(Ffx3MapScheme::DclEccGenerate(d, 512), RefDcl(d, 512));
    uint32_t x = 99;
    for (int it = 0; it < 4; ++it) {
        for (auto& b : d) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
        EXPECT_EQ(Ffx3MapScheme::DclEccGenerate(d, 512), RefDcl(d, 512)) << it;
    }
}

TEST(DclEcc, ReferenceMatchesAHandComputedBit) {
    // Only bit 5 of byte 0x101 set: column parity bit 2j + v flips for the
    // bit index 5 = 101b (v = 1, 0, 1 for j = 0, 1, 2: bits 1, 2, 5), the
    // line parities flip for byte index 0x101 (bit j set for j = 0 and 8:
    // bits 7 + 0, 7 + 16; clear otherwise: 6 + 2j); all complemented.
    uint8_t d[512] = {0};
    d[0x101] = 0x20;
    uint32_t flipped = (1u << 1) | (1u << 2) | (1u << 5);
    for (int j = 0; j < 13; ++j) flipped |= 1u << (((0x101 >> j) & 1) ? 7 + 2 * j : 6 + 2 * j);
    EXPECT_EQ(RefDcl(d, 512), ~flipped);
}

// ---------------------------------------------------------------------------
// Jobs.

class V3Job : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(kV3);
    }
    // 256 blocks: R = 6, reserve 250 .. 255, L = 250.
    static constexpr uint32_t kR = 6;
    static constexpr uint32_t kL = 250;
};

TEST_F(V3Job, BadBlocksTakeTheHighestFreeBlocksOfTheReserve) {
    Bad(1, {5, 9});
    Bad(2, {4, 255});  // 255: inside the reserve, the pair moves down
    Up(16);
    EXPECT_EQ(L(), kL);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), kL + 2);
    EXPECT_EQ(alg_->Scheme()->NumBlocksReadGet(), kL);
    EXPECT_TRUE(host_->SectorSelGet(1, kL));
    EXPECT_TRUE(host_->SectorSelGet(1, kL + 1));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Max user data size = 2112000 bytes"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "RBA area bad blocks - Skt:2 Index:0"));
    ProgramImage(0, 16);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());

    // Where each socket's blocks went.
    EXPECT_TRUE(Holds(1, 253, 5));
    EXPECT_TRUE(Holds(1, 252, 9));
    EXPECT_TRUE(Holds(2, 252, 4));
    for (int s = 0; s < 4; ++s)
        for (uint32_t l = 0; l < 16; ++l) {
            const bool moved = (s == 1 && (l == 5 || l == 9)) || (s == 2 && l == 4);
            if (!moved) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        }
    EXPECT_EQ(Phys(5), (std::array<u32, 4>{5, 253, 5, 5}));
    EXPECT_EQ(Phys(4), (std::array<u32, 4>{4, 4, 252, 4}));
    EXPECT_EQ(Phys(kL), (std::array<u32, 4>{254, 254, 253, 254}));
    EXPECT_EQ(Phys(kL + 1), (std::array<u32, 4>{255, 255, 254, 255}));

    // The maps: entry k describes block 255 - k.
    const std::vector<std::vector<uint32_t>> want = {
        {0x7FFFFFFF, 0x7FFFFFFF},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x80000005, 0x80000009},
        {0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFF, 0x80000004},
        {0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (int s = 0; s < 4; ++s) {
        const Bytes p0 = MapPage(s, 0), p1 = MapPage(s, 1);
        for (uint32_t k = 0; k < 504; ++k)
            ASSERT_EQ(Entry(p0, k), k < want[s].size() ? want[s][k] : 0xFFFFFFFFu) << s << " " << k;
        // Copy 0 and copy 1 differ only in the copy marker.
        EXPECT_EQ(Sub(p0, 14, 2), (Bytes{0x00, 0x00}));
        EXPECT_EQ(Sub(p1, 14, 2), (Bytes{0xFF, 0xFF}));
        Bytes a = p0, b = p1;
        a[14] = a[15] = b[14] = b[15] = 0;
        EXPECT_EQ(a, b) << s;
        EXPECT_TRUE(AllFF(p0, 2048, 2112)) << "spare of socket " << s;
        // Every other page of both map blocks is erased.
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t pg = 1; pg < dev_.pagesPerBlock; ++pg)
                EXPECT_TRUE(AllFF(Page(s, Ffx()->BMPBlock(uint32_t(s)) + c, pg), 0, 2112)) << s << c << pg;
    }
}

TEST_F(V3Job, FreeBlockAboveThePairServesAsReplacement) {
    // 255 and 253 bad: the highest two free neighbours are 252/251, yet the
    // replacements are searched from the top of the device, so block 10
    // takes the free block 254 above the pair.
    Bad(1, {10, 253, 255});
    Up(16);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "RBA area bad blocks - Skt:1 Index:0"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "RBA area bad blocks - Skt:1 Index:2"));
    ProgramImage(0, 16);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Ffx()->BMPBlock(1), 251u);
    EXPECT_EQ(Phys(kL), (std::array<u32, 4>{254, 251, 254, 254}));
    EXPECT_EQ(Phys(kL + 1), (std::array<u32, 4>{255, 252, 255, 255}));
    EXPECT_EQ(Phys(10), (std::array<u32, 4>{10, 254, 10, 10}));
    EXPECT_TRUE(Holds(1, 254, 10));
    const std::vector<uint32_t> want = {0x7FFFFFFE, 0x8000000A, 0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFF};
    for (int copy = 0; copy < 2; ++copy) {
        const Bytes p = MapPage(1, copy);
        for (uint32_t k = 0; k < 504; ++k)
            ASSERT_EQ(Entry(p, k), k < want.size() ? want[k] : 0xFFFFFFFFu) << copy << " " << k;
    }
}

TEST_F(V3Job, ImageShorterThanTheDevice) {
    // 200 user blocks on 256: the image is 200 - R = 194 blocks, the map
    // blocks are logical 194 and 195, the reserve stays at the top.
    dev_.userBlocks = 200;
    Bad(0, {7});
    Up(200);
    EXPECT_EQ(L(), 194u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 196u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksReadGet(), 194u);
    EXPECT_TRUE(host_->SectorSelGet(1, 194));
    EXPECT_TRUE(host_->SectorSelGet(1, 195));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Max user data size = 1638912 bytes"));  // 2112 x 4 x 194
    EXPECT_EQ(Phys(194), (std::array<u32, 4>{254, 254, 254, 254}));
    EXPECT_EQ(Phys(195), (std::array<u32, 4>{255, 255, 255, 255}));
    EXPECT_EQ(Phys(7), (std::array<u32, 4>{253, 7, 7, 7}));
    EXPECT_EQ(Phys(193), (std::array<u32, 4>{193, 193, 193, 193}));
    ProgramImage(4, 4);
    ProgramImage(188, 6);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(Holds(0, 253, 7));
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 188; l < 194; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        const Bytes p = MapPage(s, 0);
        EXPECT_EQ(Le32(p, 8), OddParity(250, 31)) << s;
        EXPECT_EQ(Le16(p, 26), OddParity(6, 15)) << s;
        EXPECT_EQ(Entry(p, 2), s == 0 ? 0x80000007u : 0xFFFFFFFFu) << s;
    }
}

TEST_F(V3Job, HeaderOfTheTwoThousandBlockDevice) {
    // 2048 blocks of 64 pages of 2048 + 64 bytes: R = 48, S = 128 KiB.
    dev_.blocks = 2048;
    dev_.pagesPerBlock = 64;
    Up(1);
    EXPECT_EQ(Ffx()->RBAStart(), 2000u);
    EXPECT_EQ(L(), 2000u);
    ProgramMaps();
    const Bytes head = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xD0, 0x07, 0x00, 0x80, 0x11, 0x80, 0x00, 0x00,
                        0xD0, 0x07, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x30, 0x80, 0x30, 0x80, 0xFF, 0xFF};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(Ffx()->BMPBlock(uint32_t(s)), 2046u);
        const Bytes p = MapPage(s, 0);
        EXPECT_EQ(Sub(p, 0, 32), head) << s;
        EXPECT_EQ(Entry(p, 0), 0x7FFFFFFFu);
        EXPECT_EQ(Entry(p, 1), 0x7FFFFFFFu);
        EXPECT_EQ(Entry(p, 2), 0xFFFFFFFFu);
    }
}

TEST_F(V3Job, HeaderFieldsCarryOddParity) {
    // 2048 blocks of 16 pages: S = 32 KiB (code 15), R = 48.
    dev_.blocks = 2048;
    dev_.pagesPerBlock = 16;
    Up(1);
    ProgramMaps();
    const Bytes p = MapPage(0, 0);
    EXPECT_EQ(Le32(p, 8), OddParity(2000, 31));
    EXPECT_EQ(Le16(p, 12), OddParity(15, 15));
    EXPECT_EQ(Le16(p, 12), 0x800Fu);  // four ones: the parity bit is set
    EXPECT_EQ(Le16(p, 26), OddParity(48, 15));
}

TEST_F(V3Job, TooManyBadBlocksFailOnlyThatSocket) {
    // R - 1 = 5 bad blocks: more than the reserve less the pair holds.
    Bad(3, {1, 2, 3, 4, 6});
    Bad(0, {1, 2, 3, 4});  // exactly R - 2: served
    Up(8);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Reserved block array too small, need:5 blocks on DUT4 \n"));
    EXPECT_TRUE(Failed(3));
    EXPECT_FALSE(Failed(0));
    ProgramImage(0, 8);
    ProgramMaps();
    for (uint32_t b = 1; b <= 4; ++b) EXPECT_TRUE(Holds(0, 254 - b, b)) << b;
    const Bytes p = MapPage(0, 0);
    for (uint32_t k = 2; k < 6; ++k) EXPECT_EQ(Entry(p, k), 0x80000000u + (k - 1)) << k;
    for (int s = 1; s < 3; ++s)
        for (uint32_t l = 0; l < 8; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
}

TEST_F(V3Job, NoTwoAdjacentGoodBlocksInTheReserveFailsTheSocket) {
    // 255, 253 and 251 bad: no pair of free neighbours among the entries
    // the pair may take; the map would otherwise go onto a bad block.
    Bad(2, {251, 253, 255});
    Up(8);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "No two adjacent good blocks for the BBM on DUT3 \n"));
    EXPECT_TRUE(Failed(2));
    ProgramImage(0, 8);
    ProgramMaps();
    for (int s : {0, 1, 3}) EXPECT_EQ(Entry(MapPage(s, 0), 0), 0x7FFFFFFFu);
}

TEST_F(V3Job, AllSocketsFailedEndsThePowerUp) {
    for (int s = 0; s < 4; ++s) Bad(s, {1, 2, 3, 4, 5});
    Start(4);
    MustRun([&] { alg_->Initialize(); });
    auto e = Run([&] { alg_->PowerUp(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(Failed(s)) << s;
}

TEST_F(V3Job, SixteenBitBusExchangesEveryPairAndJudgesTwoMarkWords) {
    dev_.busWidth = 16;
    Start(8);
    // Block 7 of socket 1: spare words 0 and 2 marked; block 6 of socket 2:
    // only word 0 marked, which the scheme's mark table judges good.
    Bytes marked(PageBytes(), 0xFF);
    std::memset(&marked[2048], 0x00, 6);
    board_->WritePage(1, 7, 0, marked.data());
    Bytes half(PageBytes(), 0xFF);
    half[2048] = half[2049] = 0x00;
    board_->WritePage(2, 6, 0, half.data());
    MustRun([&] { alg_->Initialize(); });
    ASSERT_TRUE(alg_->Scheme()->HasSpecialBBmark());
    const u16* t = alg_->Scheme()->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 3);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 3);
    EXPECT_EQ(t[6], 15);
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(alg_->Scheme()->BadBlocksListed(1), 1u);
    EXPECT_EQ(alg_->Scheme()->BadBlocksListed(2), 0u);
    int r = -1;
    MustRun([&] { r = alg_->Erase(); });  // block 6 of socket 2 holds its half mark
    EXPECT_EQ(r, 0);
    ProgramImage(0, 8);
    ProgramMaps();
    EXPECT_TRUE(Holds(1, 253, 7));
    EXPECT_TRUE(Holds(2, 6, 6));
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        const Bytes raw = Page(s, Ffx()->BMPBlock(uint32_t(s)), 0);
        EXPECT_EQ(Sub(raw, 0, 8), (Bytes{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7})) << s;
        const Bytes p = MapPage(s, 0);  // the target's order
        EXPECT_EQ(Le32(p, 8), OddParity(250, 31));
        EXPECT_EQ(Entry(p, 2), s == 1 ? 0x80000007u : 0xFFFFFFFFu);
    }
}

TEST_F(V3Job, SixteenBitBlockSizeCodeCountsBytes) {
    // 64 pages of 1024 bus words of 16 bits: 128 KiB per block, code 17
    // (two one bits: the parity bit set).
    dev_.busWidth = 16;
    dev_.pagesPerBlock = 64;
    Up(1);
    ProgramMaps();
    for (int s = 0; s < 4; ++s) {
        const Bytes p = MapPage(s, 0);
        EXPECT_EQ(Le16(p, 12), 0x8011u) << s;
        EXPECT_EQ(Le16(p, 20), 0x8011u) << s;
        EXPECT_EQ(Le16(p, 22), 2048u) << s;
    }
}

TEST_F(V3Job, EightBitBusHasNoMarkTable) {
    Up(1);
    EXPECT_FALSE(alg_->Scheme()->HasSpecialBBmark());
    EXPECT_EQ(alg_->Scheme()->GetSpecialBBmark(), nullptr);
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v3: dtor"));
}

TEST_F(V3Job, ParityPositionOutsideTheValueStopsTheJob) {
    Up(1);
    u16 v16 = 0;
    u32 v32 = 0;
    for (auto f : std::vector<std::function<void()>>{[&] { Ffx()->InsertParityBit(v16, 1, 16); },
                                                      [&] { Ffx()->InsertParityBit(v32, 1, 32); },
                                                      [&] { Ffx()->InsertParityBit(v32, 1, -1); }}) {
        auto e = MustFail(f);
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, "parity bit location invalid");
    }
    // Even parity with parity 0.
    v32 = 0x7;
    Ffx()->InsertParityBit(v32, 0, 31);
    EXPECT_EQ(v32, 0x80000007u);
    v16 = 0x3;
    Ffx()->InsertParityBit(v16, 1, 15);
    EXPECT_EQ(v16, 0x8003u);
}

TEST_F(V3Job, PagesBeyondTheTwoMapBlocksAreRefused) {
    Up(1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[4] = {};
    ImagePageInfo ipi{};
    auto e = MustFail([&] { alg_->Scheme()->PageDataGet(kL + 2, 0, mode, data, ipi); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.text, "assert failed: bmp_copy<2 && bmp_copy>=0");
    e = MustFail([&] { alg_->Scheme()->PageDataGet(kL, dev_.pagesPerBlock, mode, data, ipi); });
    EXPECT_EQ(e.code, 40u);
}

// Layouts refused at Initialize.
struct BadLayout {
    const char* name;
    uint32_t blocks;
    uint32_t userBlocks;
    std::string text;
};

class V3Layouts : public V3Job, public ::testing::WithParamInterface<BadLayout> {};

TEST_P(V3Layouts, RefusedWithItsText) {
    dev_.blocks = GetParam().blocks;
    dev_.userBlocks = GetParam().userBlocks;
    Start(1);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, V3Layouts,
    ::testing::Values(BadLayout{"ImageOverDevice", 256, 257, "Image blks exceed device blks"},
                      // 32 blocks: no reserve at all, the map blocks would be image blocks.
                      BadLayout{"NoReserve", 32, 0, "RBA area too small for the two BBM blocks."},
                      BadLayout{"UserBlocksBelowReserve", 256, 5, "User blocks do not cover the RBA area."}),
    [](const ::testing::TestParamInfo<BadLayout>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ffxtest
