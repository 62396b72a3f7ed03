// ImxHammingEcc.cpp - the i.MX boot Hamming code.
#include "ecc/ImxHammingEcc.h"

namespace ecc {

void parity_code(char c, int* bits) {
    const unsigned v = static_cast<unsigned char>(c);
    int x = 0;
    for (unsigned k = 0; k < 8; ++k) {
        bits[k] = static_cast<int>((v >> k) & 1u);
        x ^= bits[k];
    }
    bits[8] = x;
}

std::uint32_t imx_ecc512_pack(const HammingParity& h) {
    const std::uint32_t nlp = ~h.lp_word();  // bit k = ~LP(k)
    const std::uint32_t ncp = ~static_cast<std::uint32_t>(h.cp) & 0x3Fu;
    return ((nlp >> 2) & 0xFFFFu) | (ncp << 16) | ((nlp & 0x3u) << 22);
}

std::uint32_t imx_ecc3_pack(const HammingParity& h) {
    const std::uint32_t nlp = ~h.lp_word();
    const std::uint32_t ncp = ~static_cast<std::uint32_t>(h.cp) & 0x3Fu;
    return ((nlp >> 2) & 0x3u) | (ncp << 2) | ((nlp & 0x3u) << 8);
}

int make_ecc_512byte(const unsigned char* data) { return static_cast<int>(imx_ecc512_pack(hamming_parity(data, 512))); }

int make_ecc_3byte(const unsigned char* data) { return static_cast<int>(imx_ecc3_pack(hamming_parity(data, 3))); }

}  // namespace ecc
