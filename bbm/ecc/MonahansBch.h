// MonahansBch.h - the class BCH (source file Monahans_BCH):
// GF(2^15) in exponent form, the generator of the t = 16 boot-ROM code and
// the polynomial arithmetic that builds it.
//
// This is its own, bit-serial formulation, kept for the operations it
// names (add, multiply, polyMult, findRemainderGF2, encode).  The boot-ROM
// check bytes themselves are computed by CalBootRomEcc (Bch16Ecc.h) with the
// table-driven engine, which gives the same remainder far faster.
//
// A BCH object is large (the 32768-entry integer-to-exponent table): give it
// static storage.
#ifndef ECC_MONAHANSBCH_H
#define ECC_MONAHANSBCH_H

#include <cstdint>

namespace ecc {

class BCH {
public:
    static constexpr int kZero = 0x7FFF;            // exponent form of the zero element
    static constexpr int kFieldOrder = 0x7FFF;      // 32767, order of alpha
    static constexpr int kTableSize = 0x8000;       // 32768
    static constexpr int kCheckBits = 240;          // degree of the generator
    static constexpr int kRoots = 240;
    static constexpr int kDataBits = 16640;         // 2080 bytes
    static constexpr int kCodeBits = 16880;         // shortened codeword length

    // entry i = alpha^i as a 15-bit integer for i < 32767; entry 32767 = 0.
    static const std::uint32_t (&exp2IntConversionTable)[kTableSize];
    // The 240 exponents of the generator's roots, ascending: the cyclotomic
    // cosets of 1, 3, .., 31 modulo 32767.
    static const std::uint32_t (&root)[kRoots];

    // Builds the integer-to-exponent table and the generator.
    BCH();

    // Sum of two elements in exponent form.
    int add(int a, int b) const;
    // Product of two elements in exponent form.
    static int multiply(int a, int b);
    // Product of two polynomials with coefficients in exponent form;
    // out[0 .. degA + degB] is overwritten.
    void polyMult(const int* a, int degA, const int* b, int degB, int* out) const;
    // Remainder over GF(2) (coefficients 0 or 1, index = power) of src (degree
    // degSrc) by gen (degree degGen, gen[degGen] = 1); out[0 .. degGen-1].
    // src is not changed.
    static void findRemainderGF2(const int* src, int degSrc, const int* gen, int degGen, int* out);
    // Clears coefficients 0 .. 239 of a 16880-coefficient codeword and writes
    // its remainder by the generator to out[0 .. 239].
    void encode(int* codeword, int* out) const;

    // Exponent of the integer v (0 .. 32767); kZero for v = 0.
    int int2exp(std::uint32_t v) const { return int2exp_[v & 0x7FFFu]; }
    // Generator coefficients g0 .. g240 (0 or 1).
    const int* generator() const { return g_; }
    // False when the construction met a coefficient other than 0 or 1.
    bool ok() const { return ok_; }

private:
    int int2exp_[kTableSize];
    int g_[kCheckBits + 1];
    bool ok_;
};

}  // namespace ecc

#endif
