// MeccHamming.h - the four-byte Hamming code of BBMgr_MPF_MECC.
//
// The parities of HammingParity.h over 512 bytes in two 12-bit words:
//  E: bit 0 CP0, bit 1 CP2, bit 2 CP4, bits 3..11 LP0, LP2, .., LP16;
//  O: bit 0 CP1, bit 1 CP3, bit 2 CP5, bits 3..11 LP1, LP3, .., LP17;
//  ecc[0] = ~(O >> 8), ecc[1] = ~O, ecc[2] = ~(E >> 8), ecc[3] = ~E.
#ifndef ECC_MECCHAMMING_H
#define ECC_MECCHAMMING_H

#include <cstdint>

#include "ecc/HammingParity.h"

namespace ecc {

// MeccHamming of data[0..511] into ecc[0..3].
void mecc_hamming512(const unsigned char* data, unsigned char* ecc);

// What BBMgr_MPF_MECC::ComputeECC_V1(page, ecc, offset) computes: the code of
// page[offset] .. page[offset + 511] into ecc[0..3].
void ComputeMeccEcc(const unsigned char* page, unsigned char* ecc, int offset);

void mecc_pack(const HammingParity& h, std::uint8_t* ecc);

}  // namespace ecc

#endif
