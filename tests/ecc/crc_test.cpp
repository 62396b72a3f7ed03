// The generic CRC engine against catalogue check values, vectors computed
// with crcmod (pasted here; nothing external runs at test time), the CRCs the
// schemes use, and a bit-serial reference of the model's definition.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "ecc/Crc.h"
#include "ecc_test_util.h"

using namespace ecctest;

namespace {

// One row ties a model to its expected results. The model's members are given by position: width,
// polynomial, preset, input reflection, output reflection and final XOR.
struct Vector {
    const char* name;
    ecc::CrcModel model;
    std::uint64_t check;    // CRC of "123456789" (catalogue)
    std::uint64_t pattern;  // CRC of the 1000 bytes (31 i + 7) mod 256 (crcmod); 0 = not given
    // This flag decides whether pattern is compared, not the value 0, because zero is a possible
    // CRC.
    bool has_pattern;
};

constexpr std::uint64_t kAll64 = ~0ull;

// Polynomials omit the leading term and are written unreflected even for reflected models, so
// CRC-32/ISO-HDLC and CRC-32/BZIP2 both show 0x04C11DB7. The widths go from 3 to 64 and include
// some below 8 and some that are no multiple of 8. CRC-12/UMTS is the one row whose input and
// output reflection differ.
const Vector kVectors[] = {
    {"CRC-3/GSM", {3, 0x3, 0x0, false, false, 0x7}, 0x4, 0, false},
    {"CRC-5/USB", {5, 0x05, 0x1F, true, true, 0x1F}, 0x19, 0, false},
    {"CRC-7/MMC", {7, 0x09, 0x0, false, false, 0x0}, 0x75, 0, false},
    {"CRC-8/SMBUS", {8, 0x07, 0x0, false, false, 0x0}, 0xF4, 0x7E, true},
    {"CRC-8/MAXIM-DOW", {8, 0x31, 0x0, true, true, 0x0}, 0xA1, 0x0F, true},
    {"CRC-12/UMTS", {12, 0x80F, 0x0, false, true, 0x0}, 0xDAF, 0, false},
    {"CRC-16/ARC", {16, 0x8005, 0x0, true, true, 0x0}, 0xBB3D, 0x973D, true},
    {"CRC-16/MODBUS", {16, 0x8005, 0xFFFF, true, true, 0x0}, 0x4B37, 0x9C69, true},
    {"CRC-16/UMTS", {16, 0x8005, 0x0, false, false, 0x0}, 0xFEE8, 0xE980, true},
    {"CRC-16/MAXIM-DOW", {16, 0x8005, 0x0, true, true, 0xFFFF}, 0x44C2, 0x68C2, true},
    {"CRC-16/USB", {16, 0x8005, 0xFFFF, true, true, 0xFFFF}, 0xB4C8, 0x6396, true},
    {"CRC-16/DDS-110", {16, 0x8005, 0x800D, false, false, 0x0}, 0x9ECF, 0x1760, true},
    {"CRC-16/CMS", {16, 0x8005, 0xFFFF, false, false, 0x0}, 0xAEE7, 0xC350, true},
    {"CRC-16/GENIBUS", {16, 0x1021, 0xFFFF, false, false, 0xFFFF}, 0xD64E, 0xC34E, true},
    {"CRC-16/KERMIT", {16, 0x1021, 0x0, true, true, 0x0}, 0x2189, 0xCA48, true},
    {"CRC-16/XMODEM", {16, 0x1021, 0x0, false, false, 0x0}, 0x31C3, 0x3912, true},
    {"CRC-16/MCRF4XX", {16, 0x1021, 0xFFFF, true, true, 0x0}, 0x6F91, 0x0FE8, true},
    {"CRC-16/IBM-3740", {16, 0x1021, 0xFFFF, false, false, 0x0}, 0x29B1, 0x3CB1, true},
    {"CRC-24/OPENPGP", {24, 0x864CFB, 0xB704CE, false, false, 0x0}, 0x21CF02, 0x044E19, true},
    {"CRC-32/ISO-HDLC", {32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF}, 0xCBF43926, 0x8902161E, true},
    {"CRC-32/BZIP2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF}, 0xFC891918, 0x45406DEA, true},
    {"CRC-32/MPEG-2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0x0}, 0x0376E6E7, 0xBABF9215, true},
    {"CRC-32/CKSUM", {32, 0x04C11DB7, 0x0, false, false, 0xFFFFFFFF}, 0x765E7680, 0xBB574275, true},
    {"CRC-32/JAMCRC", {32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0x0}, 0x340BC6D9, 0x76FDE9E1, true},
    {"CRC-32/ISCSI", {32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF}, 0xE3069283, 0xFF52EE97, true},
    {"CRC-32/XFER", {32, 0x000000AF, 0x0, false, false, 0x0}, 0xBD0BE338, 0x82C7BDCA, true},
    {"CRC-40/GSM", {40, 0x0004820009, 0x0, false, false, 0xFFFFFFFFFF}, 0xD4164FC646, 0, false},
    {"CRC-64/ECMA-182", {64, 0x42F0E1EBA9EA3693, 0x0, false, false, 0x0}, 0x6C40DF5F0B497347, 0x014E7C83D104BC0B, true},
    {"CRC-64/XZ", {64, 0x42F0E1EBA9EA3693, kAll64, true, true, kAll64}, 0x995DC9BBDF1939FA, 0x5E9723037B38C574, true},
    {"CRC-64/GO-ISO", {64, 0x1B, kAll64, true, true, kAll64}, 0xB90956C775A41001, 0x881BDF3FC819EEE0, true},
    {"CRC-64/WE", {64, 0x42F0E1EBA9EA3693, kAll64, false, false, kAll64}, 0x62EC59E3F1A4F00A, 0xF3EA2DB40543E8E7, true},
};

Bytes pattern() {
    Bytes p(1000);
    // 31 is odd, so the sequence passes through all 256 byte values before it repeats. It starts
    // 7, 38, 69, and entry 9 is 286 mod 256 = 30.
    for (int i = 0; i < 1000; ++i) p[i] = static_cast<std::uint8_t>((31 * i + 7) & 0xFF);
    return p;
}

// The model's definition, one bit at a time.
std::uint64_t crc_bitwise(const ecc::CrcModel& m, const std::uint8_t* d, std::size_t n) {
    // The register is kept unreflected with its top coefficient in bit width - 1, whatever refin
    // says. The width must be between 1 and 64.
    const std::uint64_t top = std::uint64_t{1} << (m.width - 1);
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask directly.
    const std::uint64_t mask = m.width == 64 ? ~0ull : ((std::uint64_t{1} << m.width) - 1);
    std::uint64_t reg = m.init & mask;
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 8; ++k) {
            // Input reflection affects just the order in which the bits of a byte are taken, bit 0
            // first or bit 7 first.
            const int bit = m.refin ? (d[i] >> k) & 1 : (d[i] >> (7 - k)) & 1;
            // The feedback is read before the shift pushes the top bit out. Feeding one message
            // bit at a time into the top also works for registers narrower than a byte.
            const bool fb = ((reg & top) != 0) != (bit != 0);
            reg = (reg << 1) & mask;
            if (fb) reg ^= m.poly & mask;
        }
    if (m.refout) {
        std::uint64_t r = 0;
        // The result is mirrored within its own width and not within 64 bits: for a 12-bit CRC,
        // 0x001 becomes 0x800.
        for (unsigned k = 0; k < m.width; ++k)
            if (reg & (std::uint64_t{1} << k)) r |= std::uint64_t{1} << (m.width - 1 - k);
        reg = r;
    }
    // The final XOR comes after the mirroring, so xorout applies to the value as it is returned.
    return (reg ^ m.xorout) & mask;
}

template <unsigned S>
void check_catalogue() {
    const char* check = "123456789";
    const Bytes pat = pattern();
    for (const Vector& v : kVectors) {
        const ecc::Crc<S> crc(v.model);
        EXPECT_EQ(crc.compute(check, 9), v.check) << v.name << " slices " << S;
        // The bitwise reference has to reproduce the catalogue too, since later tests use it as
        // their only source of expected values.
        EXPECT_EQ(crc_bitwise(v.model, reinterpret_cast<const std::uint8_t*>(check), 9), v.check) << v.name;
        if (v.has_pattern) {
            EXPECT_EQ(crc.compute(pat.data(), pat.size()), v.pattern) << v.name << " slices " << S;
        }
        // This runs for each row, so models without a stored pattern value still get a test on
        // 1000 bytes.
        EXPECT_EQ(crc.compute(pat.data(), pat.size()), crc_bitwise(v.model, pat.data(), pat.size())) << v.name;
    }
}

}  // namespace

TEST(ecc_Crc, CatalogueCheckValues) {
    // The same table is run with one, four and eight slices. The 9-byte check string leaves a tail
    // of one byte for the last two, so both the wide step and the remaining byte are covered.
    check_catalogue<1>();
    check_catalogue<4>();
    check_catalogue<8>();
}

TEST(ecc_Crc, CompileTimeTablesAndNamedModels) {
    // Declaring the objects constexpr forces the constructor and its tables to be evaluated by the
    // compiler. The temporaries further down go through the same constructor in ordinary
    // expressions.
    static constexpr ecc::Crc<> crc32(ecc::crc_models::kCrc32IsoHdlc);
    static constexpr ecc::Crc<8> bzip2(ecc::crc_models::kCrc32Bzip2);
    static constexpr ecc::Crc<1> arc(ecc::crc_models::kCrc16Arc);
    EXPECT_EQ(crc32.compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(bzip2.compute("123456789", 9), 0xFC891918u);
    EXPECT_EQ(arc.compute("123456789", 9), 0xBB3Du);
    EXPECT_EQ(ecc::Crc<>(ecc::crc_models::kCrc16Modbus).compute("123456789", 9), 0x4B37u);
    EXPECT_EQ(ecc::Crc<>(ecc::crc_models::kCrc16Umts).compute("123456789", 9), 0xFEE8u);
    EXPECT_EQ(ecc::Crc<>(ecc::crc_models::kCrc16Mcrf4xx).compute("123456789", 9), 0x6F91u);
    EXPECT_EQ(ecc::Crc<>(ecc::crc_models::kCrc16Xmodem).compute("123456789", 9), 0x31C3u);
    EXPECT_EQ(ecc::Crc<>(ecc::crc_models::kCrc32Mpeg2).compute("123456789", 9), 0x0376E6E7u);
    EXPECT_EQ(ecc::Crc<>(ecc::crc_models::kCrc32Iscsi).compute("123456789", 9), 0xE3069283u);
    EXPECT_EQ(ecc::Crc<>(ecc::crc_models::kCrc64Xz).compute("123456789", 9), 0x995DC9BBDF1939FAull);
    // With no data the preset 0xFFFFFFFF meets the final XOR 0xFFFFFFFF and gives 0.
    EXPECT_EQ(crc32.compute("", 0), 0u);
}

TEST(ecc_Crc, IncrementalEqualsOneShot) {
    std::mt19937 rng(32);
    const ecc::Crc<4> crc(ecc::crc_models::kCrc32IsoHdlc);
    // This model has an odd combination on purpose: 12 bits, unequal reflection flags, and a
    // preset and a final XOR that are both nonzero. A state that applied either of the last two
    // per piece would give a wrong result.
    const ecc::Crc<4> c12({12, 0x80F, 0x123, false, true, 0x5});
    for (int iter = 0; iter < 50; ++iter) {
        const Bytes d = random_bytes(rng, rng() % 700);
        auto s = crc.begin();
        auto t = c12.begin();
        std::size_t i = 0;
        while (i < d.size()) {
            // Pieces are 0 to 16 bytes long. A zero-length update must leave the state as it is,
            // and the loop then simply draws again.
            const std::size_t n = std::min<std::size_t>(d.size() - i, rng() % 17);
            crc.update(s, d.data() + i, n);
            c12.update(t, d.data() + i, n);
            i += n;
        }
        EXPECT_EQ(crc.finish(s), crc.compute(d.data(), d.size()));
        EXPECT_EQ(c12.finish(t), crc_bitwise(c12.model(), d.data(), d.size()));
    }
}

TEST(ecc_Crc, RandomModelsAgreeWithTheBitwiseDefinition) {
    std::mt19937_64 rng(64);
    for (int iter = 0; iter < 300; ++iter) {
        ecc::CrcModel m{};
        m.width = 1 + static_cast<unsigned>(rng() % 64);
        const std::uint64_t mask = m.width == 64 ? ~0ull : ((std::uint64_t{1} << m.width) - 1);
        // The constant term is forced to 1, which also keeps the polynomial from being zero at
        // small widths.
        m.poly = (rng() & mask) | 1u;
        m.init = rng() & mask;
        m.refin = rng() & 1;
        m.refout = rng() & 1;
        m.xorout = rng() & mask;
        // The message comes from its own generator seeded with the round number, so its content
        // doesn't depend on how many draws the model took.
        std::mt19937 r32(static_cast<unsigned>(iter));
        const Bytes d = random_bytes(r32, r32() % 100);
        const ecc::Crc<1> a(m);
        // Five slices is not a power of two, and most lengths from 0 to 99 leave a tail, so this
        // checks that the step width isn't assumed to be 4 or 8.
        const ecc::Crc<5> b(m);
        const std::uint64_t want = crc_bitwise(m, d.data(), d.size());
        EXPECT_EQ(a.compute(d.data(), d.size()), want) << "width " << m.width;
        EXPECT_EQ(b.compute(d.data(), d.size()), want) << "width " << m.width;
    }
}

// The reflected CRC-32 polynomial runs on lanes of whole rows of 32 bytes:
// every length around the row boundaries, unaligned starts, other presets
// and final XORs, and pieces that start and end inside rows.
TEST(ecc_Crc, Crc32LanesAgreeWithTheBitwiseDefinition) {
    std::mt19937 rng(3232);
    const Bytes d = random_bytes(rng, 4200);
    const ecc::CrcModel jam{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0};  // CRC-32/JAMCRC
    // The input is reflected and the output is not, so the register has to be mirrored before the
    // final XOR. The preset is no palindrome and would show a missed reflection.
    const ecc::CrcModel other{32, 0x04C11DB7, 0x12345678, true, false, 0x0F0F0F0F};
    for (const ecc::CrcModel& m : {ecc::crc_models::kCrc32IsoHdlc, jam, other}) {
        const ecc::Crc<1> c1(m);
        const ecc::Crc<8> c8(m);
        // The lengths sit on and next to multiples of 32. The largest read ends at 3 + 4099 =
        // 4102, inside the 4200 bytes of data.
        for (std::size_t n : {0u, 1u, 7u, 8u, 31u, 32u, 63u, 64u, 65u, 95u, 96u, 97u, 129u, 511u, 2048u, 4099u})
            for (std::size_t off : {0u, 1u, 3u}) {
                const std::uint64_t want = crc_bitwise(m, d.data() + off, n);
                EXPECT_EQ(c1.compute(d.data() + off, n), want) << n << " at " << off;
                EXPECT_EQ(c8.compute(d.data() + off, n), want) << n << " at " << off;
            }
        auto s = c1.begin();
        // The state is carried across pieces of 0 to 299 bytes, so a piece may be too short for a
        // row or may stop in the middle of one.
        for (std::size_t i = 0; i < d.size();) {
            const std::size_t n = std::min<std::size_t>(d.size() - i, rng() % 300);
            c1.update(s, d.data() + i, n);
            i += n;
        }
        EXPECT_EQ(c1.finish(s), crc_bitwise(m, d.data(), d.size()));
    }
}

TEST(ecc_Crc, TheCrcsTheSchemesUse) {
    // CalcCRC: 0x8005, preset 0x4F4E, most significant bit first.
    const ecc::Crc<> btts({16, 0x8005, 0x4F4E, false, false, 0});
    EXPECT_EQ(btts.compute("abc", 3), 0x6B11u);
    // With neither data nor final XOR the preset itself comes back.
    EXPECT_EQ(btts.compute("", 0), 0x4F4Eu);
    // CalculateECC_Page63_CRC32: register 1, shift right, XOR
    // 0x84088000 (the reflected 0x00011021), no final inversion.
    const ecc::Crc<> hcc({32, 0x00011021, 0x80000000, true, true, 0});
    // The model states its preset unreflected, so 0x80000000 is the value 1 in a register that
    // shifts right. The polynomial's bits 16, 12, 5 and 0 likewise become 15, 19, 26 and 31, which
    // is 0x84088000.
    EXPECT_EQ(hcc.compute("abc", 3), 0x03794644u);
    // CRC-16/MCRF4XX of 512 bytes, low byte.
    const ecc::Crc<> mcrf(ecc::crc_models::kCrc16Mcrf4xx);
    EXPECT_EQ(mcrf.compute(Bytes(512, 0).data(), 512) & 0xFF, 0x68u);
    EXPECT_EQ(mcrf.compute(Bytes(512, 0xFF).data(), 512) & 0xFF, 0x96u);
    // the PalmOne value = CRC-32/BZIP2 of all bytes but the last
    // four, XORed with the last four bytes taken most significant byte first;
    // check that equivalence with the register loop.
    const ecc::Crc<> bzip2(ecc::crc_models::kCrc32Bzip2);
    std::uint32_t tab[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t v = i << 24;
        // After eight shifts the entry is i * x^32 reduced by the polynomial. For i = 1 the bit
        // reaches the top after seven shifts and the eighth gives tab[1] = 0x04C11DB7.
        for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ 0x04C11DB7u : v << 1;
        tab[i] = v;
    }
    std::mt19937 rng(11125);
    const Bytes page = random_bytes(rng, 2048);
    // Loading the first four bytes complemented equals a preset of 0xFFFFFFFF XORed onto the first
    // 32 message bits. The casts to 32 bits come before the shift, so a byte of 0x80 or more
    // doesn't overflow a signed int.
    std::uint32_t r = ~((std::uint32_t{page[0]} << 24) | (std::uint32_t{page[1]} << 16) | (std::uint32_t{page[2]} << 8) | page[3]);
    // New bytes enter at the low end and reach the table index four steps later. The last four
    // bytes therefore never get there and stay XORed onto the register, which is why the CRC below
    // covers just 2044 of the 2048 bytes.
    for (std::size_t i = 4; i < page.size(); ++i) r = ((r << 8) | page[i]) ^ tab[r >> 24];
    const std::uint32_t palm = ~r;
    const std::uint32_t last = (std::uint32_t{page[2044]} << 24) | (std::uint32_t{page[2045]} << 16) |
                               (std::uint32_t{page[2046]} << 8) | page[2047];
    EXPECT_EQ(palm, static_cast<std::uint32_t>(bzip2.compute(page.data(), 2044)) ^ last);
}
