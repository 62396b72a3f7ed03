// NfcRsEcc.h - the i.MX NAND-controller Reed-Solomon code.
//
// GF(2^9), field polynomial x^9 + x^4 + 1 (0x211), generator (x - alpha^1)
// .. (x - alpha^8): four correctable 9-bit symbols.  The 519 input bytes
// (512 data bytes and spare bytes 0..6 of an NfcInterleavedPage sector) are
// inverted, read as a bit stream least significant bit first and cut into
// 462 9-bit symbols (the last has 3 stream bits); the 8 parity symbols are
// packed by calc_spare into 9 inverted bytes.
#ifndef ECC_NFCRSECC_H
#define ECC_NFCRSECC_H

#include <cstdint>

namespace ecc {

constexpr unsigned kNfcRsInputBytes = 519;
constexpr unsigned kNfcRsEccBytes = 9;

// The generator coefficients g0 .. g8 (g8 = 1) as field elements.
std::uint32_t nfc_rs_generator(unsigned i);

// The 8 parity symbols p_0 .. p_7 of data[0..518] (the byte after them is
// not read).
void nfc_rs_parity(const unsigned char* data, std::uint32_t* parity);

// The 9 code bytes of data[0..518] into ecc[0..8].
void nfc_rs_ecc(const unsigned char* data, unsigned char* ecc);

// ComputeNFC_ECC_IMX35 / ComputeNFC_ECC_IMX25 (without the debug line): the
// code of page[offset] .. page[offset + 518] into ecc[0..8].
void ComputeNfcRsEcc(const unsigned char* page, unsigned char* ecc, int offset);

// calc_spare: packs the 2n parity symbols parity[2n-1] .. parity[0] (9 bits
// each, parity[2n-1] first, each least significant bit first) into
// ceil(18n / 8) bytes, least significant bit first, and stores them inverted
// at out[519] onward (n = 4: out[519] .. out[527]).  Returns 0.
int calc_spare(int n, const unsigned int* parity, unsigned char* out);

}  // namespace ecc

#endif
