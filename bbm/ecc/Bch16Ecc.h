// Bch16Ecc.h - binary BCH code with t = 16 over GF(2^15) for the boot-ROM
// table page of the Monahans-family targets, fast form.
//
// Field polynomial x^15 + x + 1 (0x8003), generator of degree 240 (lcm of
// the minimal polynomials of alpha^1 .. alpha^32), 30 check bytes per 2080
// data bytes.  The class BCH of the boot ROM (field tables, polynomial
// arithmetic, bit-serial remainder) is in MonahansBch.h; CalBootRomEcc gives
// the same check bytes through the table-driven engine.
#ifndef ECC_BCH16ECC_H
#define ECC_BCH16ECC_H

#include <cstddef>
#include <cstdint>

#include "ecc/BitPoly.h"

namespace ecc {

constexpr std::uint32_t kBch16FieldPoly = 0x8003;
constexpr unsigned kBch16T = 16;
constexpr unsigned kBootRomDataBytes = 2080;
constexpr unsigned kBootRomCheckBytes = 30;

// The generator g(x), degree 240 (bit i = coefficient of x^i).
const BitPoly<241>& bch16_generator();

// Check bytes of len bytes taken least significant bit first (byte 0 bit 0
// the highest coefficient of the codeword): check[i] holds the remainder's
// coefficients x^(8i) .. x^(8i+7), x^(8i) in bit 7.  30 bytes.
void bch16_parity_reflected(const std::uint8_t* msg, std::size_t len, std::uint8_t* check);

// CalBootRomEcc(data, check): the 30 check bytes of data[0..2079].  Reads
// exactly 2080 bytes.  Keeps no state, so it may be called from anywhere.
void CalBootRomEcc(const unsigned char* data, unsigned char* check);

}  // namespace ecc

#endif
