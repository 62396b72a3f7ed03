// BinaryGaloisField.cpp .
#include "ecc/BinaryGaloisField.h"

#include "ecc/ReedSolomon.h"

namespace ecc {
namespace {

constexpr std::uint32_t kPrimitive[17] = {0,    0,    7,    11,   19,    37,    67,    137,  285,
                                          529,  1033, 2053, 4179, 8219, 17475, 32771, 69643};

// Two symbols per step: 2 tables of 1024 rows of 16 bytes (32 KiB).
using Encoder = RsEncoder<10, 0x409, 1, 8, 2>;
constexpr Encoder kRs{};

constexpr bool generator_matches() {
    const std::uint32_t g[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 1};
    for (unsigned i = 0; i < 9; ++i)
        if (kRs.generator(i) != g[i]) return false;
    return true;
}
static_assert(generator_matches(), "generator");

}  // namespace

std::uint32_t BinaryGaloisField::PrimitivePolynomial(unsigned m) { return m <= 16 ? kPrimitive[m] : 0u; }

BinaryGaloisField::BinaryGaloisField(unsigned m)
    : polynomial(PrimitivePolynomial(m)),
      alpha(2),
      size(m <= 16 ? (std::uint32_t{1} << m) : 0u),
      elements{},
      powerTable{},
      logTable{} {
    for (std::uint32_t i = 0; i < size && i < kTableSize; ++i) elements[i] = static_cast<std::uint16_t>(i);
    if (size < 4) return;
    powerTable[0] = 1;
    logTable[0] = 1;
    std::uint32_t prev = 1;
    for (std::uint32_t i = 1; i < size; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(Multiply(prev, alpha));
        if (i < kTableSize) powerTable[i] = static_cast<std::uint16_t>(v);
        if (v < kTableSize) logTable[v] = static_cast<std::uint16_t>(i);
        prev = v;
    }
}

BinaryGaloisField::BinaryGaloisField(const BinaryGaloisField& other) = default;
BinaryGaloisField& BinaryGaloisField::operator=(const BinaryGaloisField& other) = default;

int BinaryGaloisField::Order(unsigned long x) {
    const std::uint32_t v = static_cast<std::uint32_t>(x);
    for (int j = 31; j >= 1; --j)
        if ((v >> j) & 1u) return j;
    return 0;
}

unsigned long BinaryGaloisField::Multiply(unsigned long a, unsigned long b) const {
    const std::uint32_t aa = static_cast<std::uint32_t>(a) & 0xFFFFu;
    const std::uint32_t bb = static_cast<std::uint32_t>(b);
    std::uint32_t prod = 0;
    for (unsigned j = 0; j < 16; ++j)
        if ((aa >> j) & 1u) prod ^= bb << j;
    const int dp = Order(polynomial);
    const int dprod = Order(prod);
    if (dp > 0 && dprod >= dp)
        for (int j = dprod; j >= dp; --j)
            if ((prod >> j) & 1u) prod ^= polynomial << (j - dp);
    return prod;
}

unsigned short BinaryGaloisField::AlphaFromIndex(int i) const {
    const int n = static_cast<int>(size) - 1;
    if (n <= 0) return 0;
    int r = i % n;
    if (r < 0) r += n;
    return r < static_cast<int>(kTableSize) ? powerTable[r] : 0;
}

ReedSolomonCode::ReedSolomonCode() : n(520), k(512), t(4), generator{}, field(10) {
    // The construction, with a copy of the field.
    const BinaryGaloisField f(field);
    generator[0] = 1;
    for (std::uint32_t i = 1; i <= 2 * t; ++i) {
        generator[i] = 1;
        for (std::uint32_t j = i - 1; j >= 1; --j) {
            if (generator[j] != 0)
                generator[j] = static_cast<std::uint32_t>(f.Multiply(f.AlphaFromIndex(static_cast<int>(i)), generator[j])) ^
                               generator[j - 1];
            else
                generator[j] = generator[j - 1];
        }
        generator[0] = f.AlphaFromIndex(static_cast<int>(i * (i + 1) / 2));
    }
}

void rs1024_parity(const unsigned char* data, std::uint32_t* p) {
    Encoder::State s = kRs.start();
    kRs.update(s, data, 512);
    for (unsigned i = 0; i < 8; ++i) p[i] = kRs.parity(s, i);
}

void rs1024_pack(const std::uint32_t* p, unsigned char* out) {
    for (unsigned half = 0; half < 2; ++half) {
        std::uint64_t v = 0;  // 40 bits: four symbols
        for (unsigned j = 0; j < 4; ++j) v |= std::uint64_t{p[4 * half + j] & 0x3FFu} << (10 * j);
        for (unsigned b = 0; b < 5; ++b) out[5 * half + b] = static_cast<unsigned char>(v >> (8 * b));
    }
}

void ReedSolomonCode::Encode(const unsigned char* data, unsigned char* parity) const {
    std::uint32_t p[8];
    rs1024_parity(data, p);
    rs1024_pack(p, parity);
}

}  // namespace ecc
