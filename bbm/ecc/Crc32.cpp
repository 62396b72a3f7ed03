// Crc32.cpp - the reflected CRC-32 register in four lanes.
#include "ecc/Crc32.h"

#include <utility>

namespace ecc {
namespace {

constexpr unsigned kLanes = 4;

// The polynomial's coefficients below x^32 in the reflected order.
constexpr std::uint32_t reflected_poly() {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 32; ++i)
        if ((kCrc32Poly >> i) & 1u) r |= std::uint32_t{1} << (31 - i);
    return r;
}
constexpr unsigned kRowBytes = 8 * kLanes;

// Table k (0 <= k < 8): byte value x followed by k zero bytes, as the
// register it leaves (from a zero register).  Table 8 + k: x followed by
// kRowBytes - 8 + k zero bytes.  16 KiB, built at compile time.
struct Tables {
    std::uint32_t t[16][256];
    constexpr Tables() : t{} {
        std::uint32_t all[kRowBytes][256]{};
        for (unsigned x = 0; x < 256; ++x) {
            std::uint32_t c = x;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ reflected_poly() : c >> 1;
            all[0][x] = c;
        }
        for (unsigned k = 1; k < kRowBytes; ++k)
            for (unsigned x = 0; x < 256; ++x) all[k][x] = (all[k - 1][x] >> 8) ^ all[0][all[k - 1][x] & 0xFFu];
        for (unsigned k = 0; k < 8; ++k)
            for (unsigned x = 0; x < 256; ++x) {
                t[k][x] = all[k][x];
                t[8 + k][x] = all[kRowBytes - 8 + k][x];
            }
    }
};
constexpr Tables kTables{};

// Eight message bytes, the first in the least significant lane, whatever
// the host's byte order (compilers make it one load).
inline std::uint64_t load_le64(const std::uint8_t* p) {
    return std::uint64_t{p[0]} | (std::uint64_t{p[1]} << 8) | (std::uint64_t{p[2]} << 16) |
           (std::uint64_t{p[3]} << 24) | (std::uint64_t{p[4]} << 32) | (std::uint64_t{p[5]} << 40) |
           (std::uint64_t{p[6]} << 48) | (std::uint64_t{p[7]} << 56);
}

// The register after the 8 bytes of v (the register already XORed in)
// followed by Base zero bytes: byte b of v is followed by 7 - b more.  The
// bytes are taken from the two 32-bit halves, which costs fewer operations
// than shifting the whole word for each.
template <unsigned Base>
inline std::uint32_t step8(std::uint64_t v) {
    const auto& t = kTables.t;
    const std::uint32_t lo = static_cast<std::uint32_t>(v), hi = static_cast<std::uint32_t>(v >> 32);
    return ((t[Base + 7][lo & 0xFFu] ^ t[Base + 6][(lo >> 8) & 0xFFu]) ^
            (t[Base + 5][(lo >> 16) & 0xFFu] ^ t[Base + 4][lo >> 24])) ^
           ((t[Base + 3][hi & 0xFFu] ^ t[Base + 2][(hi >> 8) & 0xFFu]) ^
            (t[Base + 1][(hi >> 16) & 0xFFu] ^ t[Base][hi >> 24]));
}

// Whole rows (at least two) of p: the lanes, then the last row folding them.
template <std::size_t... L>
std::uint32_t update_rows(std::uint32_t reg, const std::uint8_t* p, std::size_t rows, std::index_sequence<L...>) {
    std::uint32_t lane[kLanes] = {};
    lane[0] = reg;
    for (const std::uint8_t* last = p + (rows - 1) * kRowBytes; p != last; p += kRowBytes)
        ((lane[L] = step8<8>(load_le64(p + 8 * L) ^ lane[L])), ...);
    // The last row: each lane's register joins the one register at its word.
    reg = 0;
    ((reg = step8<0>(load_le64(p + 8 * L) ^ reg ^ lane[L])), ...);
    return reg;
}

}  // namespace

std::uint32_t crc32_reflected_update(std::uint32_t reg, const std::uint8_t* data, std::size_t len) {
    const std::size_t rows = len / kRowBytes;
    if (rows >= 2) {
        reg = update_rows(reg, data, rows, std::make_index_sequence<kLanes>{});
        data += rows * kRowBytes;
        len -= rows * kRowBytes;
    }
    for (; len >= 8; len -= 8, data += 8) reg = step8<0>(load_le64(data) ^ reg);
    for (; len; --len, ++data) reg = (reg >> 8) ^ kTables.t[0][(reg ^ *data) & 0xFFu];
    return reg;
}

}  // namespace ecc
