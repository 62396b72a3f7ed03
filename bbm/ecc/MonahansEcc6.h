// MonahansEcc6.h - the 6-byte spare-area code of the Monahans relocation
// table page: two interleaved 22-bit Hamming codes over a 512-byte sector
// read as 256 little-endian 16-bit words (even word bits form code A, odd
// bits code B).
#ifndef ECC_MONAHANSECC6_H
#define ECC_MONAHANSECC6_H

#include <cstdint>

namespace ecc {

// Code of one 512-byte sector.  wordBytes 1: the sector is in the device's
// byte order; 2: the buffer holds 16-bit bus words high byte first (each
// buffer pair is one word).  Both give the code of the device's byte order.
// Writes code[0..5]; nothing is inverted.
void ECC_Monahans_6BYTE(const unsigned char* sector, unsigned char* code, unsigned char wordBytes);

}  // namespace ecc

#endif
