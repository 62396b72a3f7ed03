// SmEcc512.h - the SmartMedia 512-byte Hamming code and the
// framework's error-correction routines.
//
// HammingParity (HammingParity.h) over 512 bytes, packed as SmEcc512:
//   byte 0: LP7 .. LP0; byte 1: LP15 .. LP8; byte 2: CP5 .. CP0 LP17 LP16.
//
// The framework routines keep their global names and their one result
// buffer, the global ecc_gen.
#ifndef ECC_SMECC512_H
#define ECC_SMECC512_H

#include <cstdint>

#include "ecc/HammingParity.h"

// Code of the last EccGen3 or make_ecc_512 call.
extern unsigned char ecc_gen[3];

// SmEcc512 of data[0..511] into ecc_gen; with invert true each byte is stored
// complemented (512 bytes of 0xFF then give FF FF FF).
void EccGen3(const unsigned char* data, bool invert);

// The plain SmEcc512 of data[0..511] read with byte i taken from index i ^ 3
// (each 4-byte group reversed), into ecc_gen.  data is not changed.
void make_ecc_512(unsigned char* data);

// The inverted SmEcc512 of data[0..511] into out[0..2] (ecc_gen untouched).
void EccGen_S(unsigned char* data, unsigned char* out);

// For 256 16-bit words, each taken low byte first (the byte at the lower
// address is bits 0..7, whatever the host order): the odd bits 15, 13, .., 1
// into a[i] (bit 7 .. bit 0), the even bits 14, 12, .., 0 into b[i].
void stream_split(unsigned short* words, unsigned char* a, unsigned char* b);

// The SmartMedia 256-byte code (SmEcc256.h) of each of the 256-byte streams
// a and b, as a 16-byte spare image: 8 bytes 0xFF, a's 3 bytes, b's 3
// bytes, 2 bytes 0xFF.
void yaffs_ECCCalculate(const unsigned char* a, const unsigned char* b, unsigned char* out);

// The spare image of a 512-byte page of a 16-bit bus (256 words): the page
// split into its odd and even bit streams, then yaffs_ECCCalculate.
void EccGen_IMI6B(unsigned short* page, unsigned char* out);

namespace ecc {

// SmEcc512 packing of the parities of a 512-byte block.
void sm_ecc512_pack(const HammingParity& h, std::uint8_t* out, bool invert);

// SmEcc512 of data[0..511] into out[0..2].
void sm_ecc512(const std::uint8_t* data, std::uint8_t* out, bool invert);

}  // namespace ecc

#endif
