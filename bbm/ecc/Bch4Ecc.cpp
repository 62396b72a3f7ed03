// Bch4Ecc.cpp - binary BCH t = 4 over GF(2^13).
#include "ecc/Bch4Ecc.h"

#include "ecc/BchEncoder.h"

namespace ecc {
namespace {

// Eight message bytes per step: 8 tables of 256 rows of 8 bytes (16 KiB) per
// bit order, built at compile time.
constexpr unsigned kSlices = 8;
using Encoder = BchEncoder<13, kBch4T, kSlices>;

constexpr Encoder kNormal(kBch4FieldPoly, false);
constexpr Encoder kReflected(kBch4FieldPoly, true);
static_assert(kNormal.parity_bits() == kBch4ParityBits, "degree of the t = 4 generator");
static_assert(kNormal.generator().low_u64() == 0x14523043AB86ABull, "t = 4 generator");

}  // namespace

const BitPoly<53>& bch4_generator() { return kNormal.generator(); }

void bch4_parity_reflected(const std::uint8_t* msg, std::size_t len, std::uint8_t* out) {
    kReflected.engine().lsb_first(kReflected.remainder(msg, len), out, 7);
}

void bch4_parity_normal(const std::uint8_t* msg, std::size_t len, std::uint8_t* out) {
    kNormal.engine().msb_first(kNormal.remainder(msg, len), out, 7);
}

void make_ecc_512_4bit_v31(unsigned char* sector) {
    std::uint8_t p[7];
    bch4_parity_reflected(sector, 520, p);
    for (unsigned i = 0; i < 6; ++i) sector[520 + i] = p[i];
    sector[526] = static_cast<unsigned char>((sector[526] & 0xF0u) | (p[6] & 0x0Fu));
}

}  // namespace ecc
