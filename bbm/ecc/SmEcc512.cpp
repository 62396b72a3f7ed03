// SmEcc512.cpp - SmartMedia 512-byte Hamming code and the
// framework routines EccGen3, make_ecc_512 and ecc_gen.
#include "ecc/SmEcc512.h"

#include "ecc/SmEcc256.h"

unsigned char ecc_gen[3];

namespace ecc {

void sm_ecc512_pack(const HammingParity& h, std::uint8_t* out, bool invert) {
    const std::uint32_t lp = h.lp_word();  // LP0 .. LP17
    const std::uint8_t x = invert ? 0xFFu : 0x00u;
    out[0] = static_cast<std::uint8_t>((lp & 0xFFu) ^ x);
    out[1] = static_cast<std::uint8_t>(((lp >> 8) & 0xFFu) ^ x);
    out[2] = static_cast<std::uint8_t>((((h.cp & 0x3Fu) << 2) | ((lp >> 16) & 0x3u)) ^ x);
}

void sm_ecc512(const std::uint8_t* data, std::uint8_t* out, bool invert) {
    sm_ecc512_pack(hamming_parity(data, 512), out, invert);
}

}  // namespace ecc

void EccGen3(const unsigned char* data, bool invert) { ecc::sm_ecc512(data, ecc_gen, invert); }

void make_ecc_512(unsigned char* data) {
    // Reading byte i from i ^ 3 moves every odd-parity byte's index by XOR 3:
    // the index XOR changes by 3 when the number of odd-parity bytes (the
    // total parity) is odd; the column parities do not change.
    ecc::HammingParity h = ecc::hamming_parity(data, 512);
    if (h.total_parity()) {
        h.lp_odd ^= 3u;
        h.lp_even ^= 3u;
    }
    ecc::sm_ecc512_pack(h, ecc_gen, false);
}

void EccGen_S(unsigned char* data, unsigned char* out) { ecc::sm_ecc512(data, out, true); }

void stream_split(unsigned short* words, unsigned char* a, unsigned char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(words);
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned w = static_cast<unsigned>(p[2 * i]) | (static_cast<unsigned>(p[2 * i + 1]) << 8);
        unsigned odd = 0, even = 0;
        for (unsigned k = 0; k < 8; ++k) {
            odd |= ((w >> (2 * k + 1)) & 1u) << k;
            even |= ((w >> (2 * k)) & 1u) << k;
        }
        a[i] = static_cast<unsigned char>(odd);
        b[i] = static_cast<unsigned char>(even);
    }
}

void yaffs_ECCCalculate(const unsigned char* a, const unsigned char* b, unsigned char* out) {
    for (unsigned i = 0; i < 16; ++i) out[i] = 0xFF;
    ecc::SmartMediaEcc21(a, out + 8, out + 9, out + 10);
    ecc::SmartMediaEcc21(b, out + 11, out + 12, out + 13);
}

void EccGen_IMI6B(unsigned short* page, unsigned char* out) {
    unsigned char a[256], b[256];
    stream_split(page, a, b);
    yaffs_ECCCalculate(a, b, out);
}
