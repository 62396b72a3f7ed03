// NfcRsEcc.cpp - the i.MX NAND-controller Reed-Solomon code.
#include "ecc/NfcRsEcc.h"

#include "ecc/ReedSolomon.h"

namespace ecc {
namespace {

// Four symbols per step: 4 tables of 512 rows of 16 bytes (32 KiB).
using Encoder = RsEncoder<9, 0x211, 1, 8, 4>;
constexpr Encoder kRs{};

// g_i as powers of alpha.
constexpr bool generator_matches() {
    const Gf2m f(9, 0x211);
    const int logs[8] = {36, 427, 227, 130, 112, 121, 209, 400};
    for (unsigned i = 0; i < 8; ++i)
        if (kRs.generator(i) != f.alpha_pow(logs[i])) return false;
    return kRs.generator(8) == 1;
}
static_assert(generator_matches(), "generator");

std::uint64_t load_le64_inv(const unsigned char* p) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 8; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return ~v;
}

}  // namespace

std::uint32_t nfc_rs_generator(unsigned i) { return kRs.generator(i); }

void nfc_rs_parity(const unsigned char* data, std::uint32_t* parity) {
    Encoder::State s = kRs.start();
    // 57 groups of 9 bytes = 8 symbols each (bytes 0 .. 512, symbols 0 .. 455).
    const unsigned char* p = data;
    std::uint32_t sym[8];
    for (unsigned g = 0; g < 57; ++g, p += 9) {
        const std::uint64_t lo = load_le64_inv(p);
        const std::uint32_t hi = static_cast<std::uint32_t>(~p[8] & 0xFFu);
        for (unsigned j = 0; j < 7; ++j) sym[j] = static_cast<std::uint32_t>((lo >> (9 * j)) & 0x1FFu);
        sym[7] = static_cast<std::uint32_t>(lo >> 63) | (hi << 1);
        kRs.update(s, sym, 8);
    }
    // Bytes 513 .. 518: 48 stream bits = symbols 456 .. 460 and the 3 bits of 461.
    std::uint64_t rest = 0;
    for (unsigned i = 0; i < 6; ++i) rest |= std::uint64_t{static_cast<unsigned char>(~p[i])} << (8 * i);
    for (unsigned j = 0; j < 6; ++j) sym[j] = static_cast<std::uint32_t>((rest >> (9 * j)) & 0x1FFu);
    kRs.update(s, sym, 6);
    for (unsigned i = 0; i < 8; ++i) parity[i] = kRs.parity(s, i);
}

namespace {
// The 72-bit (in general 18n-bit) stream of calc_spare into dst, inverted.
void pack_spare(unsigned nsym, const unsigned int* parity, unsigned char* dst) {
    const unsigned nbytes = (9u * nsym + 7u) / 8u;
    std::uint32_t acc = 0;
    unsigned bits = 0, k = 0;
    for (unsigned i = nsym; i-- > 0;) {
        acc |= (parity[i] & 0x1FFu) << bits;
        bits += 9;
        while (bits >= 8) {
            dst[k++] = static_cast<unsigned char>(~acc & 0xFFu);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (k < nbytes) dst[k] = static_cast<unsigned char>(~acc & 0xFFu);
}
}  // namespace

int calc_spare(int n, const unsigned int* parity, unsigned char* out) {
    if (n > 0) pack_spare(2u * static_cast<unsigned>(n), parity, out + kNfcRsInputBytes);
    return 0;
}

void nfc_rs_ecc(const unsigned char* data, unsigned char* ecc) {
    std::uint32_t p[8];
    nfc_rs_parity(data, p);
    const unsigned int q[8] = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
    pack_spare(8, q, ecc);
}

void ComputeNfcRsEcc(const unsigned char* page, unsigned char* ecc, int offset) {
    nfc_rs_ecc(page + offset, ecc);
}

}  // namespace ecc
