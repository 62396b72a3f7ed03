// Bch8Ecc.h - binary BCH code with t = 8 over GF(2^13).
//
// Field polynomial x^13 + x^4 + x^3 + x + 1 (0x201B), generator of degree
// 104 (lcm of the minimal polynomials of alpha^1 .. alpha^16), 104 parity
// bits in 13 bytes, parity r(x) = m(x) x^104 mod g(x).  Not inverted: an
// all-zero message has all-zero parity.
//
//  * normal form:    message bytes enter bit 7 first; parity byte P[j] bit
//                    7 - c is r(103 - 8j - c) (P[0] bit 7 = r103).
//  * reflected form: message bytes enter bit 0 first; parity byte Q[i] bit b
//                    is r(8i + b) (Q[0] bit 0 = r0).  It equals the normal
//                    form of the message with every byte bit-reversed, with
//                    the 13 parity bytes in reverse order.
#ifndef ECC_BCH8ECC_H
#define ECC_BCH8ECC_H

#include <cstddef>
#include <cstdint>

#include "ecc/BitPoly.h"

namespace ecc {

constexpr std::uint32_t kBch8FieldPoly = 0x201B;
constexpr unsigned kBch8T = 8;
constexpr unsigned kBch8ParityBytes = 13;

// The generator g(x), degree 104 (bit i = coefficient of x^i).
const BitPoly<105>& bch8_generator();

// Normal-form parity of len message bytes into parity[0..12].
void bch8_parity_normal(const std::uint8_t* msg, std::size_t len, std::uint8_t* parity);

// Reflected-form parity of len message bytes into parity[0..12].
void bch8_parity_reflected(const std::uint8_t* msg, std::size_t len, std::uint8_t* parity);

// BBMgr_Skip_Partition_Table::Ecc_13B_BCH: reflected-form parity of the
// message made of data[0..length-1] after the two reorderings:
// the two bytes of every pair 2k, 2k+1 below 512 exchanged, and bytes 512 and
// 514 exchanged.  data is not changed and no copy is made.  Defined for
// 515 <= length <= 1024 (the caller passes 515); for a shorter length only the
// exchanges that stay inside the message are made, and a longer message is
// encoded whole.  Writes 13 bytes to parity.  The scheme wraps this function.
void Ecc_13B_BCH(const unsigned char* data, unsigned char* parity, int length);

}  // namespace ecc

#endif
