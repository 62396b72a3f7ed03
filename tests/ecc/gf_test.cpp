// The GF(2^m) unit and the binary polynomial tools.
#include <gtest/gtest.h>

#include <random>

#include "ecc/BitPoly.h"
#include "ecc/Gf2m.h"
#include "ecc_test_util.h"

using namespace ecctest;

// The runtime field, the compile-time tables and the bitwise gmul must give the same product. The
// masks keep the operands below 2^13 and 2^10, so they are valid field elements.
TEST(ecc_Gf2m, MultiplyAgreesWithTablesAndReference) {
    static constexpr ecc::GfTables<13, 0x201B> t13{};
    static constexpr ecc::GfTables<10, 0x409> t10{};
    const ecc::Gf2m f13(13, 0x201B), f10(10, 0x409);
    std::mt19937 rng(13);
    for (int i = 0; i < 5000; ++i) {
        const std::uint32_t a = rng() & 0x1FFF, b = rng() & 0x1FFF;
        EXPECT_EQ(f13.mul(a, b), t13.mul(a, b));
        EXPECT_EQ(f13.mul(a, b), gmul(a, b, 13, 0x201B));
        const std::uint32_t c = a & 0x3FF, d = b & 0x3FF;
        EXPECT_EQ(f10.mul(c, d), t10.mul(c, d));
        // Zero has no inverse, so it is left out here.
        if (a) {
            EXPECT_EQ(f13.mul(a, f13.inv(a)), 1u);
        }
    }
    EXPECT_EQ(f13.order(), 8191u);
    EXPECT_EQ(f13.alpha_pow(8191), 1u);
    EXPECT_EQ(f13.alpha_pow(-1), f13.inv(2));
    EXPECT_EQ(f13.alpha_pow(13), 0x1Bu);  // x^13 = x^4 + x^3 + x + 1
    // 0x409 is x^10 + x^3 + 1, so x^10 reduces to x^3 + 1 = 0x009.
    EXPECT_EQ(t10.alpha_pow(10), 0x009u);
    // alpha is primitive: the exponent table runs through every nonzero element.
    std::vector<int> seen(8192, 0);
    for (std::uint32_t i = 0; i < 8191; ++i) seen[t13.exp[i]]++;
    for (int v = 1; v < 8192; ++v) EXPECT_EQ(seen[v], 1);
}

TEST(ecc_Gf2m, LargeFieldTables) {
    static constexpr ecc::GfTables<15, 0x8003> t15{};
    EXPECT_EQ(t15.exp[15], 3u);
    EXPECT_EQ(t15.log[3], 15u);
    // The powers repeat after 32767 steps and the table runs on past that point: index 32768 is
    // alpha^1 = 2 again.
    EXPECT_EQ(t15.exp[32767 + 1], 2u);
    const ecc::Gf2m f15(15, 0x8003);
    std::mt19937 rng(15);
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t a = rng() & 0x7FFF, b = rng() & 0x7FFF;
        EXPECT_EQ(f15.mul(a, b), t15.mul(a, b));
    }
}

TEST(ecc_BitPoly, MinimalPolynomialsAndCosets) {
    const ecc::Gf2m f(13, 0x201B);
    EXPECT_EQ(ecc::minimal_polynomial(f, 1).low_u64(), 0x201Bu);  // alpha's own
    EXPECT_EQ(ecc::minimal_polynomial(f, 2).low_u64(), 0x201Bu);  // same coset
    // Doubling modulo 8191 links 3, 6, 12 and so on; 3 is the smallest member.
    EXPECT_EQ(ecc::coset_leader(6, 13), 3u);
    EXPECT_EQ(ecc::coset_leader(1, 13), 1u);
    // Each minimal polynomial vanishes at its root.
    for (std::uint32_t i = 1; i < 40; i += 2) {
        const auto mp = ecc::minimal_polynomial(f, i);
        Poly2 p;
        for (int k = 0; k <= mp.degree(); ++k) p.push_back(mp.coef(k) ? 1 : 0);
        EXPECT_EQ(eval_binary(p, gpow(2, i, 13, 0x201B), 13, 0x201B), 0u) << i;
        // The degree is the size of the coset. 13 is prime, so a coset modulo 8191 has 13 members
        // unless it is that of 0.
        EXPECT_EQ(mp.degree(), 13);
    }
    // In GF(2^4) the coset of 5 has 2 elements: x^2 + x + 1.
    const ecc::Gf2m f4(4, 0x13);
    // Modulo 15 the doublings go 5, 10, 20 = 5, so only alpha^5 and alpha^10 are roots.
    EXPECT_EQ(ecc::minimal_polynomial(f4, 5).low_u64(), 0x7u);
    // BCH(15, 7) t = 2: (x^4+x+1)(x^4+x^3+x^2+x+1) = 0x1D1; t = 3 adds x^2+x+1: 0x537.
    EXPECT_EQ(ecc::bch_generator<64>(4, 0x13, 2).low_u64(), 0x1D1u);
    EXPECT_EQ(ecc::bch_generator<64>(4, 0x13, 3).low_u64(), 0x537u);
    // t = 4: cosets of 1, 3, 5, 7 (4 + 4 + 2 + 4), all of x^15 - 1 but x + 1.
    EXPECT_EQ(ecc::bch_generator<64>(4, 0x13, 4).degree(), 14);
}

TEST(ecc_BitPoly, MulModAndReverse) {
    constexpr auto a = ecc::BitPoly<64>::from_u64(0x13);
    constexpr auto b = ecc::BitPoly<64>::from_u64(0x1F);
    // As static_assert these are evaluated at compile time, which also requires the functions to
    // be usable in constant expressions.
    static_assert(ecc::poly_mul<64>(a, b).low_u64() == 0x1D1u, "carry-less product");
    static_assert(ecc::poly_mod(ecc::BitPoly<64>::from_u64(0x1D1), a).low_u64() == 0, "divisible");
    static_assert(ecc::reverse8(0x01) == 0x80, "reverse8");
    static_assert(ecc::reflect(0x1, 16) == 0x8000, "reflect");
    // Bits 0 and 63 trade places, so this value is its own reverse.
    static_assert(ecc::reverse64(0x8000000000000001ull) == 0x8000000000000001ull, "reverse64");
    EXPECT_EQ(ecc::reverse64(0x0123456789ABCDEFull), 0xF7B3D591E6A2C480ull);
}
