#include "ecc/MonahansEcc6.h"

namespace ecc {

namespace {
inline unsigned parity8(unsigned v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1u;
}
}  // namespace

void ECC_Monahans_6BYTE(const unsigned char* sector, unsigned char* code, unsigned char wordBytes) {
    // Per code (0 = A, even word bits; 1 = B, odd word bits): the column
    // parities (xor of the 8 column bits over all words) and, per word-index
    // bit, the parity of the words whose index has that bit set / clear.
    unsigned col[2] = {0, 0};
    unsigned rowSet[2][8] = {{0}};
    unsigned rowClr[2][8] = {{0}};
    for (unsigned w = 0; w < 256; ++w) {
        const unsigned b0 = sector[2 * w], b1 = sector[2 * w + 1];
        const unsigned word = wordBytes == 2 ? ((b0 << 8) | b1) : (b0 | (b1 << 8));
        for (unsigned x = 0; x < 2; ++x) {
            unsigned bits = 0;
            for (unsigned c = 0; c < 8; ++c) bits |= ((word >> (2 * c + x)) & 1u) << c;
            col[x] ^= bits;
            const unsigned p = parity8(bits);
            for (unsigned k = 0; k < 8; ++k) {
                if (w & (1u << k))
                    rowSet[x][k] ^= p;
                else
                    rowClr[x][k] ^= p;
            }
        }
    }
    std::uint64_t v = 0;
    for (unsigned x = 0; x < 2; ++x) {
        unsigned p[22];
        // Columns with bit i clear / set.
        static const unsigned kClr[3] = {0x55, 0x33, 0x0F};
        for (unsigned i = 0; i < 3; ++i) {
            p[i] = parity8(col[x] & kClr[i]);
            p[11 + i] = parity8(col[x] & ~kClr[i] & 0xFFu);
        }
        for (unsigned k = 0; k < 8; ++k) {
            p[3 + k] = rowClr[x][k];
            p[14 + k] = rowSet[x][k];
        }
        for (unsigned k = 0; k < 22; ++k) v |= std::uint64_t(p[k]) << (2 * k + x);
    }
    for (unsigned i = 0; i < 6; ++i) code[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace ecc
