// HammingParity.cpp - the Hamming core.
#include "ecc/HammingParity.h"

#include <utility>

namespace ecc {
namespace {

inline std::uint64_t load_le64(const std::uint8_t* p) {
    return std::uint64_t{p[0]} | (std::uint64_t{p[1]} << 8) | (std::uint64_t{p[2]} << 16) |
           (std::uint64_t{p[3]} << 24) | (std::uint64_t{p[4]} << 32) | (std::uint64_t{p[5]} << 40) |
           (std::uint64_t{p[6]} << 48) | (std::uint64_t{p[7]} << 56);
}

// Interleave: bit j of a to bit 2j + 1, bit j of b to bit 2j (j < 16).
inline std::uint32_t spread16(std::uint32_t v) {
    v &= 0xFFFFu;
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

}  // namespace

std::uint32_t HammingParity::lp_word() const {
    return spread16(lp_even) | (spread16(lp_odd) << 1);
}

namespace {

// Parity bits of the words v[0..N-1] (N <= 8), bit k = parity of v[k]:
// each word folded to a byte, the bytes side by side in one word, their
// parities taken together and gathered by one multiplication.  Every step
// is spelled out for the compiler (no loop left to unroll).
inline std::uint64_t fold_to_byte(std::uint64_t w) {
    w ^= w >> 32;
    w ^= w >> 16;
    w ^= w >> 8;
    return w & 0xFFu;
}
template <std::size_t... K>
inline std::uint32_t parities_of(const std::uint64_t* v, std::index_sequence<K...>) {
    std::uint64_t packed = ((fold_to_byte(v[K]) << (8 * K)) | ...);
    packed ^= packed >> 4;
    packed ^= packed >> 2;
    packed ^= packed >> 1;
    packed &= 0x0101010101010101ull;
    return static_cast<std::uint32_t>((packed * 0x0102040810204080ull) >> 56);
}

template <unsigned N>
inline std::uint32_t parities(const std::uint64_t* v) {
    static_assert(N >= 1 && N <= 8, "one byte lane per word");
    return parities_of(v, std::make_index_sequence<N>{});
}

// Column parities CP0..CP5 (bits 0..5) and total parity (bit 6) of a byte.
struct ColumnTable {
    std::uint8_t v[256];
    constexpr ColumnTable() : v{} {
        for (unsigned x = 0; x < 256; ++x) {
            unsigned p = x ^ (x >> 4);
            p ^= p >> 2;
            p ^= p >> 1;
            v[x] = static_cast<std::uint8_t>(hamming_column_parities(static_cast<std::uint8_t>(x)) | ((p & 1u) << 6));
        }
    }
};
constexpr ColumnTable kColumn{};

// Accumulators of Blocks 64-byte blocks: x = XOR of all words, r[0..2] =
// XOR of the words whose index within the block has bit 0, 1, 2 set, rh[j]
// = XOR of the blocks whose number has bit j set.
template <unsigned Blocks>
struct BlockAcc {
    static constexpr unsigned kHigh = Blocks <= 1 ? 0 : (Blocks <= 2 ? 1 : (Blocks <= 4 ? 2 : (Blocks <= 8 ? 3 : 4)));
    std::uint64_t x = 0, r0 = 0, r1 = 0, r2 = 0;
    std::uint64_t rh[4] = {0, 0, 0, 0};
};

// Block B of the Blocks: B is a constant, so the block-number bits select
// their accumulators at compile time.
template <unsigned Blocks, std::size_t B>
inline void accumulate_block(const std::uint8_t* data, BlockAcc<Blocks>& a) {
    const std::uint8_t* p = data + 64 * B;
    const std::uint64_t w0 = load_le64(p), w1 = load_le64(p + 8), w2 = load_le64(p + 16), w3 = load_le64(p + 24),
                        w4 = load_le64(p + 32), w5 = load_le64(p + 40), w6 = load_le64(p + 48),
                        w7 = load_le64(p + 56);
    const std::uint64_t s13 = w1 ^ w3, s57 = w5 ^ w7, s23 = w2 ^ w3, s67 = w6 ^ w7, s45 = w4 ^ w5;
    a.r0 ^= s13 ^ s57;
    a.r1 ^= s23 ^ s67;
    a.r2 ^= s45 ^ s67;
    const std::uint64_t blk = (w0 ^ w1) ^ (s23 ^ (s45 ^ s67));
    a.x ^= blk;
    if constexpr ((B & 1u) != 0) a.rh[0] ^= blk;
    if constexpr ((B & 2u) != 0) a.rh[1] ^= blk;
    if constexpr ((B & 4u) != 0) a.rh[2] ^= blk;
    if constexpr ((B & 8u) != 0) a.rh[3] ^= blk;
}

template <unsigned Blocks, std::size_t... B>
inline BlockAcc<Blocks> accumulate_blocks(const std::uint8_t* data, std::index_sequence<B...>) {
    BlockAcc<Blocks> a;
    (accumulate_block<Blocks, B>(data, a), ...);
    return a;
}

template <unsigned Blocks>
inline BlockAcc<Blocks> accumulate(const std::uint8_t* data) {
    static_assert(Blocks <= 16, "fixed block counts up to 1 KiB");
    return accumulate_blocks<Blocks>(data, std::make_index_sequence<Blocks>{});
}

// Index-bit parities (A) from the accumulators.
template <unsigned Blocks>
inline std::uint32_t index_parities(const BlockAcc<Blocks>& a) {
    // Byte lane k of a word is index bits 0..2 = k (little-endian assembly).
    constexpr unsigned h = BlockAcc<Blocks>::kHigh;
    const std::uint64_t v[8] = {a.x & 0xFF00FF00FF00FF00ull, a.x & 0xFFFF0000FFFF0000ull, a.x & 0xFFFFFFFF00000000ull,
                                a.r0, a.r1, a.r2, a.rh[0], a.rh[1]};
    std::uint32_t bits = parities<6 + (h < 2 ? h : 2)>(v);
    if constexpr (h > 2) bits |= parities<h - 2>(a.rh + 2) << 8;
    return bits;
}

inline std::uint8_t fold_byte(std::uint64_t x) {
    x ^= x >> 32;
    x ^= x >> 16;
    x ^= x >> 8;
    return static_cast<std::uint8_t>(x);
}

inline HammingParity make_result(std::uint32_t a, std::uint8_t col, unsigned bits) {
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((std::uint32_t{1} << bits) - 1u);
    const std::uint8_t ct = kColumn.v[col];
    HammingParity h{};
    h.index_bits = bits;
    h.lp_odd = a & mask;
    h.lp_even = ((ct & 0x40u) ? ~a : a) & mask;
    h.column = col;
    h.cp = static_cast<std::uint8_t>(ct & 0x3Fu);
    return h;
}

template <unsigned Blocks>
inline HammingParity fixed(const std::uint8_t* data) {
    const BlockAcc<Blocks> acc = accumulate<Blocks>(data);
    unsigned bits = 6 + BlockAcc<Blocks>::kHigh;
    return make_result(index_parities(acc), fold_byte(acc.x), bits);
}

}  // namespace

HammingParity hamming_parity(const std::uint8_t* data, std::size_t n) {
    // The sizes of the module's codes, with every loop known at compile time.
    if (n == 512) return fixed<8>(data);
    if (n == 256) return fixed<4>(data);
    // A = XOR of the indices i of the bytes with odd parity (= the LP(2j+1));
    // the LP(2j) follow as A XOR (total parity ? all ones : 0).
    std::uint32_t a = 0;
    std::uint64_t x = 0;
    std::size_t done = 0;
    // Whole kilobytes through the fixed kernel; block numbers above 16 KiB
    // enter through the index offset.
    for (; done + 1024 <= n; done += 1024) {
        const BlockAcc<16> acc = accumulate<16>(data + done);
        std::uint32_t ai = index_parities(acc);
        if (kColumn.v[fold_byte(acc.x)] & 0x40u) ai ^= static_cast<std::uint32_t>(done);
        a ^= ai;
        x ^= acc.x;
    }
    std::uint8_t col = fold_byte(x);
    for (std::size_t i = done; i < n; ++i) {
        col = static_cast<std::uint8_t>(col ^ data[i]);
        if (kColumn.v[data[i]] & 0x40u) a ^= static_cast<std::uint32_t>(i);
    }
    unsigned bits = 0;
    while (bits < 32 && (std::size_t{1} << bits) < n) ++bits;
    return make_result(a, col, bits);
}

}  // namespace ecc
