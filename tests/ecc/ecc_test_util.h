// Helpers of the error-correction tests: hex vectors, random data and the
// slow references written from the codes' definitions (bit by bit), which
// share no code with the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ecctest {

using Bytes = std::vector<std::uint8_t>;

// "C5 27 B4" -> {0xC5, 0x27, 0xB4}
inline Bytes hex(const std::string& s) {
    Bytes out;
    int nib = -1;
    for (char c : s) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (nib < 0) nib = v;
        else {
            out.push_back(static_cast<std::uint8_t>(nib * 16 + v));
            nib = -1;
        }
    }
    return out;
}

inline std::string to_hex(const std::uint8_t* p, std::size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}
inline std::string to_hex(const Bytes& b) { return to_hex(b.data(), b.size()); }

inline Bytes random_bytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng() & 0xFFu);
    return b;
}

inline std::uint8_t rev8(std::uint8_t v) {
    std::uint8_t r = 0;
    for (int k = 0; k < 8; ++k)
        if (v & (1u << k)) r = static_cast<std::uint8_t>(r | (0x80u >> k));
    return r;
}

// Message bits in stream order (first = highest power).
inline std::vector<int> stream_bits(const std::uint8_t* p, std::size_t n, bool lsb_first) {
    std::vector<int> b;
    b.reserve(8 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 8; ++k) b.push_back(lsb_first ? (p[i] >> k) & 1 : (p[i] >> (7 - k)) & 1);
    return b;
}

// Polynomial over GF(2) as a coefficient list, index = power.
using Poly2 = std::vector<int>;

inline Poly2 poly_from_hex(const std::string& s) {  // big-endian hex, lowest bit = x^0
    const Bytes b = hex(s);
    Poly2 p(8 * b.size(), 0);
    for (std::size_t i = 0; i < b.size(); ++i)
        for (int k = 0; k < 8; ++k) p[8 * (b.size() - 1 - i) + k] = (b[i] >> k) & 1;
    while (!p.empty() && p.back() == 0) p.pop_back();
    return p;
}

inline Poly2 poly_from_u64(std::uint64_t v) {
    Poly2 p;
    for (int i = 0; i < 64; ++i) p.push_back(static_cast<int>((v >> i) & 1u));
    while (!p.empty() && p.back() == 0) p.pop_back();
    return p;
}

// Remainder of m(x) x^N by g(x) (N = deg g), the message given as bits in
// stream order; bit by bit long division.  r[i] = coefficient of x^i.
inline Poly2 ref_parity(const std::vector<int>& msg, const Poly2& g) {
    const int n = static_cast<int>(g.size()) - 1;
    std::vector<int> r(n, 0);  // r[i] coefficient of x^i
    for (int bit : msg) {
        const int fb = r[n - 1] ^ bit;
        for (int i = n - 1; i > 0; --i) r[i] = r[i - 1];
        r[0] = 0;
        if (fb)
            for (int i = 0; i < n; ++i) r[i] ^= g[i];
    }
    return r;
}

// Test-side GF(2^m) multiply (shift and add).
inline std::uint32_t gmul(std::uint32_t a, std::uint32_t b, int m, std::uint32_t poly) {
    std::uint32_t r = 0;
    for (int i = 0; i < m; ++i) {
        if (b & (1u << i)) r ^= a;
        a <<= 1;
        if (a & (1u << m)) a ^= poly;
    }
    return r;
}
inline std::uint32_t gpow(std::uint32_t a, long long e, int m, std::uint32_t poly) {
    const long long n = (1ll << m) - 1;
    e %= n;
    if (e < 0) e += n;
    std::uint32_t r = 1;
    while (e) {
        if (e & 1) r = gmul(r, a, m, poly);
        a = gmul(a, a, m, poly);
        e >>= 1;
    }
    return r;
}

// Value at x of the binary polynomial c (index = power).
inline std::uint32_t eval_binary(const Poly2& c, std::uint32_t x, int m, std::uint32_t poly) {
    std::uint32_t r = 0;
    for (std::size_t i = c.size(); i-- > 0;) r = gmul(r, x, m, poly) ^ static_cast<std::uint32_t>(c[i]);
    return r;
}

// x^n mod g == 1 ?  (g divides x^n - 1)
inline bool divides_xn_minus_1(const Poly2& g, long long n) {
    const int d = static_cast<int>(g.size()) - 1;
    std::vector<int> r(d, 0);
    r[0] = 1;
    for (long long k = 0; k < n; ++k) {
        const int top = r[d - 1];
        for (int i = d - 1; i > 0; --i) r[i] = r[i - 1];
        r[0] = 0;
        if (top)
            for (int i = 0; i < d; ++i) r[i] ^= g[i];
    }
    for (int i = 1; i < d; ++i)
        if (r[i]) return false;
    return r[0] == 1;
}

}  // namespace ecctest
