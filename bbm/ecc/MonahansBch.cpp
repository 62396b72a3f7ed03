// MonahansBch.cpp - the class BCH.
#include "ecc/MonahansBch.h"

#include "os/ose.h"

namespace ecc {
namespace {

struct ExpTable {
    std::uint32_t v[BCH::kTableSize];
};
constexpr ExpTable make_exp_table() {
    ExpTable t{};
    std::uint32_t a = 1;
    for (int i = 0; i < BCH::kFieldOrder; ++i) {
        t.v[i] = a;
        a <<= 1;
        if (a & 0x8000u) a ^= 0x8003u;  // x^15 + x + 1
    }
    t.v[BCH::kFieldOrder] = 0;
    return t;
}
constexpr ExpTable kExp = make_exp_table();
static_assert(kExp.v[15] == 3, "alpha^15 = alpha + 1");

struct RootTable {
    std::uint32_t v[BCH::kRoots];
};
constexpr RootTable make_root_table() {
    RootTable t{};
    int n = 0;
    for (std::uint32_t i = 1; i < 32; i += 2) {
        std::uint32_t e = i;
        for (int j = 0; j < 15; ++j) {
            bool seen = false;
            for (int k = 0; k < n; ++k) seen = seen || t.v[k] == e;
            if (!seen && n < BCH::kRoots) t.v[n++] = e;
            e = (e * 2u) % 32767u;
        }
    }
    // Ascending order.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && t.v[j - 1] > t.v[j]; --j) {
            const std::uint32_t x = t.v[j];
            t.v[j] = t.v[j - 1];
            t.v[j - 1] = x;
        }
    return t;
}
constexpr RootTable kRoot = make_root_table();
static_assert(kRoot.v[0] == 1 && kRoot.v[239] == 31744, "root list");

}  // namespace

const std::uint32_t (&BCH::exp2IntConversionTable)[BCH::kTableSize] = kExp.v;
const std::uint32_t (&BCH::root)[BCH::kRoots] = kRoot.v;

BCH::BCH() : int2exp_{}, g_{}, ok_(true) {
    for (int i = 0; i < kTableSize; ++i) int2exp_[exp2IntConversionTable[i]] = i;
    // Running product of (x + alpha^r), exponent form.
    int prod[kCheckBits + 1];
    int next[kCheckBits + 1];
    for (int i = 0; i <= kCheckBits; ++i) prod[i] = kZero;
    prod[0] = 0;
    int deg = 0;
    for (int k = 0; k < kRoots; ++k) {
        const int factor[2] = {static_cast<int>(root[k]), 0};
        polyMult(prod, deg, factor, 1, next);
        ++deg;
        for (int i = 0; i <= deg; ++i) prod[i] = next[i];
    }
    for (int i = 0; i <= kCheckBits; ++i) {
        if (prod[i] == 0) {
            g_[i] = 1;
        } else {
            g_[i] = 0;
            if (prod[i] != kZero) ok_ = false;
        }
    }
    if (!ok_) dbgprintf("BCH constructor error!\n");
}

int BCH::add(int a, int b) const {
    return int2exp_[exp2IntConversionTable[a & 0x7FFF] ^ exp2IntConversionTable[b & 0x7FFF]];
}

int BCH::multiply(int a, int b) {
    if (a == kZero || b == kZero) return kZero;
    return (a + b) % kFieldOrder;
}

void BCH::polyMult(const int* a, int degA, const int* b, int degB, int* out) const {
    for (int i = 0; i <= degA + degB; ++i) out[i] = kZero;
    for (int i = 0; i <= degA; ++i)
        for (int j = 0; j <= degB; ++j) out[i + j] = add(out[i + j], multiply(a[i], b[j]));
}

void BCH::findRemainderGF2(const int* src, int degSrc, const int* gen, int degGen, int* out) {
    // Long division from the highest coefficient down: out holds the running
    // remainder r(x) (degree < degGen); each step r = r x + src[i] mod gen.
    for (int i = 0; i < degGen; ++i) out[i] = 0;
    for (int i = degSrc; i >= 0; --i) {
        const int top = degGen > 0 ? out[degGen - 1] : 0;
        for (int j = degGen - 1; j > 0; --j) out[j] = out[j - 1];
        if (degGen > 0) out[0] = src[i] & 1;
        if (top)
            for (int j = 0; j < degGen; ++j) out[j] ^= gen[j] & 1;
    }
}

void BCH::encode(int* codeword, int* out) const {
    for (int i = 0; i < kCheckBits; ++i) codeword[i] = 0;
    findRemainderGF2(codeword, kCodeBits - 1, g_, kCheckBits, out);
}

}  // namespace ecc
