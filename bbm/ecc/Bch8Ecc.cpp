// Bch8Ecc.cpp - binary BCH t = 8 over GF(2^13).
#include "ecc/Bch8Ecc.h"

#include "ecc/BchEncoder.h"

namespace ecc {
namespace {

// Eight message bytes per step: 8 tables of 256 rows of 16 bytes (32 KiB) per
// bit order, built at compile time.
constexpr unsigned kSlices = 8;
using Encoder = BchEncoder<13, kBch8T, kSlices>;
static_assert(Encoder::kWords == 2, "104 parity bits in two words");

constexpr Encoder kNormal(kBch8FieldPoly, false);
constexpr Encoder kReflected(kBch8FieldPoly, true);
static_assert(kNormal.parity_bits() == 104, "degree of the t = 8 generator");

void reflected_out(const Encoder::State& s, std::uint8_t* parity) {
    std::uint8_t p[kBch8ParityBytes];
    kReflected.engine().msb_first(s, p, kBch8ParityBytes);
    for (unsigned i = 0; i < kBch8ParityBytes; ++i) parity[i] = p[kBch8ParityBytes - 1 - i];
}

}  // namespace

const BitPoly<105>& bch8_generator() { return kNormal.generator(); }

void bch8_parity_normal(const std::uint8_t* msg, std::size_t len, std::uint8_t* parity) {
    const Encoder::State s = kNormal.remainder(msg, len);
    kNormal.engine().msb_first(s, parity, kBch8ParityBytes);
}

void bch8_parity_reflected(const std::uint8_t* msg, std::size_t len, std::uint8_t* parity) {
    reflected_out(kReflected.remainder(msg, len), parity);
}

void Ecc_13B_BCH(const unsigned char* data, unsigned char* parity, int length) {
    const std::size_t len = length > 0 ? static_cast<std::size_t>(length) : 0u;
    const auto& eng = kReflected.engine();
    Encoder::State s = eng.start();
    // Reordering 1: the pairs below 512 exchanged.
    const std::size_t paired = (len < 512 ? len : 512) & ~std::size_t{1};
    eng.update_swizzled<1>(s, data, paired);
    if (len >= 515) {
        // Reordering 2: bytes 512 .. 514 in reverse order.
        const std::uint8_t mid[3] = {data[514], data[513], data[512]};
        eng.update(s, mid, 3);
        eng.update(s, data + 515, len - 515);
    } else {
        eng.update(s, data + paired, len - paired);
    }
    reflected_out(s, parity);
}

}  // namespace ecc
