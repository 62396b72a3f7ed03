// BchEncoder.h - the binary BCH encoder of the module.
//
// A narrow-sense binary BCH code correcting T errors over GF(2^M) with a
// given field polynomial: generator g(x) = lcm of the minimal polynomials of
// alpha^1 .. alpha^2T (degree M*T for the codes of the module), parity
// r(x) = m(x) x^deg(g) mod g(x) through the table-driven remainder engine.
// Parameters: M, T and the bytes taken per step are template arguments, the
// field polynomial and the bit order (normal: bytes enter most significant
// bit first; reflected: least significant bit first) constructor arguments.
// Declared constexpr, the generator and the tables are built at compile time:
//
//     constexpr ecc::BchEncoder<13, 8, 8> kBch8(0x201B, false);
//     auto s = kBch8.engine().start();
//     kBch8.engine().update(s, data, 512);
//     kBch8.engine().msb_first(s, parity, 13);
//
// Packings (which bits of which bytes, complement, byte order) belong to the
// code's definition and sit on top, in Bch8Ecc, Bch4Ecc, Bch16Ecc.
#ifndef ECC_BCHENCODER_H
#define ECC_BCHENCODER_H

#include <cstddef>
#include <cstdint>

#include "ecc/BitPoly.h"
#include "ecc/PolyRemainder.h"

namespace ecc {

template <unsigned M, unsigned T, unsigned Slices>
class BchEncoder {
public:
    static constexpr unsigned kMaxParityBits = M * T;
    static constexpr unsigned kWords = (kMaxParityBits + 63) / 64;
    using Generator = BitPoly<kMaxParityBits + 1>;
    using Engine = PolyRemainder<kWords, Slices>;
    using State = typename Engine::State;

    constexpr BchEncoder(std::uint32_t field_poly, bool reflected)
        : field_poly_(field_poly),
          gen_(bch_generator<kMaxParityBits + 1>(M, field_poly, T)),
          eng_(gen_, reflected) {}

    constexpr std::uint32_t field_poly() const { return field_poly_; }
    constexpr const Generator& generator() const { return gen_; }
    constexpr unsigned parity_bits() const { return eng_.degree(); }
    constexpr const Engine& engine() const { return eng_; }

    // Remainder of a whole message.
    State remainder(const std::uint8_t* data, std::size_t len) const {
        State s = eng_.start();
        eng_.update(s, data, len);
        return s;
    }

private:
    std::uint32_t field_poly_;
    Generator gen_;
    Engine eng_;
};

}  // namespace ecc

#endif
