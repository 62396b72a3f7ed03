// Cutting the image into windows and the window records the module sees.
#include <random>

#include "ToolsFixture.h"

namespace {

constexpr uint64_t kPage = 2112;
constexpr uint64_t kBlock = kPage * 64;

struct PlanCase {
    const char* name;
    uint64_t imageBytes;
    uint32_t windowBlocks;
    // Expected per window: first block, blocks, bytes taken from the image.
    std::vector<std::tuple<uint32_t, uint32_t, uint64_t>> windows;
};

class Windows : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Windows, Plan) {
    const PlanCase& c = GetParam();
    auto plans = sim::PlanWindows(c.imageBytes, kBlock, c.windowBlocks);
    ASSERT_EQ(plans.size(), c.windows.size());
    uint64_t covered = 0;
    for (size_t i = 0; i < plans.size(); ++i) {
        auto [first, blocks, imageBytes] = c.windows[i];
        EXPECT_EQ(plans[i].firstBlock, first) << "window " << i;
        EXPECT_EQ(plans[i].numBlocks, blocks) << "window " << i;
        EXPECT_EQ(plans[i].offset, first * kBlock) << "window " << i;
        EXPECT_EQ(plans[i].bytes, blocks * kBlock) << "window " << i;
        EXPECT_EQ(plans[i].imageBytes, imageBytes) << "window " << i;
        EXPECT_EQ(plans[i].offset, covered) << "windows are contiguous";
        covered += plans[i].imageBytes;
    }
    EXPECT_EQ(covered, c.imageBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Windows,
    ::testing::Values(
        PlanCase{"ExactMultiple", 8 * kBlock, 4, {{0, 4, 4 * kBlock}, {4, 4, 4 * kBlock}}},
        PlanCase{"LastWindowShorter", 10 * kBlock, 4, {{0, 4, 4 * kBlock}, {4, 4, 4 * kBlock}, {8, 2, 2 * kBlock}}},
        PlanCase{"LastBlockPartial", 2 * kBlock + 3 * kPage, 2, {{0, 2, 2 * kBlock}, {2, 1, 3 * kPage}}},
        PlanCase{"OnePageImage", kPage, 8, {{0, 1, kPage}}},
        PlanCase{"WindowLargerThanImage", 3 * kBlock, 100, {{0, 3, 3 * kBlock}}},
        PlanCase{"OneBlockWindows", 3 * kBlock, 1, {{0, 1, kBlock}, {1, 1, kBlock}, {2, 1, kBlock}}},
        PlanCase{"EmptyImage", 0, 4, {}}),
    [](const ::testing::TestParamInfo<PlanCase>& i) { return std::string(i.param.name); });

TEST(WindowRecord, AddressesAndHostFields) {
    std::vector<uint8_t> buf(3 * kBlock);
    sim::WindowPlan w{5, 3, 5 * kBlock, 3 * kBlock, 3 * kBlock};
    ImagePageInfo ipi = sim::MakeWindow(w, buf.data(), 1, false);
    EXPECT_EQ(ipi.beg_data_p, buf.data());
    EXPECT_EQ(ipi.end_data_p, buf.data() + buf.size() - 1);  // the last byte, not one past it
    EXPECT_EQ(ipi.beg_addr, uint32_t(5 * kBlock));
    EXPECT_EQ(ipi.beg_addr_hi, 0u);
    EXPECT_EQ(ipi.first_block, 5u);
    EXPECT_EQ(ipi.num_blocks, 3u);
    EXPECT_EQ(ipi.page_mode, 1u);
    EXPECT_EQ(ipi.beg_addr64_hi, 0xFFFFFFFFu);
    EXPECT_EQ(ipi.beg_addr64_lo, 0xFFFFFFFFu);
    EXPECT_EQ(ipi.Position(), 5 * kBlock);
    EXPECT_EQ(ipi.host14, 0);
    EXPECT_EQ(ipi.host15, 1);
    EXPECT_EQ(ipi.host16, 1);
    EXPECT_EQ(ipi.host18, 1);
    EXPECT_EQ(ipi.host1A, 0);
}

TEST(WindowRecord, OffsetsBeyondFourGigabytesUseTheHighWord) {
    // A device of 64 KiB pages: block 40000 lies past 4 GiB.
    const uint64_t block = 64 * 1024 * 64;
    auto plans = sim::PlanWindows(40010 * block, block, 10000);
    ASSERT_EQ(plans.size(), 5u);
    const sim::WindowPlan& w = plans[4];
    EXPECT_EQ(w.firstBlock, 40000u);
    EXPECT_EQ(w.numBlocks, 10u);
    uint8_t byte = 0;
    sim::WindowPlan one = w;
    one.bytes = 1;  // the record only, no buffer of that size
    ImagePageInfo ipi = sim::MakeWindow(one, &byte, 4, false);
    EXPECT_EQ(ipi.beg_addr, uint32_t(40000 * block));
    EXPECT_EQ(ipi.beg_addr_hi, uint32_t((40000 * block) >> 32));
    EXPECT_NE(ipi.beg_addr_hi, 0u);
    EXPECT_EQ(ipi.Position(), 40000 * block);
    EXPECT_EQ(ipi.page_mode, 4u);

    ImagePageInfo ipi64 = sim::MakeWindow(one, &byte, 4, true);
    EXPECT_EQ(ipi64.beg_addr64_hi, ipi.beg_addr_hi);
    EXPECT_EQ(ipi64.beg_addr64_lo, ipi.beg_addr);
    EXPECT_EQ(ipi64.Position(), 40000 * block);
}

TEST(PatternImage, SpareAreasCarryNoMarks) {
    sim::Geometry g;
    for (auto p : {sim::ImagePattern::Counter, sim::ImagePattern::Random, sim::ImagePattern::Zeros}) {
        auto img = sim::MakePatternImage(p, 2, 3, g);
        ASSERT_EQ(img.size(), 2 * kBlock);
        for (uint64_t page = 0; page < 128; ++page)
            for (uint64_t i = 2048; i < kPage; ++i)
                ASSERT_EQ(img[page * kPage + i], 0xFF) << sim::ImagePatternName(p) << " page " << page;
    }
}

TEST(PatternImage, CounterAndRandomAreDeterministic) {
    sim::Geometry g;
    auto counter = sim::MakePatternImage(sim::ImagePattern::Counter, 2, 0, g);
    // block 1, page 2, byte 10: 1 * 7 + 2 * 3 + 10
    EXPECT_EQ(counter[(64 + 2) * kPage + 10], 23);
    EXPECT_EQ(sim::MakePatternImage(sim::ImagePattern::Random, 1, 5, g),
              sim::MakePatternImage(sim::ImagePattern::Random, 1, 5, g));
    EXPECT_NE(sim::MakePatternImage(sim::ImagePattern::Random, 1, 5, g),
              sim::MakePatternImage(sim::ImagePattern::Random, 1, 6, g));
    auto erased = sim::MakePatternImage(sim::ImagePattern::Erased, 1, 0, g);
    EXPECT_TRUE(std::all_of(erased.begin(), erased.end(), [](uint8_t b) { return b == 0xFF; }));
}

// The random pattern is the standard library's std::mt19937, one output per
// main-area byte (its low byte), pages in order; the generator's standard
// check value (the 10000th output of the default seed is 4123659995) pins the
// reference itself.  Sizes that end mid-state, OTP sectors shorter than a
// page and several seeds.
TEST(PatternImage, RandomIsTheStandardTwisterByteForByte) {
    std::mt19937 check;
    check.discard(9999);
    ASSERT_EQ(check(), 4123659995u);

    sim::Geometry plain;
    sim::Geometry otp;
    otp.blocks = 3;
    otp.extraSectors = {kPage, 700};
    struct Case {
        const sim::Geometry* g;
        uint32_t sectors;
        uint32_t seed;
    } cases[] = {{&plain, 1, 1}, {&plain, 3, 5489}, {&plain, 2, 0xFFFFFFFFu}, {&otp, 5, 7}};
    for (const Case& c : cases) {
        const auto img = sim::MakePatternImage(sim::ImagePattern::Random, c.sectors, c.seed, *c.g);
        ASSERT_EQ(img.size(), c.g->sectorOffset(c.sectors));
        std::mt19937 rng(c.seed);
        std::vector<uint8_t> want(img.size(), 0xFF);
        for (uint32_t s = 0; s < c.sectors; ++s)
            for (uint64_t at = 0; at < c.g->sectorBytes(s); at += kPage) {
                const uint64_t main = std::min<uint64_t>(2048, c.g->sectorBytes(s) - at);
                for (uint64_t i = 0; i < main; ++i) want[c.g->sectorOffset(s) + at + i] = uint8_t(rng());
            }
        EXPECT_EQ(img, want) << c.sectors << " sectors, seed " << c.seed;
    }
}

}  // namespace
