// Binary BCH codes: Bch8Ecc, Bch4Ecc, the t = 16
// boot-ROM code, and the generic engine with the parameters of
// later schemes (GF(2^13) with 0x2E91 and 0x25AF, the 53-bit remainder of
// the PocketMory code, the i.MX51 layout).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "ecc/Bch16Ecc.h"
#include "ecc/Bch4Ecc.h"
#include "ecc/Bch8Ecc.h"
#include "ecc/BchEncoder.h"
#include "ecc/MonahansBch.h"
#include "ecc/PolyRemainder.h"
#include "ecc_test_util.h"

using namespace ecctest;

namespace {

// Coefficients are stored lowest power first, so r[i] belongs to x^i and the vector ends at the
// leading term. x^2 + 1 becomes {1, 0, 1}, of size degree + 1. Comparisons with the reference
// polynomials rely on there being no zero padding at the top.
template <unsigned B>
Poly2 to_poly2(const ecc::BitPoly<B>& p) {
    Poly2 r;
    for (int i = 0; i <= p.degree(); ++i) r.push_back(p.coef(static_cast<unsigned>(i)) ? 1 : 0);
    return r;
}

// Codeword m(x) x^N + r(x) from the message bits (stream order) and r.
Poly2 codeword(const std::vector<int>& msg, const Poly2& r) {
    const std::size_t n = r.size(), l = msg.size();
    // The parity takes the powers below N and the first stream bit gets the highest power. With
    // 104 parity bits and 4096 message bits, msg[0] lands in c[4199] and the last message bit in
    // c[104].
    Poly2 c(n + l, 0);
    for (std::size_t i = 0; i < n; ++i) c[i] = r[i];
    for (std::size_t s = 0; s < l; ++s) c[n + l - 1 - s] = msg[s];
    return c;
}

// Parity bits r(N-1) .. r(0) packed most significant bit first into nbytes.
Bytes pack_msb_first(const Poly2& r, std::size_t nbytes) {
    // The size is made signed because idx below runs past the last coefficient into negative
    // values; as an unsigned value it would wrap and pass the idx >= 0 test.
    const int n = static_cast<int>(r.size());
    Bytes out(nbytes, 0);
    // Output bits beyond the remainder stay zero. A 52-bit remainder in 7 bytes puts r51 into bit
    // 7 of byte 0 and r0 into bit 4 of byte 6, which leaves the low four bits of byte 6 clear.
    for (int s = 0; s < 8 * static_cast<int>(nbytes); ++s) {
        const int idx = n - 1 - s;
        if (idx >= 0 && r[idx]) out[s / 8] |= static_cast<std::uint8_t>(0x80u >> (s % 8));
    }
    return out;
}
// The same bit string packed least significant bit first.
Bytes pack_lsb_first(const Poly2& r, std::size_t nbytes) {
    const int n = static_cast<int>(r.size());
    Bytes out(nbytes, 0);
    // The highest power still comes first and just the bit position within the byte is mirrored.
    // For 52 bits in 7 bytes, r51 is bit 0 of byte 0, r0 is bit 3 of byte 6, and the high four
    // bits of byte 6 are the zero padding.
    for (int s = 0; s < 8 * static_cast<int>(nbytes); ++s) {
        const int idx = n - 1 - s;
        if (idx >= 0 && r[idx]) out[s / 8] |= static_cast<std::uint8_t>(1u << (s % 8));
    }
    return out;
}

// Bch8 reflected packing: Q[i] bit b = r(8i + b).
Bytes pack_bch8_reflected(const Poly2& r) {
    Bytes q(13, 0);
    // Here the lowest power comes first, unlike in the two packers above: r0 is bit 0 of q[0] and
    // r103 is bit 7 of q[12]. The remainder must have at least 104 entries, since the loop doesn't
    // look at its size.
    for (int i = 0; i < 104; ++i)
        if (r[i]) q[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    return q;
}

// A codeword is a multiple of the generator, and the generator has alpha^1 to alpha^2t among its
// roots, so the codeword must evaluate to zero at each of them. Alpha is the field element 2, that
// is, the polynomial x. This checks message order, parity order and field together without using a
// second encoder. EXPECT lets the loop go on, so a failure lists every syndrome that is off.
void expect_all_syndromes_zero(const Poly2& c, unsigned t, int m, std::uint32_t poly) {
    for (unsigned i = 1; i <= 2 * t; ++i) {
        const std::uint32_t x = gpow(2, i, m, poly);
        EXPECT_EQ(eval_binary(c, x, m, poly), 0u) << "syndrome S" << i;
    }
}

const Poly2& g8_ref() {
    // The 14 bytes are read from the highest power down. The leading 01 is the coefficient of
    // x^104, followed by 13 bytes for x^103 to x^0. The static local is built on first use and
    // then shared by reference.
    static const Poly2 g = poly_from_hex("01 15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23");
    return g;
}
const Poly2& g4_ref() {
    // The top set bit is bit 52, which gives the degree 13 * 4 of a t = 4 code over GF(2^13).
    static const Poly2 g = poly_from_u64(0x14523043AB86ABull);
    return g;
}

}  // namespace

// ---------------------------------------------------------------- Bch8Ecc

TEST(ecc_Bch8Ecc, GeneratorIsThePrintedOne) {
    const Poly2 g = to_poly2(ecc::bch8_generator());
    EXPECT_EQ(g, g8_ref());
    // Degree 104 = 13 * 8 means 105 coefficients. Together with the count of ones this also guards
    // the hex literal itself against a typing slip.
    EXPECT_EQ(g.size(), 105u);
    EXPECT_EQ(std::count(g.begin(), g.end(), 1), 49);
}

// 8191 = 2^13 - 1 is the order of the multiplicative group of GF(2^13). Each nonzero field element
// is a root of x^8191 - 1, so a product of distinct minimal polynomials has to divide it. A wrong
// bit in the generator would almost surely break this.
TEST(ecc_Bch8Ecc, GeneratorDividesXnMinus1) { EXPECT_TRUE(divides_xn_minus_1(g8_ref(), 8191)); }

// The parity is a bare remainder with no preset and no final inversion, so a zero message must
// give zero parity in both bit orders and through the 515-byte entry point.
TEST(ecc_Bch8Ecc, AllZeroMessageGivesZeroParity) {
    const Bytes z(512, 0);
    std::uint8_t p[13];
    ecc::bch8_parity_normal(z.data(), z.size(), p);
    EXPECT_EQ(to_hex(p, 13), to_hex(Bytes(13, 0)));
    ecc::bch8_parity_reflected(z.data(), z.size(), p);
    EXPECT_EQ(to_hex(p, 13), to_hex(Bytes(13, 0)));
    const Bytes z515(515, 0);
    ecc::Ecc_13B_BCH(z515.data(), p, 515);
    EXPECT_EQ(to_hex(p, 13), to_hex(Bytes(13, 0)));
}

TEST(ecc_Bch8Ecc, KnownAnswerVectors) {
    std::uint8_t p[13];
    const Bytes ff515(515, 0xFF);
    ecc::Ecc_13B_BCH(ff515.data(), p, 515);
    EXPECT_EQ(to_hex(p, 13), "C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43");

    const Bytes ff(512, 0xFF);
    ecc::bch8_parity_normal(ff.data(), ff.size(), p);
    EXPECT_EQ(to_hex(p, 13), "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A");

    Bytes one(512, 0);
    // In the normal form bit 7 of byte 0 is the first stream bit, so this message is the single
    // term x^4095 and the parity is x^(4095 + 104) = x^4199 mod g. One set bit pins down the bit
    // order, which an all-ones message can't do.
    one[0] = 0x80;
    ecc::bch8_parity_normal(one.data(), one.size(), p);
    EXPECT_EQ(to_hex(p, 13), "98 F9 B9 0D 1B 5A 57 A3 DC C5 17 B6 EF");
}

TEST(ecc_Bch8Ecc, Ecc13BReorderings) {
    std::mt19937 rng(13);
    Bytes in = random_bytes(rng, 515);
    // The bytes that change places get fixed, distinct values, so that the swaps below can't go
    // unnoticed through two equal random bytes.
    in[0] = 0x12;
    in[1] = 0x34;
    in[512] = 0xA1;
    in[513] = 0xB2;
    in[514] = 0xC3;
    // The message the routine must encode.
    Bytes msg(in);
    // The 512 data bytes are exchanged within each pair, 0 with 1 up to 510 with 511. Of the three
    // bytes that follow, 512 and 514 trade places and 513 stays.
    for (int k = 0; k < 256; ++k) std::swap(msg[2 * k], msg[2 * k + 1]);
    std::swap(msg[512], msg[514]);
    EXPECT_EQ(msg[0], 0x34);
    EXPECT_EQ(msg[1], 0x12);
    EXPECT_EQ(msg[512], 0xC3);
    EXPECT_EQ(msg[514], 0xA1);
    std::uint8_t a[13], b[13];
    // The copy shows that the caller's buffer holds the same bytes after the call, however the
    // routine does its reordering.
    const Bytes keep(in);
    ecc::Ecc_13B_BCH(in.data(), a, 515);
    EXPECT_EQ(in, keep) << "data must not change";
    ecc::bch8_parity_reflected(msg.data(), msg.size(), b);
    EXPECT_EQ(to_hex(a, 13), to_hex(b, 13));
    // Longer messages: bytes from 515 on in their order.
    Bytes in2 = random_bytes(rng, 1024);
    // The reordering is fixed to the first 515 bytes and doesn't grow with the length: at 1024
    // bytes the same 256 pairs and the same outer two of three are swapped, and bytes 515 to 1023
    // are encoded as they stand.
    Bytes msg2(in2);
    for (int k = 0; k < 256; ++k) std::swap(msg2[2 * k], msg2[2 * k + 1]);
    std::swap(msg2[512], msg2[514]);
    ecc::Ecc_13B_BCH(in2.data(), a, 1024);
    ecc::bch8_parity_reflected(msg2.data(), msg2.size(), b);
    EXPECT_EQ(to_hex(a, 13), to_hex(b, 13));
}

TEST(ecc_Bch8Ecc, FastEqualsBitSerialReference) {
    std::mt19937 rng(8);
    for (int iter = 0; iter < 60; ++iter) {
        // The first four rounds use lengths 0, 1, 2 and 3, which covers the empty message and
        // messages shorter than one wide step. Later rounds draw 1 to 1100 bytes, so tails of many
        // sizes occur.
        const std::size_t len = iter < 4 ? static_cast<std::size_t>(iter) : 1 + rng() % 1100;
        const Bytes msg = random_bytes(rng, len);
        std::uint8_t p[13];
        ecc::bch8_parity_normal(msg.data(), len, p);
        const Poly2 rn = ref_parity(stream_bits(msg.data(), len, false), g8_ref());
        EXPECT_EQ(to_hex(p, 13), to_hex(pack_msb_first(rn, 13))) << "normal, len " << len;
        ecc::bch8_parity_reflected(msg.data(), len, p);
        // The last argument of stream_bits selects the bit order within a byte, true for bit 0
        // first. It has to match the routine under test, and the packing has to change with it.
        const Poly2 rr = ref_parity(stream_bits(msg.data(), len, true), g8_ref());
        EXPECT_EQ(to_hex(p, 13), to_hex(pack_bch8_reflected(rr))) << "reflected, len " << len;
    }
}

TEST(ecc_Bch8Ecc, ReflectedIsNormalOfBitReversedMessageBytesReversed) {
    std::mt19937 rng(88);
    for (int iter = 0; iter < 40; ++iter) {
        const std::size_t len = 1 + rng() % 1024;
        const Bytes msg = random_bytes(rng, len);
        Bytes rev(msg);
        // Reading a byte from bit 0 up equals reading its mirrored form from bit 7 down, so both
        // calls below divide the same bit stream and get the same remainder.
        for (auto& x : rev) x = rev8(x);
        std::uint8_t r[13], n[13];
        ecc::bch8_parity_reflected(msg.data(), len, r);
        ecc::bch8_parity_normal(rev.data(), len, n);
        // Only the packing still differs. Normal byte 12 - i and reflected byte i both hold r(8i)
        // to r(8i + 7), with r(8i) in bit 0, so reversing the byte order is enough and no bits
        // need mirroring.
        std::reverse(n, n + 13);
        EXPECT_EQ(to_hex(r, 13), to_hex(n, 13)) << "len " << len;
    }
}

TEST(ecc_Bch8Ecc, CodewordSyndromesAreZero) {
    std::mt19937 rng(81);
    for (int iter = 0; iter < 3; ++iter) {
        const Bytes msg = random_bytes(rng, 512);
        std::uint8_t p[13];
        // Normal form: unpack P[j] bit 7 - c = r(103 - 8j - c).
        ecc::bch8_parity_normal(msg.data(), 512, p);
        Poly2 r(104, 0);
        for (int j = 0; j < 13; ++j)
            for (int c = 0; c < 8; ++c) r[103 - 8 * j - c] = (p[j] >> (7 - c)) & 1;
        expect_all_syndromes_zero(codeword(stream_bits(msg.data(), 512, false), r), 8, 13, 0x201B);
        // Reflected form: Q[i] bit b = r(8i + b).
        ecc::bch8_parity_reflected(msg.data(), 512, p);
        // All 104 entries are overwritten, so nothing of the normal form's remainder carries over
        // into this check.
        for (int i = 0; i < 104; ++i) r[i] = (p[i / 8] >> (i % 8)) & 1;
        expect_all_syndromes_zero(codeword(stream_bits(msg.data(), 512, true), r), 8, 13, 0x201B);
    }
}

// ---------------------------------------------------------------- Bch4Ecc

TEST(ecc_Bch4Ecc, GeneratorIsThePrintedOne) {
    EXPECT_EQ(to_poly2(ecc::bch4_generator()), g4_ref());
    // "From the highest degree down its coefficients read ..."
    const std::string bits = "10100010100100011000001000011101010111000011010101011";
    const Poly2 g = g4_ref();
    // An ASSERT is used because the loop indexes both sequences by the same count; with unequal
    // sizes it would read past the end of g.
    ASSERT_EQ(g.size(), bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) EXPECT_EQ(g[g.size() - 1 - i], bits[i] - '0');
    EXPECT_TRUE(divides_xn_minus_1(g, 8191));
}

// Raising t by one multiplies the generator by one more minimal polynomial of degree 13 here, so
// the degree is 13t. A BitPoly<157> holds powers up to 156 = 13 * 12, which lets one type serve
// all four values of t.
TEST(ecc_Bch4Ecc, LargerTGeneratorsShareTheRegister) {
    // t = 6, 8, 10, 12 give degrees 78, 104, 130, 156.
    constexpr auto g6 = ecc::bch_generator<157>(13, 0x201B, 6);
    constexpr auto g8 = ecc::bch_generator<157>(13, 0x201B, 8);
    constexpr auto g10 = ecc::bch_generator<157>(13, 0x201B, 10);
    constexpr auto g12 = ecc::bch_generator<157>(13, 0x201B, 12);
    EXPECT_EQ(g6.degree(), 78);
    EXPECT_EQ(g8.degree(), 104);
    EXPECT_EQ(g10.degree(), 130);
    EXPECT_EQ(g12.degree(), 156);
    // The same polynomial must come out whatever the capacity of the type that holds it;
    // bch8_generator is compared with the same reference above.
    EXPECT_EQ(to_poly2(g8), g8_ref());
    EXPECT_TRUE(divides_xn_minus_1(to_poly2(g12), 8191));
}

TEST(ecc_Bch4Ecc, SectorVectors) {
    // The sector is 512 data bytes plus 16 spare bytes. The code covers the first 520 bytes and
    // the parity starts at byte 520.
    Bytes s(528, 0xFF);
    ecc::make_ecc_512_4bit_v31(s.data());
    // The 52 parity bits fill bytes 520 to 525 and the low half of byte 526. In FC the C is parity
    // and the F is left over from the fill, as is the last byte FF.
    EXPECT_EQ(to_hex(s.data() + 520, 8), "26 20 98 1B 87 6E FC FF");
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 520), Bytes(520, 0xFF));

    Bytes z(528, 0);
    ecc::make_ecc_512_4bit_v31(z.data());
    EXPECT_EQ(z, Bytes(528, 0));

    Bytes o(528, 0);
    // Bits are taken from bit 0 up here, so 0x01 in byte 0 sets the very first stream bit.
    o[0] = 0x01;
    ecc::make_ecc_512_4bit_v31(o.data());
    EXPECT_EQ(to_hex(o.data() + 520, 7), "2E E9 E9 94 B3 1F 0E");
    EXPECT_EQ(o[527], 0);
}

TEST(ecc_Bch4Ecc, SectorWritesOnlyTheParityBits) {
    std::mt19937 rng(4);
    for (int iter = 0; iter < 20; ++iter) {
        Bytes s = random_bytes(rng, 528);
        const Bytes before(s);
        ecc::make_ecc_512_4bit_v31(s.data());
        EXPECT_TRUE(std::equal(s.begin(), s.begin() + 520, before.begin()));
        // Parity ends at stream bit 4211, which is bit 3 of byte 526, since 526 * 8 = 4208. The
        // upper four bits belong to the caller and must be merged back, not cleared. Random
        // contents make an overwrite show up.
        EXPECT_EQ(s[526] & 0xF0, before[526] & 0xF0);
        EXPECT_EQ(s[527], before[527]);
        // Reference: stream bits 4160 .. 4211 are r51 .. r0.
        const Poly2 r = ref_parity(stream_bits(before.data(), 520, true), g4_ref());
        // The parity continues the data stream with its highest power first, so bit k after 4160 =
        // 520 * 8 is r(51 - k).
        for (int k = 0; k < 52; ++k) {
            const int sbit = 4160 + k;
            EXPECT_EQ((s[sbit / 8] >> (sbit % 8)) & 1, r[51 - k]);
        }
    }
}

TEST(ecc_Bch4Ecc, FastEqualsBitSerialReference) {
    std::mt19937 rng(44);
    for (int iter = 0; iter < 60; ++iter) {
        const std::size_t len = iter < 4 ? static_cast<std::size_t>(iter) : 1 + rng() % 1100;
        const Bytes msg = random_bytes(rng, len);
        std::uint8_t p[7];
        ecc::bch4_parity_reflected(msg.data(), len, p);
        // Unlike the sector routine, which keeps the neighbouring bits, the plain parity functions
        // must deliver the four unused bits of the seventh byte as zero; the comparison covers all
        // 7 bytes.
        EXPECT_EQ(to_hex(p, 7), to_hex(pack_lsb_first(ref_parity(stream_bits(msg.data(), len, true), g4_ref()), 7)));
        ecc::bch4_parity_normal(msg.data(), len, p);
        EXPECT_EQ(to_hex(p, 7), to_hex(pack_msb_first(ref_parity(stream_bits(msg.data(), len, false), g4_ref()), 7)));
    }
}

TEST(ecc_Bch4Ecc, CodewordSyndromesAreZero) {
    std::mt19937 rng(41);
    Bytes s = random_bytes(rng, 528);
    ecc::make_ecc_512_4bit_v31(s.data());
    // The codeword is the stream bits 0 .. 4211, first the highest power.
    std::vector<int> bits = stream_bits(s.data(), 527, true);
    // 527 bytes give 4216 bits. The last four are the upper half of byte 526, which is not part of
    // the codeword, and leaving them in would shift every power by four.
    bits.resize(4212);
    Poly2 c(bits.rbegin(), bits.rend());
    expect_all_syndromes_zero(c, 4, 13, 0x201B);
}

// ------------------------------------------------- t = 16 over GF(2^15)

namespace {

// The generator as the product of (x + alpha^r) over the 240
// roots of the union of the cosets of 1, 3, .., 31, computed here with
// field arithmetic of its own.
const Poly2& g16_ref() {
    // The lambda runs once, on first use, so the EXPECT calls inside it report in whichever test
    // asks for the polynomial first.
    static const Poly2 g = [] {
        std::vector<std::uint32_t> roots;
        for (std::uint32_t i = 1; i < 32; i += 2) {
            std::uint32_t e = i;
            // Fifteen doublings go once round a coset, because 2^15 = 1 mod 32767. Doubling an
            // exponent squares the element, and a polynomial with 0/1 coefficients has the square
            // of each of its roots as a root too.
            for (int j = 0; j < 15; ++j) {
                // Each root may enter the product once. A repeated exponent would add a second
                // factor and raise the degree above 240.
                if (std::find(roots.begin(), roots.end(), e) == roots.end()) roots.push_back(e);
                // The reduction closes the cycle: in the coset of 1, 16384 * 2 = 32768 becomes 1
                // again.
                e = (e * 2) % 32767;
            }
        }
        // Sixteen odd starting values with 15 distinct members each give 240 roots, which is the
        // degree of the generator and the number of parity bits.
        EXPECT_EQ(roots.size(), 240u);
        std::vector<std::uint32_t> c{1};
        for (std::uint32_t r : roots) {
            const std::uint32_t a = gpow(2, r, 15, 0x8003);
            // One round multiplies the product so far by (x + a). The x part moves c[k] up to n[k
            // + 1] and the constant part adds c[k] * a to n[k]. Addition is XOR, so x - a and x +
            // a are the same factor.
            std::vector<std::uint32_t> n(c.size() + 1, 0);
            for (std::size_t k = 0; k < c.size(); ++k) {
                n[k + 1] ^= c[k];
                n[k] ^= gmul(c[k], a, 15, 0x8003);
            }
            c = n;
        }
        Poly2 p;
        for (std::uint32_t v : c) {
            // While the product is being built its coefficients are general elements of GF(2^15).
            // They collapse to 0 or 1 once the cosets are complete, so a larger value here would
            // mean that a conjugate root is absent.
            EXPECT_LE(v, 1u);
            p.push_back(static_cast<int>(v));
        }
        return p;
    }();
    return g;
}

// Check bytes from the remainder: check[i] bit 7 - m = r(8i + m).
Bytes pack_bootrom(const Poly2& r) {
    Bytes out(30, 0);
    // The lowest power comes first and goes to the top bit: r0 is bit 7 of out[0] and r239 is bit
    // 0 of out[29]. This differs from both the 13-byte and the 7-byte layouts, so the packers
    // can't be exchanged.
    for (int i = 0; i < 30; ++i)
        for (int m = 0; m < 8; ++m)
            if (r[8 * i + m]) out[i] |= static_cast<std::uint8_t>(0x80u >> m);
    return out;
}

}  // namespace

TEST(ecc_Bch16Ecc, GeneratorFacts) {
    const Poly2 g = to_poly2(ecc::bch16_generator());
    EXPECT_EQ(g, g16_ref());
    // This must hold before the tail check reads g[236] to g[240].
    ASSERT_EQ(g.size(), 241u);
    EXPECT_EQ(std::count(g.begin(), g.end(), 1), 139);
    const int head[20] = {1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(g[i], head[i]) << "g" << i;
    // The tail runs upward in power like the head, so its final 1 is the leading coefficient g240.
    const int tail[5] = {0, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g[236 + i], tail[i]) << "g" << 236 + i;
    // 32767 = 2^15 - 1, the order of the multiplicative group of the larger field.
    EXPECT_TRUE(divides_xn_minus_1(g, 32767));
}

TEST(ecc_Bch16Ecc, KnownAnswerVectors) {
    std::uint8_t c[30];
    const Bytes z(2080, 0);
    ecc::CalBootRomEcc(z.data(), c);
    EXPECT_EQ(to_hex(c, 30), to_hex(Bytes(30, 0)));
    Bytes one(2080, 0);
    // This is the first of 16640 message bits, so the check bytes are x^(16639 + 240) = x^16879
    // mod g.
    one[0] = 0x01;
    ecc::CalBootRomEcc(one.data(), c);
    EXPECT_EQ(to_hex(c, 30),
              "00 55 0B AE 78 36 A7 5C 39 F8 C5 A7 94 29 B7 FD 80 E0 1D 57 27 ED D6 AE 04 31 E1 ED E9 F3");
    const Bytes ff(2080, 0xFF);
    ecc::CalBootRomEcc(ff.data(), c);
    EXPECT_EQ(to_hex(c, 30),
              "FC 87 5C 7F 5D A4 ED 53 9F 01 99 E8 14 12 E8 CF D7 1B 5D 58 12 3E F8 C1 6F 6C BE 08 C4 ED");
}

TEST(ecc_Bch16Ecc, LinearAndReadsOnly2080Bytes) {
    std::mt19937 rng(16);
    const Bytes a = random_bytes(rng, 2080), b = random_bytes(rng, 2080);
    Bytes x(2080);
    for (int i = 0; i < 2080; ++i) x[i] = a[i] ^ b[i];
    std::uint8_t ca[30], cb[30], cx[30];
    ecc::CalBootRomEcc(a.data(), ca);
    ecc::CalBootRomEcc(b.data(), cb);
    ecc::CalBootRomEcc(x.data(), cx);
    // Division by a fixed polynomial is linear over XOR, so the parity of a ^ b is the XOR of the
    // two parities. A preset or a final inversion would break this.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(cx[i], ca[i] ^ cb[i]);
    Bytes big(a);
    // CalBootRomEcc takes no length. The bytes added after 2080 are nonzero, so that including
    // them in the division would disturb the result.
    big.resize(4096, 0x5A);
    ecc::CalBootRomEcc(big.data(), cx);
    EXPECT_EQ(to_hex(cx, 30), to_hex(ca, 30));
}

TEST(ecc_Bch16Ecc, FastEqualsBitSerialReference) {
    std::mt19937 rng(160);
    for (int iter = 0; iter < 12; ++iter) {
        // The general function is tried at the boot block's own size first, then at random lengths
        // on both sides of 2080.
        const std::size_t len = iter == 0 ? 2080 : 1 + rng() % 2200;
        const Bytes msg = random_bytes(rng, len);
        std::uint8_t c[30];
        ecc::bch16_parity_reflected(msg.data(), len, c);
        const Poly2 r = ref_parity(stream_bits(msg.data(), len, true), g16_ref());
        EXPECT_EQ(to_hex(c, 30), to_hex(pack_bootrom(r))) << "len " << len;
    }
}

TEST(ecc_Bch16Ecc, CodewordSyndromesAreZero) {
    std::mt19937 rng(161);
    const Bytes msg = random_bytes(rng, 2080);
    std::uint8_t c[30];
    ecc::CalBootRomEcc(msg.data(), c);
    Poly2 r(240, 0);
    for (int i = 0; i < 30; ++i)
        for (int m = 0; m < 8; ++m) r[8 * i + m] = (c[i] >> (7 - m)) & 1;
    expect_all_syndromes_zero(codeword(stream_bits(msg.data(), 2080, true), r), 16, 15, 0x8003);
}

TEST(ecc_MonahansBch, ClassAgreesWithTheFastEncoder) {
    static ecc::BCH bch;  // large: static storage
    ASSERT_TRUE(bch.ok());
    // The table turns an exponent into the field element. The field polynomial is x^15 + x + 1, so
    // alpha^15 = alpha + 1 = 3.
    EXPECT_EQ(ecc::BCH::exp2IntConversionTable[15], 3u);
    // Exponents of nonzero elements run from 0 to 32766. The slot after them stands for zero,
    // which is no power of alpha.
    EXPECT_EQ(ecc::BCH::exp2IntConversionTable[32767], 0u);
    EXPECT_EQ(bch.int2exp(0), ecc::BCH::kZero);
    EXPECT_EQ(bch.int2exp(1), 0);
    EXPECT_EQ(bch.int2exp(3), 15);
    // Root list.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(ecc::BCH::root[i], static_cast<std::uint32_t>(i + 1));
    // The roots are in ascending order and 1 to 32 are all present. 33 and 35 are missing because
    // neither is in the coset of an odd number up to 31, while 34 = 2 * 17 and 36 = 4 * 9 are.
    EXPECT_EQ(ecc::BCH::root[32], 34u);
    EXPECT_EQ(ecc::BCH::root[33], 36u);
    const std::uint32_t last[8] = {28672, 28673, 28674, 28675, 29696, 30720, 30721, 31744};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ecc::BCH::root[232 + i], last[i]);
    // Field operations in exponent form.
    EXPECT_EQ(ecc::BCH::multiply(ecc::BCH::kZero, 5), ecc::BCH::kZero);
    // Multiplying adds exponents modulo 32767: 32766 + 2 = 32768 gives 1. Zero has no exponent and
    // has to be handled apart, as the line above checks.
    EXPECT_EQ(ecc::BCH::multiply(32766, 2), 1);
    // 1 + alpha is 3 as an integer, whose exponent is 15. Adding equal elements cancels to zero,
    // hence the special result on the next line.
    EXPECT_EQ(bch.add(0, 1), bch.int2exp(3));
    EXPECT_EQ(bch.add(7, 7), ecc::BCH::kZero);
    // Generator.
    const Poly2 g(bch.generator(), bch.generator() + 241);
    EXPECT_EQ(g, g16_ref());
    // encode = CalBootRomEcc on random blocks.
    std::mt19937 rng(10122);
    std::vector<int> cw(ecc::BCH::kCodeBits), rem(240);
    for (int iter = 0; iter < 3; ++iter) {
        const Bytes msg = random_bytes(rng, 2080);
        // The index into cw is the power of x. Bit 0 of byte 0 goes to 16879 and bit 7 of byte
        // 2079 to 240, so entries 0 to 239 stay free for the parity.
        for (int j = 0; j < 2080; ++j)
            for (int k = 0; k < 8; ++k) cw[16879 - 8 * j - k] = (msg[j] >> k) & 1;
        for (int i = 0; i < 240; ++i) cw[i] = 1;  // encode clears them
        bch.encode(cw.data(), rem.data());
        std::uint8_t c[30];
        ecc::CalBootRomEcc(msg.data(), c);
        EXPECT_EQ(to_hex(c, 30), to_hex(pack_bootrom(Poly2(rem.begin(), rem.end()))));
    }
    // findRemainderGF2 with a short source copies it.
    const int src[3] = {1, 0, 1};
    int out[240];
    // The source has degree 2, far below the divisor's 240, so it is already its own remainder.
    // The output array starts uninitialised, and the check of out[3] shows that entries above the
    // source are filled with zero.
    ecc::BCH::findRemainderGF2(src, 2, bch.generator(), 240, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], 0);
}

// ------------------------- the engine with the parameters of later schemes

TEST(ecc_BchEngine, Gf2e13Poly2E91Normal) {
    // BCH_4bits_m13: field polynomial 0x2E91, t = 4, normal.
    const ecc::Gf2m f(13, 0x2E91);
    // The minimal polynomial of alpha is the field polynomial itself. Squares share a minimal
    // polynomial, so the exponents 1, 3, 5 and 7 cover all of 1 to 8, and four factors of degree
    // 13 give the 52-bit generator.
    EXPECT_EQ(ecc::minimal_polynomial(f, 1).low_u64(), 0x2E91u);
    EXPECT_EQ(ecc::minimal_polynomial(f, 3).low_u64(), 0x3499u);
    EXPECT_EQ(ecc::minimal_polynomial(f, 5).low_u64(), 0x3AD5u);
    EXPECT_EQ(ecc::minimal_polynomial(f, 7).low_u64(), 0x2AEBu);
    static constexpr ecc::BchEncoder<13, 4, 8> enc(0x2E91, false);
    EXPECT_EQ(enc.generator().low_u64(), 0x1381A10BDA2D8Full);
    EXPECT_TRUE(divides_xn_minus_1(to_poly2(enc.generator()), 8191));
    auto code = [&](const Bytes& d) {
        std::uint8_t out[8];
        // 52 parity bits in 8 bytes leave 12 zero bits at the end, which is why the expected
        // strings end in a zero digit and 00.
        enc.engine().msb_first(enc.remainder(d.data(), d.size()), out, 8);
        return to_hex(out, 8);
    };
    EXPECT_EQ(code(Bytes(512, 0)), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(code(Bytes(512, 0xFF)), "E6 AB A8 AE 6F 98 90 00");
    Bytes last(512, 0);
    last[511] = 0x01;
    // Only the last stream bit is set, so the result is x^52 mod g, that is, g without its leading
    // term. 0x1381A10BDA2D8F loses the top 1 and, left-aligned, reads 38 1A 10 BD A2 D8 F0.
    EXPECT_EQ(code(last), "38 1A 10 BD A2 D8 F0 00");
    Bytes first(512, 0);
    first[0] = 0x80;
    EXPECT_EQ(code(first), "89 F3 74 A7 89 38 A0 00");
    std::mt19937 rng(2891);
    const Poly2 g = to_poly2(enc.generator());
    for (int iter = 0; iter < 20; ++iter) {
        const Bytes d = random_bytes(rng, 1 + rng() % 600);
        const Poly2 r = ref_parity(stream_bits(d.data(), d.size(), false), g);
        EXPECT_EQ(code(d), to_hex(pack_msb_first(r, 8)));
        if (iter < 2) expect_all_syndromes_zero(codeword(stream_bits(d.data(), d.size(), false), r), 4, 13, 0x2E91);
    }
}

TEST(ecc_BchEngine, Gf2e13Poly25AFReflected) {
    // CalculateParity: field polynomial 0x25AF, t = 4, bytes
    // least significant bit first; stored as the 52-bit value whose bit i is
    // the coefficient of x^(51-i), least significant byte first.
    static constexpr ecc::BchEncoder<13, 4, 8> enc(0x25AF, true);
    // These are the powers whose coefficient is 1. The generator is written out this way so that
    // the expected value doesn't come from the code under test.
    const int terms[] = {52, 34, 33, 28, 27, 25, 24, 20, 19, 16, 15, 14, 13, 9, 7, 6, 5, 3, 0};
    Poly2 g(53, 0);
    for (int t : terms) g[t] = 1;
    EXPECT_EQ(to_poly2(enc.generator()), g);
    EXPECT_TRUE(divides_xn_minus_1(g, 8191));
    std::uint8_t out[8] = {};
    // The temporary buffer lives until the end of the full expression, so the pointer stays valid
    // during the call.
    enc.engine().lsb_first(enc.remainder(Bytes(520, 0xFF).data(), 520), out, 8);
    EXPECT_EQ(to_hex(out, 8), "B5 1F 3D 12 0A 4C 05 00");
    // A codeword of this code: all 8 syndromes in its own field are zero.
    {
        std::mt19937 r(25);
        const Bytes d = random_bytes(r, 520);
        const std::vector<int> bits = stream_bits(d.data(), d.size(), true);
        auto st = enc.remainder(d.data(), d.size());
        Poly2 rem(52, 0);
        // The state is read through coef(), which addresses it by power of x, so the test doesn't
        // depend on how the engine arranges its register.
        for (unsigned i = 0; i < 52; ++i) rem[i] = enc.engine().coef(st, i) ? 1 : 0;
        EXPECT_EQ(rem, ref_parity(bits, g));
        expect_all_syndromes_zero(codeword(bits, rem), 4, 13, 0x25AF);
    }
    // The register form of the boot ROM: R = R >> 1, XOR 0x00097479:8D860000.
    std::mt19937 rng(2511);
    for (int iter = 0; iter < 10; ++iter) {
        const Bytes d = random_bytes(rng, 1 + rng() % 528);
        std::uint64_t r = 0;
        for (std::uint8_t byte : d)
            for (int k = 0; k < 8; ++k) {
                // Bit 0 of r holds the coefficient of x^51, the one about to leave the register,
                // so the feedback is that bit XOR the next message bit. It must be taken before
                // the shift drops it.
                const unsigned f = ((byte >> k) & 1u) ^ static_cast<unsigned>(r & 1u);
                r >>= 1;
                // The constant is the generator without x^52, mirrored so that bit i stands for
                // x^(51 - i). Its top digit 9 sets bits 51 and 48, the terms x^0 and x^3.
                if (f) r ^= 0x000974798D860000ull;
            }
        std::uint8_t ref[8];
        for (int i = 0; i < 8; ++i) ref[i] = static_cast<std::uint8_t>(r >> (8 * i));
        enc.engine().lsb_first(enc.remainder(d.data(), d.size()), out, 8);
        EXPECT_EQ(to_hex(out, 8), to_hex(ref, 8));
    }
}

TEST(ecc_BchEngine, PlainRemainderOf53Bits) {
    // G(x) = (x + 1) g(x), degree 53, bytes most significant bit
    // first, r52 .. r0 left-aligned in 7 bytes.
    const Poly2 x1{1, 1};
    Poly2 prod(54, 0);
    const Poly2& g = g4_ref();
    // This is a product over GF(2), where AND multiplies and XOR adds, so equal powers cancel. The
    // result has degree 53 and needs 54 entries.
    for (std::size_t i = 0; i < g.size(); ++i)
        for (std::size_t j = 0; j < 2; ++j) prod[i + j] ^= g[i] & x1[j];
    EXPECT_EQ(prod, poly_from_u64(0x3CF650C4FC8BFDull));
    static constexpr ecc::PolyRemainder<1, 8> eng(ecc::BitPoly<54>::from_u64(0x3CF650C4FC8BFDull), false);
    auto code = [&](const Bytes& d) {
        auto s = eng.start();
        eng.update(s, d.data(), d.size());
        std::uint8_t out[7];
        // 53 bits in 7 bytes leave the low three bits of the last byte zero, as in 80, 40 and E8
        // below.
        eng.msb_first(s, out, 7);
        return to_hex(out, 7);
    };
    EXPECT_EQ(code(Bytes(512, 0xFF)), "D7 EC 33 C6 69 53 80");
    EXPECT_EQ(code(Bytes(512, 0)), "00 00 00 00 00 00 00");
    Bytes a(512, 0);
    a[0] = 0x80;
    EXPECT_EQ(code(a), "3C 1A 2A 25 5D FA 40");
    Bytes b(512, 0);
    b[511] = 0x01;
    // As a single final bit this gives x^53 mod G, which is G without its top term:
    // 0x1CF650C4FC8BFD shifted left by 3 to fill the 7 bytes.
    EXPECT_EQ(code(b), "E7 B2 86 27 E4 5F E8");
    // The spare of a 2048-byte page of 0xFF with tag 1 ends in the parity of
    // spare bytes 4..47 followed by 468 bytes 0xFF: 86 61 21 33 EA E8 70.
    Bytes w(512, 0xFF);
    const Bytes p = hex("D7 EC 33 C6 69 53 80");
    // w[k] is spare byte k + 4, so this is spare byte 8. The loop then places four groups of 7
    // parity bytes and a zero at w[12] to w[43], which are spare bytes 16 to 47. The parity copied
    // in is that of 512 bytes 0xFF, checked above.
    w[4] = 0x00;
    for (int j = 0; j < 4; ++j) {
        std::copy(p.begin(), p.end(), w.begin() + 12 + 8 * j);
        w[19 + 8 * j] = 0;
    }
    EXPECT_EQ(code(w), "86 61 21 33 EA E8 70");
    std::mt19937 rng(53);
    const Poly2 G = poly_from_u64(0x3CF650C4FC8BFDull);
    for (int iter = 0; iter < 20; ++iter) {
        const Bytes d = random_bytes(rng, rng() % 700);
        EXPECT_EQ(code(d), to_hex(pack_msb_first(ref_parity(stream_bits(d.data(), d.size(), false), G), 7)));
    }
}

TEST(ecc_BchEngine, Imx51Layout) {
    // the bytes as little-endian 16-bit words taken from bit 15
    // down, complemented; the complemented parity followed by one bits, cut
    // into 16-bit words stored little-endian.
    static constexpr ecc::BchEncoder<13, 8, 8> e8(0x201B, false);
    static constexpr ecc::BchEncoder<13, 4, 8> e4(0x201B, false);
    auto layout = [](const auto& enc, const Bytes& d, unsigned t, unsigned code_bytes) {
        Bytes inv(d);
        // The caller's data is complemented in a copy. Together with the complemented parity this
        // makes all-0xFF data produce an all-0xFF code, as the last two checks show.
        for (auto& x : inv) x = static_cast<std::uint8_t>(~x);
        auto s = enc.engine().start();
        // The word template is required because enc has a deduced type; without it the < after the
        // name would parse as a comparison.
        enc.engine().template update_swizzled<1>(s, inv.data(), inv.size());
        std::uint8_t r[32] = {};
        enc.engine().msb_first(s, r, code_bytes);
        // Complement the 13t parity bits, then one bits up to 8 * code_bytes.
        Bytes str(code_bytes, 0);
        for (unsigned k = 0; k < 8 * code_bytes; ++k) {
            // For t = 8 there are 104 parity bits in 14 bytes, so 8 filler ones follow; for t = 4
            // there are 52 bits in 8 bytes and 12 filler ones.
            const unsigned bit = k < 13 * t ? !((r[k / 8] >> (7 - k % 8)) & 1u) : 1u;
            if (bit) str[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
        }
        // Storing each 16-bit word low byte first swaps the bytes of each pair, so the filler byte
        // FF ends up before the last parity byte, as in FF 1D.
        for (unsigned k = 0; k + 1 < code_bytes; k += 2) std::swap(str[k], str[k + 1]);
        return to_hex(str);
    };
    EXPECT_EQ(layout(e8, Bytes(524, 0), 8, 14), "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D");
    EXPECT_EQ(layout(e4, Bytes(520, 0), 4, 8), "FB 9B 27 E6 89 1E FF CF");
    EXPECT_EQ(layout(e8, Bytes(524, 0xFF), 8, 14), to_hex(Bytes(14, 0xFF)));
    EXPECT_EQ(layout(e4, Bytes(520, 0xFF), 4, 8), to_hex(Bytes(8, 0xFF)));
}

TEST(ecc_BchEngine, SlicesAndBitFeedAgree) {
    // Every step width gives the same remainder, also fed in pieces and bit by bit.
    static constexpr ecc::BchEncoder<13, 8, 1> s1(0x201B, false);
    static constexpr ecc::BchEncoder<13, 8, 3> s3(0x201B, false);
    static constexpr ecc::BchEncoder<13, 8, 8> s8(0x201B, false);
    static constexpr ecc::BchEncoder<13, 8, 5> r5(0x201B, true);
    static constexpr ecc::BchEncoder<13, 8, 1> r1(0x201B, true);
    std::mt19937 rng(1358);
    for (int iter = 0; iter < 30; ++iter) {
        const Bytes d = random_bytes(rng, rng() % 300);
        std::uint8_t a[13], b[13], c[13];
        s1.engine().msb_first(s1.remainder(d.data(), d.size()), a, 13);
        s3.engine().msb_first(s3.remainder(d.data(), d.size()), b, 13);
        auto st = s8.engine().start();
        // The empty message needs its own case because a modulo by zero is undefined. Otherwise
        // cut is less than the size, so at least one byte goes through the bitwise path.
        const std::size_t cut = d.empty() ? 0 : rng() % d.size();
        s8.engine().update(st, d.data(), cut);
        // update_bits consumes the lowest bit first. The normal order starts with bit 7, so the
        // byte is mirrored beforehand; the reflected encoder below takes the byte unchanged.
        for (std::size_t i = cut; i < d.size(); ++i) s8.engine().update_bits(st, rev8(d[i]), 8);
        s8.engine().msb_first(st, c, 13);
        EXPECT_EQ(to_hex(a, 13), to_hex(b, 13));
        EXPECT_EQ(to_hex(a, 13), to_hex(c, 13));
        r5.engine().msb_first(r5.remainder(d.data(), d.size()), a, 13);
        auto rt = r1.engine().start();
        for (std::uint8_t x : d) r1.engine().update_bits(rt, x, 8);
        r1.engine().msb_first(rt, b, 13);
        EXPECT_EQ(to_hex(a, 13), to_hex(b, 13));
        for (unsigned i = 0; i < 104; ++i)
            EXPECT_EQ(r5.engine().coef(r5.remainder(d.data(), d.size()), i), r1.engine().coef(rt, i));
    }
}
