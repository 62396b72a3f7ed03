// BinaryGaloisField.h - the field class and the Reed-Solomon code object of
// Reed-Solomon over GF(2^10), for BBMgr_MixedStyleMPF.
//
// BinaryGaloisField keeps the members its definition lists (polynomial, alpha,
// size and three 1024-entry tables) and its table-free Multiply.
// ReedSolomonCode keeps n, k, t, the generator and the field, builds the
// generator as defined, and encodes through the table-driven
// engine of ReedSolomon.h (the same parity as the long division,
// without its 512 x 8 bitwise multiplications).
#ifndef ECC_BINARYGALOISFIELD_H
#define ECC_BINARYGALOISFIELD_H

#include <cstdint>

namespace ecc {

class BinaryGaloisField {
public:
    static constexpr unsigned kTableSize = 1024;  // the size of GF(2^10)

    // The field GF(2^m), 2 <= m <= 16, polynomial from the table of the
    // definition.  The tables hold 1024 entries: for m > 10 only the entries that
    // fit are filled (the scheme builds m = 10).
    explicit BinaryGaloisField(unsigned m = 10);
    BinaryGaloisField(const BinaryGaloisField& other);
    BinaryGaloisField& operator=(const BinaryGaloisField& other);

    // Carry-less product of b and the low 16 bits of a, reduced by the field
    // polynomial; no tables (32-bit arithmetic, as on the target).
    unsigned long Multiply(unsigned long a, unsigned long b) const;
    // power table entry at i modulo (size - 1).
    unsigned short AlphaFromIndex(int i) const;
    // Index of the highest set bit of x (31 .. 1); 0 when x is 0 or 1.
    static int Order(unsigned long x);

    // Primitive polynomial of GF(2^m) from the constructor's table (0 for m < 2 or m > 16).
    static std::uint32_t PrimitivePolynomial(unsigned m);

    std::uint32_t polynomial;
    std::uint32_t alpha;
    std::uint32_t size;
    std::uint16_t elements[kTableSize];
    std::uint16_t powerTable[kTableSize];
    std::uint16_t logTable[kTableSize];
};

class ReedSolomonCode {
public:
    // n = 520, k = 512, t = 4 over GF(2^10); builds the generator.
    ReedSolomonCode();

    // parity[0..9] from data[0..511]: the 8 parity symbols P0 .. P7 packed as
    // the 80-bit value P0 + P1 2^10 + ... + P7 2^70, least significant byte first.
    void Encode(const unsigned char* data, unsigned char* parity) const;

    std::uint32_t n;
    std::uint32_t k;
    std::uint32_t t;
    std::uint32_t generator[9];  // g0 .. g8, lowest degree first, g8 = 1
    BinaryGaloisField field;
};

// The 8 parity symbols P0 .. P7 (P_j the coefficient of x^j) of data[0..511].
void rs1024_parity(const unsigned char* data, std::uint32_t* p);

// The 10-byte packing of the 8 parity symbols.
void rs1024_pack(const std::uint32_t* p, unsigned char* out);

}  // namespace ecc

#endif
