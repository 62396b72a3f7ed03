// Reference codes for the reloc4 tests, computed straight from their
// definitions, bit by bit, independently of the module's engines.
#pragma once

#include <cstdint>
#include <vector>

namespace reloc4test {

typedef std::vector<uint8_t> Bytes;

// Remainder of M(x) x^53 by G(x) of degree 53 (mask with bit i = x^i, bit 53
// set), the message taken from bit 7 of byte 0; the 53 bits packed from the
// highest coefficient down into 7 bytes, left-aligned.
inline Bytes RefParity53(const uint8_t* d, size_t len, uint64_t g = 0x3CF650C4FC8BFDull) {
    const uint64_t top = 1ull << 52, mask = (1ull << 53) - 1;
    uint64_t r = 0;
    for (size_t i = 0; i < len; ++i)
        for (int b = 7; b >= 0; --b) {
            const bool fb = ((d[i] >> b) & 1) != ((r & top) != 0);
            r = (r << 1) & mask;
            if (fb) r ^= g & mask;
        }
    Bytes out(7, 0);
    for (int k = 0; k < 53; ++k)
        if ((r >> (52 - k)) & 1) out[k / 8] |= uint8_t(0x80u >> (k % 8));
    return out;
}

// Spare layout of a generated page from its table: marks FF 00 FF FF, the
// tag at byte 8, the sector parities each followed by 00 (from byte 16 on a
// 2048-byte page, from 24 on a 4096-byte one), then the parity of the spare
// bytes from 4 up to there padded with 0xFF to 512 bytes, 00, and a copy of
// those 8 bytes.  Bytes past the layout keep `fill`.
inline Bytes RefPmSpare(const uint8_t* main, size_t mainBytes, size_t spareBytes, int tag, uint8_t fill = 0xFF) {
    Bytes s(spareBytes, fill);
    const size_t sectors = mainBytes / 512, first = mainBytes == 2048 ? 16 : 24;
    s[0] = 0xFF;
    s[1] = 0x00;
    s[2] = s[3] = 0xFF;
    for (size_t i = 4; i < first; ++i) s[i] = 0xFF;
    s[8] = tag ? 0x00 : 0xFF;
    for (size_t j = 0; j < sectors; ++j) {
        const Bytes p = RefParity53(main + 512 * j, 512);
        for (int i = 0; i < 7; ++i) s[first + 8 * j + i] = p[i];
        s[first + 8 * j + 7] = 0x00;
    }
    const size_t own = first + 8 * sectors;
    Bytes blk(512, 0xFF);
    for (size_t i = 4; i < own; ++i) blk[i - 4] = s[i];
    const Bytes p = RefParity53(blk.data(), 512);
    for (int i = 0; i < 7; ++i) s[own + i] = s[own + 8 + i] = p[i];
    s[own + 7] = s[own + 15] = 0x00;
    return s;
}

// The complemented SmartMedia code of 512 bytes from its definition: byte 0
// LP7..LP0, byte 1 LP15..LP8, byte 2 CP5..CP0 LP17 LP16, each complemented.
inline Bytes RefSm512Inverted(const uint8_t* d) {
    unsigned lp[18] = {0}, cp[6] = {0};
    for (unsigned i = 0; i < 512; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            if (!((d[i] >> b) & 1)) continue;
            for (unsigned k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1)] ^= 1;
            for (unsigned k = 0; k < 3; ++k) cp[2 * k + ((b >> k) & 1)] ^= 1;
        }
    Bytes out(3, 0);
    for (int k = 0; k < 8; ++k) out[0] |= uint8_t(lp[k] << k);
    for (int k = 0; k < 8; ++k) out[1] |= uint8_t(lp[8 + k] << k);
    out[2] = uint8_t(lp[16] | (lp[17] << 1));
    for (int k = 0; k < 6; ++k) out[2] |= uint8_t(cp[k] << (2 + k));
    for (auto& x : out) x = uint8_t(~x);
    return out;
}

}  // namespace reloc4test
