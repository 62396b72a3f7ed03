// Bch4Ecc.h - binary BCH code with t = 4 over GF(2^13).
//
// Field polynomial x^13 + x^4 + x^3 + x + 1 (0x201B), generator of degree 52
// (lcm of the minimal polynomials of alpha^1 .. alpha^8, 0x14523043AB86AB),
// parity R(x) = M(x) x^52 mod g(x), 52 bits r51 .. r0.
#ifndef ECC_BCH4ECC_H
#define ECC_BCH4ECC_H

#include <cstddef>
#include <cstdint>

#include "ecc/BitPoly.h"

namespace ecc {

constexpr std::uint32_t kBch4FieldPoly = 0x201B;
constexpr unsigned kBch4T = 4;
constexpr unsigned kBch4ParityBits = 52;

// The generator g(x), degree 52 (bit i = coefficient of x^i).
const BitPoly<53>& bch4_generator();

// Parity of len bytes taken least significant bit first (the serial stream
//): the stream r51, r50, .., r0 packed least significant bit
// first into out[0..6] (out[0] bit 0 = r51, out[6] bits 0..3 = r3..r0, bits
// 4..7 of out[6] are 0).
void bch4_parity_reflected(const std::uint8_t* msg, std::size_t len, std::uint8_t* out);

// Parity of len bytes taken most significant bit first: r51 .. r0 packed
// most significant bit first into out[0..6] (out[6] bits 3..0 are 0).
void bch4_parity_normal(const std::uint8_t* msg, std::size_t len, std::uint8_t* out);

// Code of one 528-byte sector of BBMgr_MTK_WCT_V310, in place: the message is
// sector bytes 0..519 in stream order; the 52 parity bits go to bytes
// 520..525 and the low nibble of byte 526.  Nothing else is written.
void make_ecc_512_4bit_v31(unsigned char* sector);

}  // namespace ecc

#endif
