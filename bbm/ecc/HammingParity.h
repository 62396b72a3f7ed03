// HammingParity.h - the one Hamming core of the module.
//
// The SmartMedia-style Hamming codes (SmEcc512, SmEcc256, the i.MX boot code,
// the MECC code, ...) all consist of the same parities of a block of n bytes
// d[0..n-1], bits of a byte numbered 0 (least significant) to 7:
//
//  * byte parity P(i) = XOR of the 8 bits of d[i];
//  * line parities, for each bit j of the byte index:
//      LP(2j)   = XOR of P(i) over the i whose bit j is 0,
//      LP(2j+1) = XOR of P(i) over the i whose bit j is 1;
//  * column parities over all bytes: CP0 bits 0,2,4,6; CP1 bits 1,3,5,7;
//    CP2 bits 0,1,4,5; CP3 bits 2,3,6,7; CP4 bits 0..3; CP5 bits 4..7.
//
// hamming_parity computes them once; the packings only place and complement
// bits.  Blocks of 64 bytes are taken eight 64-bit words at a time, so the
// cost is well below one operation per byte.  Portable: words are assembled
// little-endian from bytes, whatever the host order.
#ifndef ECC_HAMMINGPARITY_H
#define ECC_HAMMINGPARITY_H

#include <cstddef>
#include <cstdint>

namespace ecc {

struct HammingParity {
    std::uint32_t lp_even;  // bit j = LP(2j)
    std::uint32_t lp_odd;   // bit j = LP(2j+1): the XOR of the indices i with P(i) = 1
    std::uint8_t cp;        // bit k = CPk
    std::uint8_t column;    // XOR of all bytes
    unsigned index_bits;    // number of index bits j (9 for 512 bytes, 8 for 256, 2 for 3)

    constexpr bool lp(unsigned k) const { return (((k & 1u) ? lp_odd : lp_even) >> (k / 2)) & 1u; }
    constexpr bool cpk(unsigned k) const { return (cp >> k) & 1u; }
    // XOR of all bits of the block.
    constexpr bool total_parity() const {
        return ((column ^ (column >> 1) ^ (column >> 2) ^ (column >> 3) ^ (column >> 4) ^ (column >> 5) ^
                 (column >> 6) ^ (column >> 7)) & 1u) != 0;
    }
    // LP0 .. LP(2 index_bits - 1) interleaved: bit k = LP(k).
    std::uint32_t lp_word() const;
};

// The parities of data[0..n-1]; index_bits = the number of bits of n - 1.
HammingParity hamming_parity(const std::uint8_t* data, std::size_t n);

// Column parity bits CP0..CP5 of a byte value x (bit k = CPk of x).
constexpr std::uint8_t hamming_column_parities(std::uint8_t x) {
    const std::uint8_t masks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    std::uint8_t cp = 0;
    for (unsigned k = 0; k < 6; ++k) {
        unsigned v = x & masks[k];
        v ^= v >> 4;
        v ^= v >> 2;
        v ^= v >> 1;
        cp = static_cast<std::uint8_t>(cp | ((v & 1u) << k));
    }
    return cp;
}

}  // namespace ecc

#endif
