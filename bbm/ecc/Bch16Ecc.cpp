// Bch16Ecc.cpp - binary BCH t = 16 over GF(2^15), fast form.
//
// The routine divides 16640 data bits one by one by the degree-240
// generator; here the same remainder is computed four bytes per step from
// tables built at compile time (4 tables of 256 rows of 32 bytes, 32 KiB).
#include "ecc/Bch16Ecc.h"

#include "ecc/BchEncoder.h"

namespace ecc {
namespace {

constexpr unsigned kSlices = 4;
using Encoder = BchEncoder<15, kBch16T, kSlices>;
static_assert(Encoder::kWords == 4, "240 parity bits in four words");

constexpr Encoder kReflected(kBch16FieldPoly, true);
static_assert(kReflected.parity_bits() == 240, "degree of the t = 16 generator");

}  // namespace

const BitPoly<241>& bch16_generator() { return kReflected.generator(); }

void bch16_parity_reflected(const std::uint8_t* msg, std::size_t len, std::uint8_t* check) {
    std::uint8_t l[kBootRomCheckBytes];
    kReflected.engine().lsb_first(kReflected.remainder(msg, len), l, kBootRomCheckBytes);
    // l[k] bit b is r(239 - 8k - b); check[i] bit 7 - m is r(8i + m).
    for (unsigned i = 0; i < kBootRomCheckBytes; ++i) check[i] = l[kBootRomCheckBytes - 1 - i];
}

void CalBootRomEcc(const unsigned char* data, unsigned char* check) {
    bch16_parity_reflected(data, kBootRomDataBytes, check);
}

}  // namespace ecc
