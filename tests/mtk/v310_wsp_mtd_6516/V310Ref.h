// Reference forms for the V310 tests, written from the definitions: the
// t = 4 BCH parity by the bit-serial division register, and the sector
// layout of the NAND controller (512 data bytes, then that sector's 16
// spare bytes).
#pragma once

#include <cstdint>
#include <vector>

namespace mtk3test {

typedef std::vector<uint8_t> Bytes;

// g(x) of degree 52, bit i the coefficient of x^i.
constexpr uint64_t kG4 = 0x14523043AB86ABull;

// Parity of sector bytes 0..519 taken least significant bit first; the
// parity bits r51 .. r0 follow in the same stream order from byte 520.
inline void RefSectorCode(uint8_t* sec) {
    uint64_t r = 0;
    const uint64_t top = 1ull << 51, low = (1ull << 52) - 1;
    for (int s = 0; s < 520 * 8; ++s) {
        const uint64_t bit = (sec[s / 8] >> (s % 8)) & 1;
        const uint64_t fb = ((r & top) ? 1 : 0) ^ bit;
        r = (r << 1) & low;
        if (fb) r ^= kG4 & low;
    }
    for (int k = 0; k < 52; ++k) {
        const int s = 4160 + k;
        const uint8_t m = uint8_t(1u << (s % 8));
        if ((r >> (51 - k)) & 1)
            sec[s / 8] = uint8_t(sec[s / 8] | m);
        else
            sec[s / 8] = uint8_t(sec[s / 8] & ~m);
    }
}

// A logical page (main area, then spare area) in the sector layout.
inline Bytes Physical(const Bytes& page, uint32_t mainBytes) {
    Bytes out;
    const uint32_t sectors = mainBytes / 512;
    for (uint32_t i = 0; i < sectors; ++i) {
        out.insert(out.end(), page.begin() + 512 * i, page.begin() + 512 * (i + 1));
        out.insert(out.end(), page.begin() + mainBytes + 16 * i, page.begin() + mainBytes + 16 * (i + 1));
    }
    return out;
}

// The physical page with every sector coded.
inline Bytes Coded(Bytes phys) {
    for (size_t at = 0; at + 528 <= phys.size(); at += 528) RefSectorCode(phys.data() + at);
    return phys;
}

}  // namespace mtk3test
