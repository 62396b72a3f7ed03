// ImxHammingEcc.h - the i.MX boot Hamming code.
//
// The parities of HammingParity.h, every bit stored complemented:
//  512 bytes, 24 bits: bits 0..15 ~LP2..~LP17, bits 16..21 ~CP0..~CP5,
//                      bit 22 ~LP0, bit 23 ~LP1;
//  3 bytes, 10 bits:   bits 0..1 ~LP2, ~LP3, bits 2..7 ~CP0..~CP5,
//                      bit 8 ~LP0, bit 9 ~LP1.
#ifndef ECC_IMXHAMMINGECC_H
#define ECC_IMXHAMMINGECC_H

#include <cstdint>

#include "ecc/HammingParity.h"

namespace ecc {

// bits[k] = bit k of c for k = 0..7, bits[8] = the XOR of those eight bits.
void parity_code(char c, int* bits);

// The 24-bit code of data[0..511].
int make_ecc_512byte(const unsigned char* data);

// The 10-bit code of data[0..2].
int make_ecc_3byte(const unsigned char* data);

// Packings of the parities of a 512-byte and of a 3-byte block.
std::uint32_t imx_ecc512_pack(const HammingParity& h);
std::uint32_t imx_ecc3_pack(const HammingParity& h);

}  // namespace ecc

#endif
