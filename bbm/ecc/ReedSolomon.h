// ReedSolomon.h - the Reed-Solomon encoder of the module.
//
// Systematic encoder of a Reed-Solomon code over GF(2^M) (field polynomial
// Poly) with generator g(x) = (x + alpha^F)(x + alpha^(F+1)) ... (x +
// alpha^(F+R-1)), F the first root and R the number of roots (parity
// symbols).  Message symbols enter highest power first; the parity is
// p(x) = m(x) x^R mod g(x), p_0 .. p_(R-1).
//
// The division register is held as 16-bit lanes of 64-bit words (four
// symbols per word; lane 0, the top of word 0, is p_(R-1)), and a table built
// at compile time gives, for every feedback symbol f, the R products
// f * g_i already in lane position.  One symbol step is thus one table row,
// one shift and R/4 word XORs: no multiplication, no branch, no heap.
// With Slices = S > 1, update() and step_chunk() take S symbols per step
// through S tables (T_j[f] = the row of f advanced by j zero symbols); the
// S look-ups of a step depend only on the register, not on each other.
//
//     constexpr ecc::RsEncoder<9, 0x211, 1, 8> kRs;   // i.MX NFC code
//     auto s = kRs.start();
//     for (...) kRs.step(s, symbol);
//     p0 = kRs.parity(s, 0);
//
// Table size: Slices * 2^M * ceil(R/4) * 8 bytes.
#ifndef ECC_REEDSOLOMON_H
#define ECC_REEDSOLOMON_H

#include <cstddef>
#include <cstdint>

#include "ecc/Gf2m.h"

namespace ecc {

template <unsigned M, std::uint32_t Poly, unsigned FirstRoot, unsigned NRoots, unsigned Slices = 1>
class RsEncoder {
    static_assert(M >= 2 && M <= 16, "symbols of 2 to 16 bits");
    static_assert(NRoots >= 1 && NRoots < (1u << M), "number of roots");
    static_assert(Slices >= 1 && Slices <= 4 && Slices <= NRoots, "1 to 4 (at most R) symbols per step");

public:
    static constexpr unsigned kSymbolBits = M;
    static constexpr unsigned kRoots = NRoots;
    static constexpr unsigned kFirstRoot = FirstRoot;
    static constexpr unsigned kWords = (NRoots + 3) / 4;
    static constexpr std::uint32_t kFieldPoly = Poly;
    static constexpr unsigned kSlices = Slices;

    struct State {
        std::uint64_t w[kWords];
    };

    constexpr RsEncoder() {
        const Gf2m f(M, Poly);
        // g(x) = prod (x + alpha^(F + i)), lowest degree first.
        gen_[0] = 1;
        for (unsigned i = 0; i < NRoots; ++i) {
            const std::uint32_t root = f.alpha_pow(static_cast<long long>(FirstRoot) + i);
            gen_[i + 1] = 0;
            for (unsigned k = i + 1; k > 0; --k) gen_[k] = gen_[k - 1] ^ f.mul(gen_[k], root);
            gen_[0] = f.mul(gen_[0], root);
        }
        for (std::uint32_t v = 0; v < (1u << M); ++v)
            for (unsigned lane = 0; lane < NRoots; ++lane) {
                const std::uint32_t prod = f.mul(v, gen_[NRoots - 1 - lane]);
                rows_[0][v][lane / 4] |= std::uint64_t{prod} << shift(lane);
            }
        // Table j: table j-1 advanced by one zero symbol.
        for (unsigned j = 1; j < Slices; ++j)
            for (std::uint32_t v = 0; v < (1u << M); ++v) {
                std::uint64_t w[kWords]{};
                for (unsigned k = 0; k < kWords; ++k) w[k] = rows_[j - 1][v][k];
                const std::uint32_t top = static_cast<std::uint32_t>(w[0] >> 48);
                shift_lanes(w, 1);
                for (unsigned k = 0; k < kWords; ++k) rows_[j][v][k] = w[k] ^ rows_[0][top][k];
            }
    }

    // Generator coefficient g_i, i = 0 .. NRoots (g_NRoots = 1).
    constexpr std::uint32_t generator(unsigned i) const { return gen_[i]; }

    constexpr State start() const { return State{}; }

    // Feed one message symbol (below 2^M).
    void step(State& s, std::uint32_t sym) const {
        const std::uint32_t fb = static_cast<std::uint32_t>(s.w[0] >> 48) ^ sym;
        const std::uint64_t* row = rows_[0][fb];
        for (unsigned k = 0; k + 1 < kWords; ++k) s.w[k] = ((s.w[k] << 16) | (s.w[k + 1] >> 48)) ^ row[k];
        s.w[kWords - 1] = (s.w[kWords - 1] << 16) ^ row[kWords - 1];
    }

    // Feed Slices message symbols sym[0], sym[1], ... in one step.
    template <typename Sym>
    void step_chunk(State& s, const Sym* sym) const {
        std::uint32_t fb[Slices];
        for (unsigned j = 0; j < Slices; ++j)
            fb[j] = static_cast<std::uint32_t>((s.w[0] >> shift(j)) & 0xFFFFu) ^ static_cast<std::uint32_t>(sym[j]);
        shift_lanes(s.w, Slices);
        for (unsigned k = 0; k < kWords; ++k) {
            std::uint64_t v = 0;
            for (unsigned j = 0; j < Slices; ++j) v ^= rows_[Slices - 1 - j][fb[j]][k];
            s.w[k] ^= v;
        }
    }

    template <typename Sym>
    void update(State& s, const Sym* syms, std::size_t n) const {
        const std::size_t chunks = Slices > 1 ? n / Slices : 0;
        for (std::size_t c = 0; c < chunks; ++c) step_chunk(s, syms + c * Slices);
        for (std::size_t i = chunks * Slices; i < n; ++i) step(s, static_cast<std::uint32_t>(syms[i]));
    }

    // Parity symbol p_i (coefficient of x^i), i < NRoots.
    std::uint32_t parity(const State& s, unsigned i) const {
        const unsigned lane = NRoots - 1 - i;
        return static_cast<std::uint32_t>((s.w[lane / 4] >> shift(lane)) & 0xFFFFu);
    }

private:
    static constexpr unsigned shift(unsigned lane) { return 48 - 16 * (lane % 4); }

    // Register shifted up by n lanes (1 <= n <= 4).
    static constexpr void shift_lanes(std::uint64_t* w, unsigned n) {
        const unsigned sh = 16 * n;
        if (sh == 64) {
            for (unsigned k = 0; k + 1 < kWords; ++k) w[k] = w[k + 1];
            w[kWords - 1] = 0;
        } else {
            for (unsigned k = 0; k + 1 < kWords; ++k) w[k] = (w[k] << sh) | (w[k + 1] >> (64 - sh));
            w[kWords - 1] <<= sh;
        }
    }

    std::uint32_t gen_[NRoots + 1]{};
    std::uint64_t rows_[Slices][1u << M][kWords]{};
};

}  // namespace ecc

#endif
