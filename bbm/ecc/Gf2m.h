// Gf2m.h - arithmetic in the binary extension fields GF(2^m).
//
// One home for the field arithmetic that every code of the module builds on
// (binary BCH over GF(2^13) and GF(2^15), Reed-Solomon over GF(2^9) and
// GF(2^10)).  Everything is constexpr so that generators and encoder tables
// can be computed at compile time.
//
//  * Gf2m            - a small value class: m, field polynomial, multiply by
//                      shift-and-reduce (no tables), power, inverse.
//  * GfTables<M, P>  - exponent and logarithm tables of one field, built at
//                      compile time, for table multiplication where it pays.
//
// Elements are held in polynomial basis: bit k is the coefficient of x^k;
// alpha is the class of x (the element 2), which must be primitive.
#ifndef ECC_GF2M_H
#define ECC_GF2M_H

#include <cstddef>
#include <cstdint>

namespace ecc {

// Product of a and b in GF(2^m) with field polynomial poly (bit m set),
// computed bit by bit.  a and b must be reduced (below 2^m).
constexpr std::uint32_t gf_mul(std::uint32_t a, std::uint32_t b, unsigned m, std::uint32_t poly) {
    std::uint32_t r = 0;
    const std::uint32_t top = std::uint32_t{1} << m;
    while (b != 0) {
        if (b & 1u) r ^= a;
        b >>= 1;
        a <<= 1;
        if (a & top) a ^= poly;
    }
    return r;
}

class Gf2m {
public:
    constexpr Gf2m(unsigned m, std::uint32_t poly) : m_(m), poly_(poly) {}

    constexpr unsigned m() const { return m_; }
    constexpr std::uint32_t poly() const { return poly_; }
    constexpr std::uint32_t size() const { return std::uint32_t{1} << m_; }
    // Multiplicative order of alpha (2^m - 1).
    constexpr std::uint32_t order() const { return size() - 1u; }

    static constexpr std::uint32_t add(std::uint32_t a, std::uint32_t b) { return a ^ b; }
    constexpr std::uint32_t mul(std::uint32_t a, std::uint32_t b) const { return gf_mul(a, b, m_, poly_); }

    constexpr std::uint32_t pow(std::uint32_t a, std::uint64_t e) const {
        std::uint32_t r = 1;
        while (e != 0) {
            if (e & 1u) r = mul(r, a);
            a = mul(a, a);
            e >>= 1;
        }
        return r;
    }

    // alpha^e for any integer e (taken modulo the order).
    constexpr std::uint32_t alpha_pow(long long e) const {
        const long long n = static_cast<long long>(order());
        long long r = e % n;
        if (r < 0) r += n;
        return pow(2u, static_cast<std::uint64_t>(r));
    }

    // Multiplicative inverse (a != 0).
    constexpr std::uint32_t inv(std::uint32_t a) const { return pow(a, order() - 1u); }

    // Value of the polynomial c[0] + c[1] x + ... + c[n-1] x^(n-1) at x.
    constexpr std::uint32_t eval(const std::uint32_t* c, std::size_t n, std::uint32_t x) const {
        std::uint32_t r = 0;
        for (std::size_t i = n; i-- > 0;) r = mul(r, x) ^ c[i];
        return r;
    }

private:
    unsigned m_;
    std::uint32_t poly_;
};

// Exponent and logarithm tables of GF(2^M) with field polynomial Poly.
//  exp[i] = alpha^i for i = 0 .. 2*(2^M - 1) - 1 (two periods, so that
//           exp[log a + log b] needs no reduction);
//  log[v] = the i in 0 .. 2^M - 2 with alpha^i = v, v != 0; log[0] = 0 (unused).
template <unsigned M, std::uint32_t Poly>
struct GfTables {
    static_assert(M >= 2 && M <= 16, "GF(2^m) tables for 2 <= m <= 16");
    static constexpr std::uint32_t kSize = std::uint32_t{1} << M;
    static constexpr std::uint32_t kOrder = kSize - 1u;

    std::uint16_t exp[2 * kOrder]{};
    std::uint16_t log[kSize]{};

    constexpr GfTables() {
        std::uint32_t v = 1;
        for (std::uint32_t i = 0; i < kOrder; ++i) {
            exp[i] = static_cast<std::uint16_t>(v);
            exp[i + kOrder] = static_cast<std::uint16_t>(v);
            log[v] = static_cast<std::uint16_t>(i);
            v <<= 1;
            if (v & kSize) v ^= Poly;
        }
    }

    constexpr std::uint32_t mul(std::uint32_t a, std::uint32_t b) const {
        return (a == 0 || b == 0) ? 0u : exp[log[a] + log[b]];
    }
    constexpr std::uint32_t alpha_pow(long long e) const {
        long long r = e % static_cast<long long>(kOrder);
        if (r < 0) r += kOrder;
        return exp[r];
    }
};

}  // namespace ecc

#endif
