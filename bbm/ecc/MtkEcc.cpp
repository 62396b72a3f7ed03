// MtkEcc.cpp - the MTK spare-area codes on the Hamming core.
#include "ecc/MtkEcc.h"

#include "ecc/HammingParity.h"

namespace ecc {
namespace {

// A of the block: the XOR of the positions of its one bits.
struct PositionSums {
    std::uint32_t a;
    bool odd;  // odd number of one bits
};

PositionSums sums(const std::uint8_t* data, std::size_t n) {
    const HammingParity h = hamming_parity(data, n);
    // CP1, CP3, CP5 are the bit-index bits 0, 1, 2 of the XOR of positions.
    const std::uint32_t col = ((h.cp >> 1) & 1u) | (((h.cp >> 3) & 1u) << 1) | (((h.cp >> 5) & 1u) << 2);
    return PositionSums{(h.lp_odd << 3) | col, h.total_parity()};
}

}  // namespace

void mtk_ecc512(const std::uint8_t* data, std::uint8_t* ecc) {
    const PositionSums s = sums(data, 512);
    const std::uint32_t a = s.a & 0xFFFu;
    const std::uint32_t b = s.odd ? (a ^ 0xFFFu) : a;
    ecc[0] = std::uint8_t(b);
    ecc[1] = std::uint8_t((b >> 8) & 0x0Fu);
    ecc[2] = std::uint8_t(a);
    ecc[3] = std::uint8_t((a >> 8) & 0x0Fu);
}

void mtk_ecc256_v2(const std::uint8_t* data, std::uint8_t* ecc) {
    const PositionSums s = sums(data, 256);
    const std::uint32_t a = s.a & 0x7FFu;
    const std::uint32_t b = s.odd ? (a ^ 0x7FFu) : a;
    const std::uint32_t v = ((~b & 0x7FFu) << 12) | (~a & 0x7FFu);
    ecc[0] = std::uint8_t(v >> 16);
    ecc[1] = std::uint8_t(v >> 8);
    ecc[2] = std::uint8_t(v);
}

void mtk_ecc8_v2(const std::uint8_t* data, std::uint8_t* ecc) {
    const PositionSums s = sums(data, 8);
    const std::uint32_t a = s.a & 0x3Fu;
    const std::uint32_t b = s.odd ? (a ^ 0x7Fu) : a;
    ecc[0] = std::uint8_t(b ^ 0x7Fu);
    ecc[1] = std::uint8_t(a ^ 0x7Fu);
}

}  // namespace ecc
