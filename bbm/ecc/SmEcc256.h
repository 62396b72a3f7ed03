// SmEcc256.h - the SmartMedia 256-byte Hamming code.
//
// The parities of HammingParity.h over 256 bytes (LP0..LP15, CP0..CP5),
// every bit stored complemented:
//   ecc1 = ~LP15 .. ~LP8; ecc2 = ~LP7 .. ~LP0; ecc3 = ~CP5 .. ~CP0, 1, 1.
#ifndef ECC_SMECC256_H
#define ECC_SMECC256_H

#include <cstdint>

#include "ecc/HammingParity.h"

namespace ecc {

// SmartMediaEcc21: reads data[0..255], writes one byte to each output.
void SmartMediaEcc21(const unsigned char* data, unsigned char* ecc1, unsigned char* ecc2, unsigned char* ecc3);

// trans_result: the interleaving step (uncomplemented).  reg2 bit j =
// LP(2j), reg3 bit j = LP(2j+1); ecc1 = LP15 .. LP8, ecc2 = LP7 .. LP0.
void trans_result(unsigned char reg2, unsigned char reg3, unsigned char* ecc1, unsigned char* ecc2);

// The packing of the parities of a 256-byte block: out = ecc1, ecc2, ecc3.
void sm_ecc256_pack(const HammingParity& h, std::uint8_t* out);

}  // namespace ecc

#endif
