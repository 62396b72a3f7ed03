// Imx51BchEcc.cpp - the i.MX51 chunk codes on the module's BCH engine.
#include "ecc/Imx51BchEcc.h"

#include "ecc/BchEncoder.h"

namespace ecc {
namespace {

constexpr std::uint32_t kFieldPoly = 0x201B;
// Two message bytes per step keep the tables small (both codes together
// well under 16 KiB); the chunks are short and rarely computed.
constexpr unsigned kSlices = 2;
constexpr BchEncoder<13, 8, kSlices> kT8(kFieldPoly, false);
constexpr BchEncoder<13, 4, kSlices> kT4(kFieldPoly, false);
static_assert(kT8.parity_bits() == 104, "degree of the t = 8 generator");
static_assert(kT4.parity_bits() == 52, "degree of the t = 4 generator");

template <class Enc>
void Layout(const Enc& enc, const std::uint8_t* data, std::size_t n, unsigned t, std::size_t codeBytes,
            std::uint8_t* code) {
    // The controller complements the data before it divides.
    std::uint8_t inv[kImx51Bch8DataBytes];
    for (std::size_t i = 0; i < n; ++i) inv[i] = static_cast<std::uint8_t>(~data[i]);
    auto s = enc.engine().start();
    // Little-endian words from bit 15 down: the two bytes of each word
    // exchanged, each byte most significant bit first.
    enc.engine().template update_swizzled<1>(s, inv, n);
    std::uint8_t r[16] = {};
    enc.engine().msb_first(s, r, codeBytes);
    std::uint8_t str[16] = {};
    for (std::size_t k = 0; k < 8 * codeBytes; ++k) {
        const bool one = k < 13u * t ? !((r[k / 8] >> (7 - k % 8)) & 1u) : true;
        if (one) str[k / 8] = static_cast<std::uint8_t>(str[k / 8] | (0x80u >> (k % 8)));
    }
    for (std::size_t k = 0; k + 1 < codeBytes; k += 2) {
        code[k] = str[k + 1];
        code[k + 1] = str[k];
    }
}

}  // namespace

void ECC_Skip_MX51_14BYTE(const std::uint8_t* data, std::uint8_t* code) {
    Layout(kT8, data, kImx51Bch8DataBytes, 8, kImx51Bch8CodeBytes, code);
}

void ECC_Skip_iMX51_8BYTE(const std::uint8_t* data, std::uint8_t* code) {
    Layout(kT4, data, kImx51Bch4DataBytes, 4, kImx51Bch4CodeBytes, code);
}

}  // namespace ecc
