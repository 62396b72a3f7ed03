// BitPoly.h - polynomials over GF(2) of bounded degree, and the construction
// of binary BCH generator polynomials from a field polynomial and t.
//
// All constexpr: the generators of the module's codes are computed at compile
// time from their definitions (least common multiple of the minimal
// polynomials of alpha^1 .. alpha^2t) and then checked against the values the
// boot ROMs expect.
#ifndef ECC_BITPOLY_H
#define ECC_BITPOLY_H

#include <cstddef>
#include <cstdint>

#include "ecc/Gf2m.h"

namespace ecc {

// A polynomial over GF(2) with at most Bits coefficients (degree < Bits):
// bit i of the little-endian word array is the coefficient of x^i.
template <unsigned Bits>
struct BitPoly {
    static constexpr unsigned kBits = Bits;
    static constexpr unsigned kWords = (Bits + 63) / 64;
    std::uint64_t w[kWords]{};

    constexpr BitPoly() = default;
    // From a 64-bit mask (bit i = coefficient of x^i).
    static constexpr BitPoly from_u64(std::uint64_t v) {
        BitPoly p;
        for (unsigned i = 0; i < 64 && i < Bits; ++i)
            if ((v >> i) & 1u) p.set(i, true);
        return p;
    }

    constexpr bool coef(unsigned i) const { return i < Bits && ((w[i / 64] >> (i % 64)) & 1u) != 0; }
    constexpr void set(unsigned i, bool v) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (v) w[i / 64] |= bit; else w[i / 64] &= ~bit;
    }
    constexpr void flip(unsigned i) { w[i / 64] ^= std::uint64_t{1} << (i % 64); }
    // Degree, or -1 for the zero polynomial.
    constexpr int degree() const {
        for (unsigned i = kWords; i-- > 0;)
            if (w[i] != 0)
                for (unsigned b = 64; b-- > 0;)
                    if ((w[i] >> b) & 1u) return static_cast<int>(i * 64 + b);
        return -1;
    }
    constexpr unsigned weight() const {
        unsigned n = 0;
        for (unsigned i = 0; i < Bits; ++i) n += coef(i) ? 1u : 0u;
        return n;
    }
    // Low 64 coefficients as a mask.
    constexpr std::uint64_t low_u64() const { return w[0]; }

    friend constexpr bool operator==(const BitPoly& a, const BitPoly& b) {
        for (unsigned i = 0; i < kWords; ++i)
            if (a.w[i] != b.w[i]) return false;
        return true;
    }
    friend constexpr bool operator!=(const BitPoly& a, const BitPoly& b) { return !(a == b); }
};

// Carry-less product a * b, truncated to Bits coefficients.
template <unsigned Bits, unsigned A, unsigned B>
constexpr BitPoly<Bits> poly_mul(const BitPoly<A>& a, const BitPoly<B>& b) {
    BitPoly<Bits> r;
    const int da = a.degree(), db = b.degree();
    for (int i = 0; i <= da; ++i)
        if (a.coef(static_cast<unsigned>(i)))
            for (int j = 0; j <= db; ++j)
                if (b.coef(static_cast<unsigned>(j)) && static_cast<unsigned>(i + j) < Bits)
                    r.flip(static_cast<unsigned>(i + j));
    return r;
}

// Remainder a mod g (g nonzero), bit by bit.
template <unsigned A, unsigned G>
constexpr BitPoly<A> poly_mod(BitPoly<A> a, const BitPoly<G>& g) {
    const int dg = g.degree();
    for (int i = a.degree(); i >= dg; --i)
        if (a.coef(static_cast<unsigned>(i)))
            for (int j = 0; j <= dg; ++j)
                if (g.coef(static_cast<unsigned>(j))) a.flip(static_cast<unsigned>(i - dg + j));
    return a;
}

// Smallest element of the cyclotomic coset {i * 2^j mod (2^m - 1)}.
constexpr std::uint32_t coset_leader(std::uint32_t i, unsigned m) {
    const std::uint32_t n = (std::uint32_t{1} << m) - 1u;
    std::uint32_t e = i % n, best = e;
    for (unsigned j = 1; j < m; ++j) {
        e = static_cast<std::uint32_t>((std::uint64_t{e} * 2u) % n);
        if (e < best) best = e;
    }
    return best;
}

// Minimal polynomial over GF(2) of alpha^i in the field f: the product of
// (x + alpha^e) over the distinct e of the cyclotomic coset of i.
constexpr BitPoly<64> minimal_polynomial(const Gf2m& f, std::uint32_t i) {
    const std::uint32_t n = f.order();
    std::uint32_t c[33]{};  // coefficients in GF(2^m), degree <= m <= 32
    c[0] = 1;
    unsigned deg = 0;
    std::uint32_t e = i % n;
    for (unsigned j = 0; j < f.m(); ++j) {
        if (j > 0 && e == i % n) break;  // coset closed
        const std::uint32_t root = f.alpha_pow(e);
        // c(x) *= (x + root)
        for (unsigned k = deg + 1; k > 0; --k) c[k] = c[k - 1] ^ f.mul(c[k], root);
        c[0] = f.mul(c[0], root);
        ++deg;
        e = static_cast<std::uint32_t>((std::uint64_t{e} * 2u) % n);
    }
    BitPoly<64> p;
    for (unsigned k = 0; k <= deg; ++k) p.set(k, c[k] != 0);  // coefficients are 0 or 1
    return p;
}

// Generator of the narrow-sense binary BCH code of designed distance 2t + 1
// over GF(2^m) with field polynomial poly: the least common multiple of the
// minimal polynomials of alpha^1 .. alpha^2t.  Bits must exceed m * t.
template <unsigned Bits>
constexpr BitPoly<Bits> bch_generator(unsigned m, std::uint32_t poly, unsigned t) {
    const Gf2m f(m, poly);
    BitPoly<Bits> g;
    g.set(0, true);
    std::uint32_t leaders[64]{};
    unsigned nleaders = 0;
    for (std::uint32_t i = 1; i < 2 * t; i += 2) {
        const std::uint32_t lead = coset_leader(i, m);
        bool seen = false;
        for (unsigned k = 0; k < nleaders; ++k) seen = seen || leaders[k] == lead;
        if (seen) continue;
        leaders[nleaders++] = lead;
        g = poly_mul<Bits>(g, minimal_polynomial(f, i));
    }
    return g;
}

// 8-bit reversal.
constexpr std::uint8_t reverse8(std::uint8_t v) {
    v = static_cast<std::uint8_t>(((v & 0xF0u) >> 4) | ((v & 0x0Fu) << 4));
    v = static_cast<std::uint8_t>(((v & 0xCCu) >> 2) | ((v & 0x33u) << 2));
    v = static_cast<std::uint8_t>(((v & 0xAAu) >> 1) | ((v & 0x55u) << 1));
    return v;
}

constexpr std::uint64_t reverse64(std::uint64_t v) {
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
    v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
    return (v >> 32) | (v << 32);
}

// Reverse the low `width` bits of v (1 <= width <= 64).
constexpr std::uint64_t reflect(std::uint64_t v, unsigned width) {
    return reverse64(v) >> (64 - width);
}

}  // namespace ecc

#endif
