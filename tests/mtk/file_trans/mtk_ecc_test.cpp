// The MTK spare-area codes against hand-derived values and against the
// position-sum definition.
#include <gtest/gtest.h>

#include <random>

#include "mtk/MtkFixture.h"
#include "ecc/MtkEcc.h"

namespace mtktest {
namespace {

struct Known {
    const char* what;
    size_t byte;
    int bit;  // -1: no bit set
    Bytes e512, e256, e8;
};

TEST(MtkEcc, KnownAnswers) {
    // "abc": positions 0,5,6 ^ 9,13,14 ^ 16,17,21,22 = 0x0B, ten one bits.
    uint8_t d[512] = {'a', 'b', 'c'};
    uint8_t e[4];
    ecc::mtk_ecc512(d, e);
    EXPECT_EQ(Bytes(e, e + 4), (Bytes{0x0B, 0x00, 0x0B, 0x00}));
    ecc::mtk_ecc256_v2(d, e);
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0x7F, 0x47, 0xF4}));
    ecc::mtk_ecc8_v2(d, e);
    EXPECT_EQ(Bytes(e, e + 2), (Bytes{0x74, 0x74}));

    const Known cases[] = {
        {"zeros", 0, -1, {0, 0, 0, 0}, {0x7F, 0xF7, 0xFF}, {0x7F, 0x7F}},
        {"byte 0 bit 0", 0, 0, {0xFF, 0x0F, 0, 0}, {0x00, 0x07, 0xFF}, {0x00, 0x7F}},
        {"byte 511 bit 7", 511, 7, {0, 0, 0xFF, 0x0F}, {}, {}},
        {"byte 255 bit 7", 255, 7, {}, {0x7F, 0xF0, 0x00}, {}},
        {"byte 7 bit 7", 7, 7, {}, {}, {0x3F, 0x40}},
    };
    for (const auto& c : cases) {
        uint8_t z[512] = {};
        if (c.bit >= 0) z[c.byte] = uint8_t(1u << c.bit);
        if (!c.e512.empty()) {
            ecc::mtk_ecc512(z, e);
            EXPECT_EQ(Bytes(e, e + 4), c.e512) << c.what;
        }
        if (!c.e256.empty()) {
            ecc::mtk_ecc256_v2(z, e);
            EXPECT_EQ(Bytes(e, e + 3), c.e256) << c.what;
        }
        if (!c.e8.empty()) {
            ecc::mtk_ecc8_v2(z, e);
            EXPECT_EQ(Bytes(e, e + 2), c.e8) << c.what;
        }
    }
    // All 0xFF: every byte contributes nothing.
    uint8_t ff[512];
    std::memset(ff, 0xFF, sizeof ff);
    ecc::mtk_ecc512(ff, e);
    EXPECT_EQ(Bytes(e, e + 4), (Bytes{0, 0, 0, 0}));
    ecc::mtk_ecc256_v2(ff, e);
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0x7F, 0xF7, 0xFF}));
    ecc::mtk_ecc8_v2(ff, e);
    EXPECT_EQ(Bytes(e, e + 2), (Bytes{0x7F, 0x7F}));
}

TEST(MtkEcc, RandomBlocksMatchThePositionSums) {
    std::mt19937 rng(5);
    uint8_t d[512], e[4];
    for (int round = 0; round < 50; ++round) {
        for (auto& x : d) x = uint8_t(rng());
        ecc::mtk_ecc512(d, e);
        ASSERT_EQ(Bytes(e, e + 4), Ref512(d));
        ecc::mtk_ecc256_v2(d + 256, e);
        ASSERT_EQ(Bytes(e, e + 3), Ref256(d + 256));
        ecc::mtk_ecc8_v2(d + 3, e);
        ASSERT_EQ(Bytes(e, e + 2), Ref8(d + 3));
    }
}

}  // namespace
}  // namespace mtktest
