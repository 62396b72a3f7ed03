// SmEcc256.cpp - SmartMedia 256-byte Hamming code.
#include "ecc/SmEcc256.h"

namespace ecc {

// Turns the line and column parities of 256-byte blocks into three stored code bytes, complemented
// on the way out. The SmartMediaEcc21 path packs whole parity words directly, while trans_result
// interleaves two split parity registers without complementing: reg3 = 0x80 gives ecc1 = 0x80,
// reg2 = 0x08 gives ecc2 = 0x40.
void trans_result(unsigned char reg2, unsigned char reg3, unsigned char* ecc1, unsigned char* ecc2) {
    unsigned e1 = 0, e2 = 0;
    for (unsigned k = 0; k < 4; ++k) {
        e1 |= ((reg3 >> (7 - k)) & 1u) << (7 - 2 * k);
        e1 |= ((reg2 >> (7 - k)) & 1u) << (6 - 2 * k);
        e2 |= ((reg3 >> (3 - k)) & 1u) << (7 - 2 * k);
        e2 |= ((reg2 >> (3 - k)) & 1u) << (6 - 2 * k);
    }
    *ecc1 = static_cast<unsigned char>(e1);
    *ecc2 = static_cast<unsigned char>(e2);
}

void sm_ecc256_pack(const HammingParity& h, std::uint8_t* out) {
    const std::uint32_t lp = h.lp_word();  // LP0 .. LP15
    out[0] = static_cast<std::uint8_t>(~(lp >> 8) & 0xFFu);
    out[1] = static_cast<std::uint8_t>(~lp & 0xFFu);
    // The two low bits carry no parity and stay 1, so all-zero parities pack to FF FF FF.
    out[2] = static_cast<std::uint8_t>(((~h.cp & 0x3Fu) << 2) | 0x3u);
}

void SmartMediaEcc21(const unsigned char* data, unsigned char* ecc1, unsigned char* ecc2, unsigned char* ecc3) {
    std::uint8_t e[3];
    sm_ecc256_pack(hamming_parity(data, 256), e);
    *ecc1 = e[0];
    *ecc2 = e[1];
    *ecc3 = e[2];
}

}  // namespace ecc
