// Imx51BchEcc.h - the i.MX51 NAND controller's layout of the BCH codes over
// GF(2^13) (x^13 + x^4 + x^3 + x + 1).
//
// The controller reads a chunk as little-endian 16-bit words, complemented,
// each from bit 15 down; it stores the complemented remainder highest degree
// first, padded with one bits, cut into 16-bit words kept low byte first.
// An all-0xFF chunk therefore has an all-0xFF code.
#ifndef ECC_IMX51BCHECC_H
#define ECC_IMX51BCHECC_H

#include <cstddef>
#include <cstdint>

namespace ecc {

// t = 8 (generator of degree 104): 524 protected bytes, 14 code bytes.
constexpr std::size_t kImx51Bch8DataBytes = 524;
constexpr std::size_t kImx51Bch8CodeBytes = 14;
// t = 4 (generator of degree 52): 520 protected bytes, 8 code bytes.
constexpr std::size_t kImx51Bch4DataBytes = 520;
constexpr std::size_t kImx51Bch4CodeBytes = 8;

// The 14 code bytes of data[0..523].
void ECC_Skip_MX51_14BYTE(const std::uint8_t* data, std::uint8_t* code);
// The 8 code bytes of data[0..519].
void ECC_Skip_iMX51_8BYTE(const std::uint8_t* data, std::uint8_t* code);

}  // namespace ecc

#endif
