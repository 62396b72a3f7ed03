// Reed-Solomon codes: NfcRsEcc over GF(2^9), BinaryGaloisField
// and ReedSolomonCode over GF(2^10), and the engine with the
// parameters of the Pantech code (first root alpha^0, 6 roots).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "ecc/BinaryGaloisField.h"
#include "ecc/NfcRsEcc.h"
#include "ecc/ReedSolomon.h"
#include "ecc_test_util.h"

using namespace ecctest;

namespace {

// Test-side exponent / logarithm tables of GF(2^m).
struct Field {
    int m;
    std::uint32_t poly;
    std::vector<std::uint32_t> exp, log;
    // Fills the tables by walking through the powers of alpha = 2, which must be primitive for
    // poly so that log covers all nonzero elements. The n = 2^m - 1 powers leave the last slot of
    // exp unused, and log[0] keeps a meaningless 0, so callers must test for zero before they take
    // a logarithm.
    Field(int m_, std::uint32_t p) : m(m_), poly(p), exp(1u << m_), log(1u << m_, 0) {
        std::uint32_t v = 1;
        const std::uint32_t n = (1u << m) - 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            exp[i] = v;
            log[v] = i;
            v = gmul(v, 2, m, poly);
        }
    }
    std::uint32_t n() const { return (1u << m) - 1; }
    std::uint32_t a(long long e) const {
        // The remainder keeps the sign of e in C++, so a negative result is moved up by n: e = -1
        // becomes n - 1. Callers can therefore pass sums of logarithms without reducing them.
        long long r = e % static_cast<long long>(n());
        if (r < 0) r += n();
        return exp[r];
    }
    std::uint32_t mul(std::uint32_t x, std::uint32_t y) const { return gmul(x, y, m, poly); }
    // Value of sum c[i] x^i.
    std::uint32_t eval(const std::vector<std::uint32_t>& c, std::uint32_t x) const {
        // Horner's rule from the highest coefficient down; addition in the field is XOR.
        std::uint32_t r = 0;
        for (std::size_t i = c.size(); i-- > 0;) r = mul(r, x) ^ c[i];
        return r;
    }
};

// ---- Reference, as the code is defined.
Bytes nfc_reference(const std::uint8_t* in) {
    static const Field f(9, 0x211);
    // The 519 input bytes are inverted and read lowest bit first, 4152 bits in all.
    std::vector<int> stream;
    for (int j = 0; j < 519; ++j)
        for (int t = 0; t < 8; ++t) stream.push_back(((in[j] ^ 0xFF) >> t) & 1);
    std::vector<std::uint32_t> sym(462, 0);
    // 462 symbols of 9 bits take 4158 bits, 6 more than there are. The last symbol starts at bit
    // 4149, so it gets 3 data bits and its upper 6 bits stay zero.
    for (int k = 0; k < 462; ++k)
        for (int b = 0; b < 9; ++b) {
            const int s = 9 * k + b;
            if (s < 4152) sym[k] |= static_cast<std::uint32_t>(stream[s]) << b;
        }
    const int gl[8] = {36, 427, 227, 130, 112, 121, 209, 400};  // g0 .. g7 as logs
    std::uint32_t r[8] = {};
    for (std::uint32_t s : sym) {
        const std::uint32_t fb = s ^ r[7];
        // Zero has no logarithm, so a zero feedback takes its own path, where the register just
        // shifts.
        if (fb == 0) {
            for (int i = 7; i > 0; --i) r[i] = r[i - 1];
            r[0] = 0;
        } else {
            const std::uint32_t L = f.log[fb];
            // Going from high to low keeps r[i - 1] at its old value until it has been used. r[0]
            // has no lower neighbour and gets only the product.
            for (int i = 7; i > 0; --i) r[i] = r[i - 1] ^ f.a(L + gl[i]);
            r[0] = f.a(L + gl[0]);
        }
    }
    std::vector<int> ps;
    // The parity symbols leave with the highest power first and each with its lowest bit first. 8
    // symbols of 9 bits fill exactly 9 bytes, which are then inverted like the input.
    for (int i = 7; i >= 0; --i)
        for (int b = 0; b < 9; ++b) ps.push_back((r[i] >> b) & 1);
    Bytes out(9, 0);
    for (int s = 0; s < 72; ++s) out[s / 8] |= static_cast<std::uint8_t>(ps[s] << (s % 8));
    for (auto& x : out) x = static_cast<std::uint8_t>(~x);
    return out;
}

// The buffer must reach at least 519 bytes past offset, the length of the protected input.
Bytes nfc(const Bytes& d, int offset = 0) {
    std::uint8_t e[9];
    ecc::ComputeNfcRsEcc(d.data(), e, offset);
    return Bytes(e, e + 9);
}

}  // namespace

// ------------------------------------------------------------ NfcRsEcc

TEST(ecc_NfcRsEcc, GeneratorAsPowersOfAlpha) {
    const Field f(9, 0x211);
    const int gl[8] = {36, 427, 227, 130, 112, 121, 209, 400};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ecc::nfc_rs_generator(i), f.a(gl[i])) << "g" << i;
    EXPECT_EQ(ecc::nfc_rs_generator(8), 1u);
    // g(x) = (x - alpha^1) .. (x - alpha^8): zero at each root.
    std::vector<std::uint32_t> g;
    for (int i = 0; i <= 8; ++i) g.push_back(ecc::nfc_rs_generator(i));
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(f.eval(g, f.a(i)), 0u);
    // The neighbouring powers must not be roots. This pins the run to alpha^1 .. alpha^8, so a
    // generator with a shifted first root would fail.
    EXPECT_NE(f.eval(g, f.a(0)), 0u);
    EXPECT_NE(f.eval(g, f.a(9)), 0u);
}

TEST(ecc_NfcRsEcc, KnownAnswerVectors) {
    // Erased bytes become zeros after the inversion. Their parity is zero too and is inverted back
    // to 0xFF, so an erased sector matches its own erased check bytes.
    EXPECT_EQ(to_hex(nfc(Bytes(519, 0xFF))), "FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(to_hex(nfc(Bytes(519, 0x00))), "0F BD B0 78 C0 40 41 B5 28");
    Bytes abc(519, 0xFF);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    EXPECT_EQ(to_hex(nfc(abc)), "CF 69 B3 A3 4B 2E 9A 76 B3");
    Bytes bbt(519, 0xFF);
    // The marker lies in bytes 512 to 515 and the next byte is 516, all within the 519 covered
    // bytes but behind the 512 data bytes.
    std::memcpy(&bbt[512], "Bbt0", 4);
    bbt[516] = 0x01;
    EXPECT_EQ(to_hex(nfc(bbt)), "C8 7C A1 AC F5 D9 62 B7 EB");
    std::memcpy(&bbt[512], "1tbB", 4);
    EXPECT_EQ(to_hex(nfc(bbt)), "C8 2B 8B C6 30 9A EB 9B 35");
}

TEST(ecc_NfcRsEcc, ByteAfterTheInputAndOffset) {
    std::mt19937 rng(102);
    Bytes page = random_bytes(rng, 1056);
    const Bytes s0 = nfc(page, 0), s1 = nfc(page, 528);
    // Index 519 is the first byte after the input of a sector, so its value must not influence the
    // result.
    for (int v : {0x00, 0x5A, 0xFF}) {
        page[519] = static_cast<std::uint8_t>(v);
        page[528 + 519] = static_cast<std::uint8_t>(v);
        EXPECT_EQ(nfc(page, 0), s0);
        EXPECT_EQ(nfc(page, 528), s1);
    }
    // Sector 1 alone.
    EXPECT_EQ(nfc(Bytes(page.begin() + 528, page.end())), s1);
    // Sector 0 does not influence sector 1.
    for (int i = 0; i < 528; ++i) page[i] = static_cast<std::uint8_t>(~page[i]);
    // The bytes before offset 528 have all been inverted by now, yet the result for the second
    // sector stays.
    EXPECT_EQ(nfc(page, 528), s1);
}

TEST(ecc_NfcRsEcc, FastEqualsTheRegisterForm) {
    std::mt19937 rng(6102);
    for (int iter = 0; iter < 60; ++iter) {
        // One byte more than the 519 that are encoded.
        Bytes d = random_bytes(rng, 520);
        if (iter % 3 == 0)
            for (int i = 0; i < 519; ++i)
                if (rng() % 4) d[i] = 0xFF;  // mostly erased, many zero feedbacks
        EXPECT_EQ(to_hex(nfc(d)), to_hex(nfc_reference(d.data())));
    }
}

TEST(ecc_NfcRsEcc, CodewordIsZeroAtEveryRoot) {
    const Field f(9, 0x211);
    std::mt19937 rng(61020);
    for (int iter = 0; iter < 5; ++iter) {
        const Bytes d = random_bytes(rng, 519);
        std::uint32_t p[8];
        // These are the bare parity symbols, neither packed nor inverted; p[i] belongs to x^i.
        ecc::nfc_rs_parity(d.data(), p);
        // Symbols of the inverted stream, m_0 the highest power.
        std::vector<std::uint32_t> c(470, 0);
        for (int k = 0; k < 462; ++k) {
            std::uint32_t s = 0;
            for (int b = 0; b < 9; ++b) {
                const int bit = 9 * k + b;
                if (bit < 4152) s |= static_cast<std::uint32_t>(((d[bit / 8] ^ 0xFF) >> (bit % 8)) & 1) << b;
            }
            // Symbol 0 goes to x^469 and symbol 461 to x^8, which leaves x^0 .. x^7 free for the
            // parity.
            c[8 + 461 - k] = s;
        }
        for (int i = 0; i < 8; ++i) c[i] = p[i];
        // The message times x^8 plus its remainder is a multiple of g(x), so it vanishes wherever
        // g(x) does.
        for (int i = 1; i <= 8; ++i) EXPECT_EQ(f.eval(c, f.a(i)), 0u) << "root alpha^" << i;
    }
}

TEST(ecc_NfcRsEcc, CalcSpare) {
    unsigned int par[8];
    for (int i = 0; i < 8; ++i) par[i] = 0;
    // Nine ones cover byte 0 and bit 0 of byte 1. After the inversion that reads 00 FE, and the
    // rest stays 0xFF.
    par[7] = 0x1FF;  // p_7 in stream bits 0 .. 8
    Bytes out(528, 0x11);
    EXPECT_EQ(ecc::calc_spare(4, par, out.data()), 0);
    EXPECT_EQ(to_hex(out.data() + 519, 9), "00 FE FF FF FF FF FF FF FF");
    // The nine check bytes occupy 519 to 527; the byte before them must keep its value.
    EXPECT_EQ(out[518], 0x11);
    par[7] = 0;
    // Bits 63 to 71 are the top bit of byte 7 and all of byte 8, so the inverted tail is 7F 00.
    par[0] = 0x1FF;  // p_0 in stream bits 63 .. 71
    ecc::calc_spare(4, par, out.data());
    EXPECT_EQ(to_hex(out.data() + 519, 9), "FF FF FF FF FF FF FF 7F 00");
}

// ------------------------------------------- BinaryGaloisField

namespace {
// The long division with bitwise multiplication.
Bytes rs1024_reference(const Bytes& data) {
    static const Field f(10, 0x409);
    // Coefficients g0 .. g8 in ascending order; the leading one is 1, so the division needs no
    // inverse.
    static const std::uint32_t g[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 1};
    std::vector<std::uint32_t> s(520, 0);
    // The first data byte gets the highest power, x^519, and the last one x^8. Each byte is a
    // 10-bit symbol with its two upper bits zero.
    for (int j = 0; j < 512; ++j) s[8 + 511 - j] = data[j];
    // Each round cancels the highest remaining term by subtracting a multiple of g(x). The leading
    // term needs no product because it cancels itself, hence q starts at 1 and s[r] is cleared
    // afterwards. What is left in s[0] .. s[7] is the remainder.
    for (int r = 519; r >= 8; --r) {
        if (s[r])
            for (int q = 1; q <= 8; ++q) s[r - q] ^= f.mul(s[r], g[8 - q]);
        s[r] = 0;
    }
    Bytes out(10, 0);
    // Four 10-bit symbols make 40 bits, so each half fills 5 bytes, lowest symbol and lowest byte
    // first.
    for (int half = 0; half < 2; ++half) {
        std::uint64_t v = 0;
        for (int j = 0; j < 4; ++j) v |= std::uint64_t{s[4 * half + j]} << (10 * j);
        for (int b = 0; b < 5; ++b) out[5 * half + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return out;
}
}  // namespace

TEST(ecc_BinaryGaloisField, FieldMembersAndOperations) {
    const ecc::BinaryGaloisField f(10);
    EXPECT_EQ(f.polynomial, 1033u);
    EXPECT_EQ(f.alpha, 2u);
    EXPECT_EQ(f.size, 1024u);
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(f.elements[i], i);
    EXPECT_EQ(f.powerTable[0], 1);
    EXPECT_EQ(f.powerTable[1023], 1);
    EXPECT_EQ(f.logTable[0], 1);
    // The logarithm of 1 is stored as 1023 and not as 0; both exponents give 1, as the two
    // powerTable checks above show. Entry 0 is pinned to 1 although zero has no logarithm.
    EXPECT_EQ(f.logTable[1], 1023);
    EXPECT_EQ(f.logTable[2], 1);
    const Field ref(10, 0x409);
    // Only exponents 1 to 1022 are compared in both directions, since 0 and 1023 share the element
    // 1.
    for (int i = 1; i < 1023; ++i) {
        EXPECT_EQ(f.powerTable[i], ref.a(i));
        EXPECT_EQ(f.logTable[ref.a(i)], i);
    }
    EXPECT_EQ(f.AlphaFromIndex(1023), 1);
    EXPECT_EQ(f.AlphaFromIndex(0), 1);
    EXPECT_EQ(f.AlphaFromIndex(10), 0x009);
    // Order gives the position of the highest set bit: 1033 = 2^10 + 9 gives 10. Both 0 and 1 give
    // 0.
    EXPECT_EQ(ecc::BinaryGaloisField::Order(1033), 10);
    EXPECT_EQ(ecc::BinaryGaloisField::Order(1), 0);
    EXPECT_EQ(ecc::BinaryGaloisField::Order(0), 0);
    EXPECT_EQ(ecc::BinaryGaloisField::Order(0x80000000ul), 31);
    // x times x^9 is x^10, which reduces to x^3 + 1 = 9.
    EXPECT_EQ(f.Multiply(2, 0x200), 0x009u);
    std::mt19937 rng(10);
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t a = rng() & 0x3FF, b = rng() & 0x3FF;
        EXPECT_EQ(f.Multiply(a, b), ref.mul(a, b));
    }
    const ecc::BinaryGaloisField c(f);
    EXPECT_EQ(c.polynomial, f.polynomial);
    EXPECT_EQ(std::memcmp(c.powerTable, f.powerTable, sizeof f.powerTable), 0);
    EXPECT_EQ(std::memcmp(c.logTable, f.logTable, sizeof f.logTable), 0);
    // The polynomial table of the constructor.
    const std::uint32_t tab[17] = {0, 0, 7, 11, 19, 37, 67, 137, 285, 529, 1033, 2053, 4179, 8219, 17475, 32771, 69643};
    for (unsigned m = 0; m <= 16; ++m) EXPECT_EQ(ecc::BinaryGaloisField::PrimitivePolynomial(m), tab[m]);
    // Another degree: GF(2^8) fits the tables whole.
    const ecc::BinaryGaloisField f8(8);
    EXPECT_EQ(f8.size, 256u);
    EXPECT_EQ(f8.AlphaFromIndex(8), 285 - 256);
    // GF(2^12): only what fits in 1024 entries, and nothing overflows.
    auto f12 = std::make_unique<ecc::BinaryGaloisField>(12);
    EXPECT_EQ(f12->size, 4096u);
    EXPECT_EQ(f12->powerTable[12], 4179 - 4096);
}

TEST(ecc_ReedSolomonCode, GeneratorAndMembers) {
    const ecc::ReedSolomonCode rs;
    EXPECT_EQ(rs.n, 520u);
    EXPECT_EQ(rs.k, 512u);
    // The 8 check symbols, n - k, are twice t.
    EXPECT_EQ(rs.t, 4u);
    const std::uint32_t g[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rs.generator[i], g[i]) << "g" << i;
    const Field f(10, 0x409);
    const std::vector<std::uint32_t> gv(g, g + 9);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(f.eval(gv, f.a(i)), 0u);
}

TEST(ecc_ReedSolomonCode, KnownAnswerVectors) {
    const ecc::ReedSolomonCode rs;
    std::uint8_t p[10];
    rs.Encode(Bytes(512, 0).data(), p);
    // Nothing is inverted in this code, so zero data gives zero check bytes, unlike in NfcRsEcc.
    EXPECT_EQ(to_hex(p, 10), to_hex(Bytes(10, 0)));
    rs.Encode(Bytes(512, 0xFF).data(), p);
    EXPECT_EQ(to_hex(p, 10), "3F 27 56 F5 29 D8 61 D9 9D 14");
    Bytes last(512, 0);
    // The last byte stands at x^8, and x^8 modulo g(x) is g0 .. g7 itself. The output is therefore
    // the packed generator: g0 = 0x344 gives 44, then its upper two bits and the low six bits of
    // g1 = 0x24B give 2F.
    last[511] = 0x01;
    rs.Encode(last.data(), p);
    EXPECT_EQ(to_hex(p, 10), "44 2F A9 03 E8 97 0E 35 83 7F");
    Bytes first(512, 0);
    first[0] = 0x01;
    rs.Encode(first.data(), p);
    EXPECT_EQ(to_hex(p, 10), "5C 5C D9 72 C7 93 07 A1 BD 73");
}

TEST(ecc_ReedSolomonCode, FastEqualsLongDivisionAndRootsAreZeros) {
    const ecc::ReedSolomonCode rs;
    const Field f(10, 0x409);
    std::mt19937 rng(6121);
    for (int iter = 0; iter < 40; ++iter) {
        const Bytes d = random_bytes(rng, 512);
        std::uint8_t p[10];
        rs.Encode(d.data(), p);
        EXPECT_EQ(to_hex(p, 10), to_hex(rs1024_reference(d)));
        std::uint32_t sym[8];
        ecc::rs1024_parity(d.data(), sym);
        std::vector<std::uint32_t> c(520, 0);
        // The same order as in the encoder: the first byte is the highest power, and the eight
        // parity symbols fill the lowest places.
        for (int j = 0; j < 512; ++j) c[8 + 511 - j] = d[j];
        for (int i = 0; i < 8; ++i) c[i] = sym[i];
        for (int i = 1; i <= 8; ++i) EXPECT_EQ(f.eval(c, f.a(i)), 0u);
    }
}

// ------------------ the engine: first root alpha^0, six roots

namespace {
// The Pantech sector code as it is defined: its own log/antilog tables,
// registers q0 .. q5, then the 64-bit packing.
Bytes pantech_reference(const Bytes& in) {
    static const Field f(10, 0x409);
    // The register runs opposite to the powers: q[0] belongs to x^5 and q[5] to x^0, so the
    // logarithms appear here from g5 down to g0.
    const int gl[6] = {966, 303, 603, 308, 976, 15};  // for q0 .. q5
    // 130 groups of four bytes, each written in reverse order.
    Bytes out(520);
    for (int g = 0; g < 130; ++g)
        for (int i = 0; i < 4; ++i) out[4 * g + i] = in[4 * g + 3 - i];
    std::uint32_t q[6] = {};
    for (int k = 0; k < 520; ++k) {
        // The byte is bit-reversed and moved to the upper 8 bits of the 10-bit symbol: 0x01
        // becomes 0x80 << 2 = 0x200. The two low bits are always zero.
        const std::uint32_t s = static_cast<std::uint32_t>(rev8(out[k])) << 2;
        const std::uint32_t fb = s ^ q[0];
        // Going upwards, q[i + 1] still has its old value when it is read; the last register has
        // no successor and takes 0. A zero feedback skips the logarithm.
        for (int i = 0; i < 6; ++i) {
            const std::uint32_t prod = fb ? f.a(f.log[fb] + gl[i]) : 0;
            q[i] = prod ^ (i < 5 ? q[i + 1] : 0);
        }
    }
    // Four zero bits in front bring the 6 * 10 parity bits to 64. Each byte is then filled from
    // its highest bit down.
    std::vector<int> bits(4, 0);
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 10; ++b) bits.push_back((q[i] >> b) & 1);
    Bytes p(8, 0);
    for (int s = 0; s < 64; ++s) p[s / 8] |= static_cast<std::uint8_t>(bits[s] << (7 - s % 8));
    return p;
}

using Pantech = ecc::RsEncoder<10, 0x409, 0, 6>;

// The same code through the engine: start gives an empty register, step takes one symbol at a time
// and parity is read at the end. The input must hold at least 520 bytes; k ^ 3 stays below 520
// because 520 is a multiple of 4.
Bytes pantech_fast(const Pantech& rs, const Bytes& in) {
    auto s = rs.start();
    for (int k = 0; k < 520; ++k) rs.step(s, static_cast<std::uint32_t>(rev8(in[k ^ 3])) << 2);
    std::vector<int> bits(4, 0);
    for (int i = 5; i >= 0; --i)  // q0 = p_5
        for (int b = 0; b < 10; ++b) bits.push_back((rs.parity(s, i) >> b) & 1);
    Bytes p(8, 0);
    for (int s2 = 0; s2 < 64; ++s2) p[s2 / 8] |= static_cast<std::uint8_t>(bits[s2] << (7 - s2 % 8));
    return p;
}
}  // namespace

TEST(ecc_RsEngine, FirstRootAlpha0SixRoots) {
    static constexpr Pantech rs{};
    const Field f(10, 0x409);
    // The same logarithms as in pantech_reference, but in ascending order of power.
    const int gl[6] = {15, 976, 308, 603, 303, 966};  // g0 .. g5
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rs.generator(i), f.a(gl[i])) << "g" << i;
    EXPECT_EQ(rs.generator(6), 1u);
    EXPECT_EQ(to_hex(pantech_fast(rs, Bytes(528, 0))), to_hex(Bytes(8, 0)));
    EXPECT_EQ(to_hex(pantech_fast(rs, Bytes(528, 0xFF))), "0A DD C5 F4 61 41 F2 CB");
    // The reference is held to the same constant, so a mistake shared by both forms would show as
    // well.
    EXPECT_EQ(to_hex(pantech_reference(Bytes(528, 0xFF))), "0A DD C5 F4 61 41 F2 CB");
    std::mt19937 rng(6);
    for (int iter = 0; iter < 30; ++iter) {
        const Bytes d = random_bytes(rng, 528);
        EXPECT_EQ(to_hex(pantech_fast(rs, d)), to_hex(pantech_reference(d)));
        // Zero at alpha^0 .. alpha^5.
        auto s = rs.start();
        std::vector<std::uint32_t> c(526, 0);
        for (int k = 0; k < 520; ++k) {
            const std::uint32_t sym = static_cast<std::uint32_t>(rev8(d[k ^ 3])) << 2;
            rs.step(s, sym);
            c[6 + 519 - k] = sym;
        }
        for (int i = 0; i < 6; ++i) c[i] = rs.parity(s, i);
        // Here the roots start at alpha^0 = 1, so the XOR of all codeword symbols is zero too.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(f.eval(c, f.a(i)), 0u) << "root alpha^" << i;
    }
}

TEST(ecc_RsEngine, OtherParametersAgreeWithLongDivision) {
    // A few parameter sets against a long division written here.
    auto check = [](const auto& rs, int m, std::uint32_t poly, int first, int nroots, std::mt19937& rng) {
        const Field f(m, poly);
        std::vector<std::uint32_t> g{1};
        for (int i = 0; i < nroots; ++i) {
            const std::uint32_t r = f.a(first + i);
            std::vector<std::uint32_t> n(g.size() + 1, 0);
            // Multiplies g(x) by (x + r): the shifted copy goes to k + 1 and the copy scaled by r
            // to k. Minus and plus are the same in this field. The leading coefficient remains 1.
            for (std::size_t k = 0; k < g.size(); ++k) {
                n[k + 1] ^= g[k];
                n[k] ^= f.mul(g[k], r);
            }
            g = n;
        }
        for (int i = 0; i <= nroots; ++i) EXPECT_EQ(rs.generator(i), g[i]);
        // Lengths of 1 to 300 symbols include ones that are no multiple of the symbols taken per
        // step, so update has to deal with a remainder too.
        const int len = 1 + static_cast<int>(rng() % 300);
        std::vector<std::uint32_t> msg(len);
        for (auto& v : msg) v = rng() & ((1u << m) - 1);
        std::vector<std::uint32_t> s(len + nroots, 0);
        for (int j = 0; j < len; ++j) s[nroots + len - 1 - j] = msg[j];
        for (int r = len + nroots - 1; r >= nroots; --r) {
            // Copied first, because the subtraction runs over all of g(x) and its leading 1 clears
            // s[r] itself.
            const std::uint32_t c = s[r];
            if (c)
                for (int q = 0; q <= nroots; ++q) s[r - nroots + q] ^= f.mul(c, g[q]);
        }
        auto st = rs.start();
        // The whole message goes through in one call, so the encoder decides how to divide it into
        // steps.
        rs.update(st, msg.data(), msg.size());
        for (int i = 0; i < nroots; ++i) EXPECT_EQ(rs.parity(st, i), s[i]) << "p" << i;
    };
    std::mt19937 rng(77);
    // The arguments are the field degree, the field polynomial, the exponent of the first root and
    // the number of roots; check gets the same values again to build its own generator.
    static constexpr ecc::RsEncoder<8, 0x11D, 0, 16> a{};
    static constexpr ecc::RsEncoder<9, 0x211, 1, 8> b{};
    static constexpr ecc::RsEncoder<10, 0x409, 0, 6> c{};
    static constexpr ecc::RsEncoder<10, 0x409, 3, 5> d{};
    static constexpr ecc::RsEncoder<4, 0x13, 1, 3> e{};
    // Several symbols per step.
    static constexpr ecc::RsEncoder<8, 0x11D, 0, 16, 4> a4{};
    static constexpr ecc::RsEncoder<9, 0x211, 1, 8, 2> b2{};
    static constexpr ecc::RsEncoder<10, 0x409, 0, 6, 3> c3{};
    static constexpr ecc::RsEncoder<10, 0x409, 3, 5, 4> d4{};
    static constexpr ecc::RsEncoder<4, 0x13, 1, 3, 3> e3{};
    // All calls draw from one generator, so each round brings new lengths and new messages.
    for (int iter = 0; iter < 5; ++iter) {
        check(a, 8, 0x11D, 0, 16, rng);
        check(b, 9, 0x211, 1, 8, rng);
        check(c, 10, 0x409, 0, 6, rng);
        check(d, 10, 0x409, 3, 5, rng);
        check(e, 4, 0x13, 1, 3, rng);
        check(a4, 8, 0x11D, 0, 16, rng);
        check(b2, 9, 0x211, 1, 8, rng);
        check(c3, 10, 0x409, 0, 6, rng);
        check(d4, 10, 0x409, 3, 5, rng);
        check(e3, 4, 0x13, 1, 3, rng);
    }
}
