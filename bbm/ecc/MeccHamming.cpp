// MeccHamming.cpp - the Hamming code of BBMgr_MPF_MECC.
#include "ecc/MeccHamming.h"

namespace ecc {

void mecc_pack(const HammingParity& h, std::uint8_t* ecc) {
    const std::uint32_t cp = h.cp;
    const std::uint32_t e = (cp & 1u) | ((cp >> 1) & 2u) | ((cp >> 2) & 4u) | ((h.lp_even & 0x1FFu) << 3);
    const std::uint32_t o = ((cp >> 1) & 1u) | ((cp >> 2) & 2u) | ((cp >> 3) & 4u) | ((h.lp_odd & 0x1FFu) << 3);
    ecc[0] = static_cast<std::uint8_t>(~(o >> 8) & 0xFFu);
    ecc[1] = static_cast<std::uint8_t>(~o & 0xFFu);
    ecc[2] = static_cast<std::uint8_t>(~(e >> 8) & 0xFFu);
    ecc[3] = static_cast<std::uint8_t>(~e & 0xFFu);
}

void mecc_hamming512(const unsigned char* data, unsigned char* ecc) { mecc_pack(hamming_parity(data, 512), ecc); }

void ComputeMeccEcc(const unsigned char* page, unsigned char* ecc, int offset) { mecc_hamming512(page + offset, ecc); }

}  // namespace ecc
