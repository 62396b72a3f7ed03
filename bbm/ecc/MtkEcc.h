// MtkEcc.h - the Hamming-style codes the MTK NAND driver checks in the
// spare area of a page.
//
// All three are built from the same two sums over the one bits of a block,
// a bit at byte i, bit j (0 = least significant) having position
// p = 8 i + j:
//   A = XOR of p over the one bits,
//   B = XOR of (p XOR all-ones) over the one bits
//     = A, or A XOR all-ones when the block has an odd number of one bits.
// In the Hamming core's terms A is (LP(2j+1) for every index bit j) above
// (CP1, CP3, CP5), so nothing but the core's parities is needed.
#ifndef ECC_MTKECC_H
#define ECC_MTKECC_H

#include <cstdint>

namespace ecc {

// 512 bytes in, 4 bytes out: B low, B high (4 bits), A low, A high (4 bits).
void mtk_ecc512(const std::uint8_t* data, std::uint8_t* ecc);

// 256 bytes in, 3 bytes out: the 24-bit value (~B << 12) | ~A (11 bits
// each), high byte first.
void mtk_ecc256_v2(const std::uint8_t* data, std::uint8_t* ecc);

// 8 bytes in, 2 bytes out: B XOR 0x7F (7 bits), A XOR 0x7F (6 bits).
void mtk_ecc8_v2(const std::uint8_t* data, std::uint8_t* ecc);

}  // namespace ecc

#endif
