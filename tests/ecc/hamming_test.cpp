// The Hamming codes: SmEcc512 and the framework routines,
// SmEcc256, the i.MX boot code, the MECC code
//, all on the one core of HammingParity.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "ecc/HammingParity.h"
#include "ecc/ImxHammingEcc.h"
#include "ecc/MeccHamming.h"
#include "ecc/SmEcc256.h"
#include "ecc/SmEcc512.h"
#include "ecc_test_util.h"

using namespace ecctest;

namespace {

// The parities bit by bit from the published definition: every bit d(i, k)
// of the block enters LP(2j + bit j of i) for every index bit j, and the
// column parities whose bit set contains k.
struct RefParity {
    // Line parities come in pairs: lp[2j] covers the bytes whose index has bit j clear, lp[2j + 1]
    // those where it is set. 32 entries allow 16 index bits; the longest block here, 2048 bytes,
    // needs 11.
    int lp[32] = {};
    // Column parities, paired the same way over the three bits of the bit number k: cp[0] and
    // cp[1] split on bit 0 of k, cp[2] and cp[3] on bit 1, cp[4] and cp[5] on bit 2.
    int cp[6] = {};
};
// Slow reference for the packings below. One set bit toggles one parity of each pair, so
// index_bits line parities and 3 column parities. With 9 index bits, bit 0 of byte 0 toggles LP0,
// LP2 .. LP16 and CP0, CP2, CP4. Index bits beyond index_bits are ignored, and with index_bits = 0
// only the column parities are filled.
RefParity ref_parity(const Bytes& d, int index_bits) {
    static const int cp_bits[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    RefParity r;
    for (std::size_t i = 0; i < d.size(); ++i)
        for (int k = 0; k < 8; ++k) {
            const int bit = (d[i] >> k) & 1;
            if (!bit) continue;
            for (int j = 0; j < index_bits; ++j) r.lp[2 * j + ((i >> j) & 1)] ^= 1;
            for (int c = 0; c < 6; ++c)
                for (int q = 0; q < 4; ++q)
                    if (cp_bits[c][q] == k) r.cp[c] ^= 1;
        }
    return r;
}

// SmEcc512 packing from the reference parities.
Bytes ref_smecc512(const RefParity& r, bool invert) {
    // The 24 parities fill three bytes from the lowest bit up: LP0 to LP7, LP8 to LP15, then LP16,
    // LP17 and CP0 to CP5. Inversion comes last, over whole bytes, since no bit is left unused.
    Bytes o(3, 0);
    for (int k = 0; k < 8; ++k) {
        o[0] |= static_cast<std::uint8_t>(r.lp[k] << k);
        o[1] |= static_cast<std::uint8_t>(r.lp[8 + k] << k);
    }
    o[2] = static_cast<std::uint8_t>(r.lp[16] | (r.lp[17] << 1));
    for (int c = 0; c < 6; ++c) o[2] |= static_cast<std::uint8_t>(r.cp[c] << (2 + c));
    if (invert)
        for (auto& x : o) x = static_cast<std::uint8_t>(~x);
    return o;
}

// EccGen3 and make_ecc_512 leave their result in the global ecc_gen, and the next call overwrites
// it. This copy is what a test keeps when it compares two results.
Bytes ecc_gen_bytes() { return Bytes(ecc_gen, ecc_gen + 3); }

// A block of n bytes, all equal to fill except the one at index at, which must be below n.
Bytes with(std::size_t n, std::uint8_t fill, std::size_t at, std::uint8_t v) {
    Bytes b(n, fill);
    b[at] = v;
    return b;
}

}  // namespace

// ------------------------------------------------------------ the core

TEST(ecc_HammingCore, MatchesTheDefinitionForAnyLength) {
    std::mt19937 rng(24);
    for (std::size_t n : {1u, 2u, 3u, 7u, 63u, 64u, 65u, 127u, 128u, 200u, 256u, 320u, 511u, 512u, 513u, 1024u, 2048u}) {
        for (int iter = 0; iter < 4; ++iter) {
            const Bytes d = random_bytes(rng, n);
            const ecc::HammingParity h = ecc::hamming_parity(d.data(), n);
            // The smallest number of bits that can index n bytes: 0 for n = 1, 8 for 200 and 256,
            // 10 for 513. Lengths that are not a power of two leave some index values without a
            // byte.
            int bits = 0;
            while ((std::size_t{1} << bits) < n) ++bits;
            EXPECT_EQ(h.index_bits, static_cast<unsigned>(bits));
            const RefParity r = ref_parity(d, bits);
            for (int k = 0; k < 2 * bits; ++k) EXPECT_EQ(h.lp(k), r.lp[k] != 0) << "n " << n << " LP" << k;
            for (int c = 0; c < 6; ++c) EXPECT_EQ(h.cpk(c), r.cp[c] != 0) << "n " << n << " CP" << c;
            // The column byte is the XOR of all data bytes; the six column parities can be derived
            // from it alone.
            std::uint8_t x = 0;
            for (auto v : d) x ^= v;
            EXPECT_EQ(h.column, x);
        }
    }
}

// ------------------------------------------------------------ SmEcc512

TEST(ecc_SmEcc512, KnownAnswerVectors) {
    EccGen3(Bytes(512, 0).data(), false);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "00 00 00");
    EccGen3(Bytes(512, 0).data(), true);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "FF FF FF");
    // Bit 0 of byte 0 has all index bits clear, so just the even parity of each pair is set, and
    // these sit in the even bit positions: 0x55 in each byte.
    EccGen3(with(512, 0, 0, 0x01).data(), false);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "55 55 55");
    EccGen3(with(512, 0, 0, 0x01).data(), true);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "AA AA AA");
    // The last bit of the block is the opposite case: all index bits are set, so the odd parities
    // give 0xAA.
    EccGen3(with(512, 0, 511, 0x80).data(), false);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "AA AA AA");
    EccGen3(with(512, 0, 511, 0x80).data(), true);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "55 55 55");
    // Each parity covers an even number of bits, so a block of ones gives zero parities just as a
    // block of zeros does.
    EccGen3(Bytes(512, 0xFF).data(), true);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "FF FF FF");
    EccGen3(Bytes(512, 0xFF).data(), false);
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "00 00 00");
    Bytes b = with(512, 0, 0, 0x01);
    // The byte order is reversed inside each group of four, so byte 0 counts as index 3. That
    // moves its contribution from LP0 and LP2 to LP1 and LP3, and the low nibble of the first byte
    // changes from 5 to A.
    make_ecc_512(b.data());
    EXPECT_EQ(to_hex(ecc_gen_bytes()), "5A 55 55");
    EXPECT_EQ(b, with(512, 0, 0, 0x01)) << "make_ecc_512 must not change the data";
}

TEST(ecc_SmEcc512, BitByBitFromThePublishedDefinition) {
    std::mt19937 rng(512);
    for (int iter = 0; iter < 50; ++iter) {
        const Bytes d = random_bytes(rng, 512);
        const RefParity r = ref_parity(d, 9);
        for (bool inv : {false, true}) {
            EccGen3(d.data(), inv);
            EXPECT_EQ(to_hex(ecc_gen_bytes()), to_hex(ref_smecc512(r, inv)));
        }
        std::uint8_t s[3];
        Bytes copy(d);
        EccGen_S(copy.data(), s);
        // EccGen_S delivers into the caller's array instead of ecc_gen, and what it delivers is
        // the inverted form.
        EXPECT_EQ(to_hex(s, 3), to_hex(ref_smecc512(r, true)));
    }
}

TEST(ecc_SmEcc512, MakeEcc512IsEccGen3OfTheRegroupedBuffer) {
    std::mt19937 rng(5120);
    for (int iter = 0; iter < 50; ++iter) {
        Bytes d = random_bytes(rng, 512);
        Bytes g(512);
        // i ^ 3 maps 0, 1, 2, 3 to 3, 2, 1, 0 within each group of four bytes.
        for (int i = 0; i < 512; ++i) g[i] = d[i ^ 3];
        EccGen3(g.data(), false);
        // Saved before make_ecc_512 runs, because that call writes to the same ecc_gen.
        const Bytes want = ecc_gen_bytes();
        make_ecc_512(d.data());
        EXPECT_EQ(to_hex(ecc_gen_bytes()), to_hex(want));
    }
}

TEST(ecc_SmEcc512, SingleBitFlipChangesExactly12Bits) {
    std::mt19937 rng(12);
    const Bytes base = random_bytes(rng, 512);
    EccGen3(base.data(), false);
    const Bytes c0 = ecc_gen_bytes();
    Bytes d(base);
    for (int bit = 0; bit < 4096; ++bit) {
        d[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EccGen3(d.data(), false);
        int diff = 0;
        // The code is linear, so the difference depends on the position of the flipped bit and not
        // on the random base block. Of the 12 changed bits 9 are line parities, one per index bit,
        // and 3 are column parities.
        for (int k = 0; k < 3; ++k) diff += __builtin_popcount(static_cast<unsigned>(ecc_gen[k] ^ c0[k]));
        ASSERT_EQ(diff, 12) << "bit " << bit;
        // Flipping the bit back keeps d equal to base, so the next round again differs in a single
        // bit.
        d[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
}

TEST(ecc_SmEcc512, StreamSplit) {
    Bytes page(512);
    std::mt19937 rng(2);
    for (auto& x : page) x = static_cast<std::uint8_t>(rng());
    std::vector<unsigned short> words(256);
    std::memcpy(words.data(), page.data(), 512);
    Bytes a(256), b(256);
    // The first output collects the odd bits of each 16-bit word and the second the even bits: a
    // word 0xAAAA gives 0xFF and 0x00.
    stream_split(words.data(), a.data(), b.data());
    for (int i = 0; i < 256; ++i) {
        // Byte 2i is the low half of the expected word, as in a little-endian load of words[i].
        const unsigned w = page[2 * i] | (page[2 * i + 1] << 8);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ((a[i] >> k) & 1, static_cast<int>((w >> (2 * k + 1)) & 1));
            EXPECT_EQ((b[i] >> k) & 1, static_cast<int>((w >> (2 * k)) & 1));
        }
    }
}

// ------------------------------------------------------------ SmEcc256

namespace {
Bytes sm256(const Bytes& d) {
    unsigned char e1, e2, e3;
    ecc::SmartMediaEcc21(d.data(), &e1, &e2, &e3);
    return Bytes{e1, e2, e3};
}
// The own algorithm (steps 1 to 4), as a reference.
Bytes sm256_part_algorithm(const Bytes& d) {
    // One entry per byte value: bits 0 to 5 are CP0 to CP5 of that byte and bit 6 is its overall
    // parity. Value 1 sets CP0, CP2, CP4 and has odd parity: 0x15 + 0x40 = 0x55.
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const RefParity r = ref_parity(Bytes{static_cast<std::uint8_t>(v)}, 0);
        int p = 0;
        for (int k = 0; k < 8; ++k) p ^= (v >> k) & 1;
        table[v] = static_cast<std::uint8_t>(p << 6);
        for (int c = 0; c < 6; ++c) table[v] |= static_cast<std::uint8_t>(r.cp[c] << c);
    }
    EXPECT_EQ(to_hex(table, 8), "00 55 56 03 59 0C 0F 5A");
    unsigned col = 0, reg2 = 0, reg3 = 0;
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned a = table[d[i]];
        col ^= a & 0x3F;
        // A byte with an even number of ones cancels out of each line parity, so only odd bytes
        // count. XOR of their indices gives the odd line parities in reg3, XOR of the complemented
        // indices the even ones in reg2.
        if (a & 0x40) {
            reg3 ^= i;
            reg2 ^= ~i & 0xFF;
        }
    }
    unsigned char e1, e2;
    // The two registers are interleaved into LP order here; the inversion follows in the return
    // statement, where the two unused low bits of the third byte are set to 1.
    ecc::trans_result(static_cast<unsigned char>(reg2), static_cast<unsigned char>(reg3), &e1, &e2);
    return Bytes{static_cast<std::uint8_t>(~e1), static_cast<std::uint8_t>(~e2),
                 static_cast<std::uint8_t>(((~col) << 2 | 3) & 0xFF)};
}
}  // namespace

TEST(ecc_SmEcc256, KnownAnswerVectors) {
    EXPECT_EQ(to_hex(sm256(Bytes(256, 0))), "FF FF FF");
    EXPECT_EQ(to_hex(sm256(Bytes(256, 0xFF))), "FF FF FF");
    EXPECT_EQ(to_hex(sm256(with(256, 0, 0, 0x01))), "AA AA AB");
    EXPECT_EQ(to_hex(sm256(with(256, 0, 255, 0x80))), "55 55 57");
    Bytes abc(256, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    // 'a' and 'b' have odd parity and 'c' even, so indices 0 and 1 count: LP0 and LP1 are set and
    // the higher pairs cancel, giving ~0x03 = 0xFC. The column XOR is 0x60, which sets CP0 to CP3:
    // ~0x3C = 0xC3.
    EXPECT_EQ(to_hex(sm256(abc)), "FF FC C3");
}

TEST(ecc_SmEcc256, EqualsThePartsTableAlgorithmAndTheDefinition) {
    std::mt19937 rng(256);
    for (int iter = 0; iter < 50; ++iter) {
        const Bytes d = random_bytes(rng, 256);
        const Bytes got = sm256(d);
        EXPECT_EQ(to_hex(got), to_hex(sm256_part_algorithm(d)));
        EXPECT_EQ(got[2] & 3, 3);
        const RefParity r = ref_parity(d, 8);
        for (int k = 0; k < 8; ++k) {
            // The first output byte holds the high line parities LP8 to LP15 and the second LP0 to
            // LP7, both inverted.
            EXPECT_EQ((got[0] >> k) & 1, !r.lp[8 + k]);
            EXPECT_EQ((got[1] >> k) & 1, !r.lp[k]);
        }
        for (int c = 0; c < 6; ++c) EXPECT_EQ((got[2] >> (2 + c)) & 1, !r.cp[c]);
    }
}

TEST(ecc_SmEcc256, TransResult) {
    unsigned char e1, e2;
    ecc::trans_result(0xFF, 0x00, &e1, &e2);
    EXPECT_EQ(e1, 0x55);
    EXPECT_EQ(e2, 0x55);
    ecc::trans_result(0x00, 0xFF, &e1, &e2);
    EXPECT_EQ(e1, 0xAA);
    EXPECT_EQ(e2, 0xAA);
    // Different nibbles show which output takes which half: e1 is built from the high nibbles, e2
    // from the low ones, with the first argument in the even bits and the second in the odd bits.
    ecc::trans_result(0x0F, 0xF0, &e1, &e2);
    EXPECT_EQ(e1, 0xAA);
    EXPECT_EQ(e2, 0x55);
}

// ------------------------------------------------------------ i.MX boot

TEST(ecc_ImxHammingEcc, KnownAnswerVectors) {
    EXPECT_EQ(ecc::make_ecc_512byte(Bytes(512, 0).data()), 0xFFFFFF);
    EXPECT_EQ(ecc::make_ecc_512byte(Bytes(512, 0xFF).data()), 0xFFFFFF);
    EXPECT_EQ(ecc::make_ecc_512byte(with(512, 0, 0, 0x01).data()), 0xAAAAAA);
    EXPECT_EQ(ecc::make_ecc_512byte(with(512, 0, 511, 0x80).data()), 0x555555);
    // Three bytes need 2 index bits, so the code has 4 line and 6 column parities: 10 bits, all
    // ones after inversion when the parities are zero.
    EXPECT_EQ(ecc::make_ecc_3byte(Bytes{0, 0, 0}.data()), 0x3FF);
    EXPECT_EQ(ecc::make_ecc_3byte(Bytes{0xFF, 0xFF, 0xFF}.data()), 0x3FF);
    EXPECT_EQ(ecc::make_ecc_3byte(Bytes{0x42, 0x62, 0x74}.data()), 0x1AA);
    EXPECT_EQ(ecc::make_ecc_3byte(Bytes{'a', 'b', 'c'}.data()), 0x0C3);
    int bits[9];
    // The outputs are the eight bits of the value, lowest first, then their parity. 0xB1 has four
    // ones, so the ninth entry is 0.
    ecc::parity_code(static_cast<char>(0xB1), bits);
    const int want[9] = {1, 0, 0, 0, 1, 1, 0, 1, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(bits[k], want[k]);
}

TEST(ecc_ImxHammingEcc, MatchesTheDefinition) {
    std::mt19937 rng(6120);
    for (int iter = 0; iter < 50; ++iter) {
        const Bytes d = random_bytes(rng, 512);
        const RefParity r = ref_parity(d, 9);
        std::uint32_t want = 0;
        // This layout puts LP2 to LP17 in bits 0 to 15 and the column parities in bits 16 to 21;
        // LP0 and LP1 come last, in bits 22 and 23. The 3-byte form below follows the same plan
        // with LP2 and LP3 first.
        for (int k = 0; k < 16; ++k) want |= static_cast<std::uint32_t>(!r.lp[k + 2]) << k;
        for (int c = 0; c < 6; ++c) want |= static_cast<std::uint32_t>(!r.cp[c]) << (16 + c);
        want |= static_cast<std::uint32_t>(!r.lp[0]) << 22;
        want |= static_cast<std::uint32_t>(!r.lp[1]) << 23;
        EXPECT_EQ(static_cast<std::uint32_t>(ecc::make_ecc_512byte(d.data())), want);
        const Bytes t = random_bytes(rng, 3);
        const RefParity r3 = ref_parity(t, 2);
        std::uint32_t w3 = static_cast<std::uint32_t>(!r3.lp[2]) | (static_cast<std::uint32_t>(!r3.lp[3]) << 1) |
                           (static_cast<std::uint32_t>(!r3.lp[0]) << 8) | (static_cast<std::uint32_t>(!r3.lp[1]) << 9);
        for (int c = 0; c < 6; ++c) w3 |= static_cast<std::uint32_t>(!r3.cp[c]) << (2 + c);
        EXPECT_EQ(static_cast<std::uint32_t>(ecc::make_ecc_3byte(t.data())), w3);
    }
}

// ------------------------------------------------------------ MECC

TEST(ecc_MeccHamming, KnownAnswerVectors) {
    std::uint8_t e[4];
    ecc::mecc_hamming512(Bytes(512, 0xFF).data(), e);
    EXPECT_EQ(to_hex(e, 4), "FF FF FF FF");
    ecc::mecc_hamming512(Bytes(512, 0x00).data(), e);
    EXPECT_EQ(to_hex(e, 4), "FF FF FF FF");
    Bytes abc(512, 0xFF);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    ecc::mecc_hamming512(abc.data(), e);
    EXPECT_EQ(to_hex(e, 4), "FF F4 FF F4");
    // Against a block of ones, which has zero parities, clearing bit 0 of byte 0 toggles the
    // twelve even parities. They live in the second 16-bit word, whose upper four bits remain 1:
    // 0xF000. The last bit of the block does the same to the first word.
    ecc::mecc_hamming512(with(512, 0xFF, 0, 0xFE).data(), e);
    EXPECT_EQ(to_hex(e, 4), "FF FF F0 00");
    ecc::mecc_hamming512(with(512, 0xFF, 511, 0x7F).data(), e);
    EXPECT_EQ(to_hex(e, 4), "F0 00 FF FF");
    Bytes page(1056, 0xFF);
    page[528] = 'a';
    page[529] = 'b';
    page[530] = 'c';
    // With offset 528 the second half of the page must give the same code as the same text at the
    // start of a block.
    ecc::ComputeMeccEcc(page.data(), e, 528);
    EXPECT_EQ(to_hex(e, 4), "FF F4 FF F4");
}

// ------------------------------------------- the packings agree

TEST(ecc_HammingPackings, AgreeOnThe24SharedParities) {
    std::mt19937 rng(24024);
    for (int iter = 0; iter < 100; ++iter) {
        const Bytes d = random_bytes(rng, 512);
        // SmEcc512: LP0..LP17, CP0..CP5 plain.
        EccGen3(d.data(), false);
        int sm[24];
        for (int k = 0; k < 8; ++k) {
            sm[k] = (ecc_gen[0] >> k) & 1;
            sm[8 + k] = (ecc_gen[1] >> k) & 1;
        }
        sm[16] = ecc_gen[2] & 1;
        sm[17] = (ecc_gen[2] >> 1) & 1;
        for (int c = 0; c < 6; ++c) sm[18 + c] = (ecc_gen[2] >> (2 + c)) & 1;
        // i.MX: complemented, its own positions.
        const std::uint32_t im = ~static_cast<std::uint32_t>(ecc::make_ecc_512byte(d.data()));
        int ix[24];
        for (int k = 0; k < 16; ++k) ix[k + 2] = (im >> k) & 1;
        ix[0] = (im >> 22) & 1;
        ix[1] = (im >> 23) & 1;
        for (int c = 0; c < 6; ++c) ix[18 + c] = (im >> (16 + c)) & 1;
        // MECC: complemented even and odd words.
        std::uint8_t e[4];
        ecc::mecc_hamming512(d.data(), e);
        // Each word is stored high byte first, the odd parities before the even ones. The mask
        // keeps 12 bits: three column parities in bits 0 to 2 and nine line parities in bits 3 to
        // 11.
        const unsigned o = (~((e[0] << 8) | e[1])) & 0xFFF, ev = (~((e[2] << 8) | e[3])) & 0xFFF;
        int mc[24];
        for (int j = 0; j < 9; ++j) {
            mc[2 * j] = (ev >> (3 + j)) & 1;
            mc[2 * j + 1] = (o >> (3 + j)) & 1;
        }
        mc[18] = ev & 1;
        mc[19] = o & 1;
        mc[20] = (ev >> 1) & 1;
        mc[21] = (o >> 1) & 1;
        mc[22] = (ev >> 2) & 1;
        mc[23] = (o >> 2) & 1;
        const RefParity r = ref_parity(d, 9);
        for (int k = 0; k < 24; ++k) {
            // The common order is LP0 to LP17 followed by CP0 to CP5.
            const int ref = k < 18 ? r.lp[k] : r.cp[k - 18];
            EXPECT_EQ(sm[k], ref) << "SmEcc512 parity " << k;
            EXPECT_EQ(ix[k], ref) << "ImxHammingEcc parity " << k;
            EXPECT_EQ(mc[k], ref) << "MeccHamming parity " << k;
        }
        // SmEcc256 over each half: its 22 parities are those of the core over 256 bytes.
        for (int half = 0; half < 2; ++half) {
            const Bytes h(d.begin() + 256 * half, d.begin() + 256 * (half + 1));
            const Bytes s = sm256(h);
            // Within a half the index has 8 bits, so its line parities are counted from the start
            // of that half, not from that of the 512-byte block.
            const RefParity rh = ref_parity(h, 8);
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(!((s[1] >> k) & 1), rh.lp[k] != 0);
                EXPECT_EQ(!((s[0] >> k) & 1), rh.lp[8 + k] != 0);
            }
            for (int c = 0; c < 6; ++c) EXPECT_EQ(!((s[2] >> (2 + c)) & 1), rh.cp[c] != 0);
        }
    }
}
