// PolyRemainder.h - table-driven remainder of a message polynomial by a fixed
// binary divisor: the one engine behind every binary BCH code and every CRC
// of the module.
//
// For a divisor g(x) of degree N (1 <= N <= 64 W) the engine keeps the running
// remainder R(x) = (R0(x) x^L + m(x) x^N) mod g(x) of the L message bits seen
// so far, R0 being the start value (zero for BCH codes, the preset of a CRC).
// That is the systematic parity of a BCH code, and the register of a CRC.
//
// Bit order (chosen at construction):
//  * normal:    each message byte enters from its most significant bit;
//  * reflected: each message byte enters from its least significant bit.
// In both, the first message bit is the highest power of m(x).
//
// The register is kept "left aligned" (normal) or mirrored (reflected) in W
// 64-bit words, so that one byte step is a shift of the register and an XOR
// of a table row indexed by the feedback byte.  `Slices` bytes are taken per
// step with Slices tables (T_j[f] = f(x) x^(N + 8j) mod g), so the look-ups of
// one step are independent of each other.  Tables are built by the constexpr
// constructor: declare the engine constexpr and they are built at compile
// time.  No heap, no intrinsics, no dependence on the host byte order.
//
// Table size: Slices * 256 * W * 8 bytes.
#ifndef ECC_POLYREMAINDER_H
#define ECC_POLYREMAINDER_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ecc/BitPoly.h"

namespace ecc {

template <unsigned W, unsigned Slices>
class PolyRemainder {
    static_assert(W >= 1, "at least one register word");
    static_assert(Slices >= 1 && Slices <= 8, "1 to 8 bytes per step");

public:
    static constexpr unsigned kWords = W;
    static constexpr unsigned kSlices = Slices;

    // Running remainder.  Treat as opaque; read it with the accessors.
    struct State {
        std::uint64_t r[W];
    };

    // Divisor given as a polynomial (its degree is the parity width N).
    template <unsigned B>
    constexpr PolyRemainder(const BitPoly<B>& divisor, bool reflected)
        : n_(checked_degree(divisor.degree())), reflected_(reflected) {
        std::uint64_t v[W]{};
        for (unsigned i = 0; i < n_; ++i)
            if (divisor.coef(i)) set_v(v, i + pad());
        init_tables(v);
    }

    // Divisor x^width + poly (poly holds the coefficients below x^width),
    // the usual way of writing a CRC polynomial.
    constexpr PolyRemainder(unsigned width, std::uint64_t poly, bool reflected)
        : n_(checked_degree(static_cast<int>(width))), reflected_(reflected) {
        std::uint64_t v[W]{};
        for (unsigned i = 0; i < n_ && i < 64; ++i)
            if ((poly >> i) & 1u) set_v(v, i + pad());
        init_tables(v);
    }

    constexpr unsigned degree() const { return n_; }
    constexpr bool reflected() const { return reflected_; }

    // Zero remainder.
    constexpr State start() const { return State{}; }

    // Remainder preset to `reg`: bit i = coefficient of x^i, i < min(N, 64).
    constexpr State start_with(std::uint64_t reg) const {
        State s{};
        for (unsigned i = 0; i < n_ && i < 64; ++i)
            if ((reg >> i) & 1u) set_coef(s, i);
        return s;
    }

    // Feed len message bytes.
    void update(State& s, const std::uint8_t* data, std::size_t len) const {
        if (reflected_) run<true, 0>(s, data, len);
        else run<false, 0>(s, data, len);
    }

    // Feed len message bytes, byte i taken from data[i ^ Swz] (Swz = 1: the
    // two bytes of every 16-bit word exchanged; Swz = 3: every 4-byte group
    // reversed).  len must be a multiple of Swz + 1.
    template <unsigned Swz>
    void update_swizzled(State& s, const std::uint8_t* data, std::size_t len) const {
        static_assert(Swz == 0 || Swz == 1 || Swz == 3 || Swz == 7, "word swizzle");
        if (reflected_) run<true, Swz>(s, data, len);
        else run<false, Swz>(s, data, len);
    }

    void update_byte(State& s, std::uint8_t b) const { update(s, &b, 1); }

    // Feed n single message bits (n <= 64): bit k of `bits` is the k-th bit of
    // the message stream (the first fed, the highest power).
    constexpr void update_bits(State& s, std::uint64_t bits, unsigned n) const {
        for (unsigned k = 0; k < n; ++k) {
            const unsigned in = static_cast<unsigned>((bits >> k) & 1u);
            if (reflected_) {
                const unsigned fb = static_cast<unsigned>(s.r[0] & 1u) ^ in;
                shr(s.r, 1);
                if (fb) xor_row(s.r, g_);
            } else {
                const unsigned fb = static_cast<unsigned>(s.r[0] >> 63) ^ in;
                shl(s.r, 1);
                if (fb) xor_row(s.r, g_);
            }
        }
    }

    // Coefficient of x^i of the remainder (i < N).
    constexpr bool coef(const State& s, unsigned i) const {
        const unsigned g = i + pad();
        const unsigned word = W - 1 - g / 64, bit = g % 64;
        return reflected_ ? ((s.r[word] >> (63 - bit)) & 1u) != 0 : ((s.r[word] >> bit) & 1u) != 0;
    }

    // Coefficients x^0 .. x^min(N,64)-1 of the remainder as a mask.
    constexpr std::uint64_t low_u64(const State& s) const {
        if (W == 1) {
            const std::uint64_t v = reflected_ ? reverse64(s.r[0]) : s.r[0];
            return v >> pad();
        }
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n_ && i < 64; ++i)
            if (coef(s, i)) v |= std::uint64_t{1} << i;
        return v;
    }

    // The remainder as the bit string r(N-1), r(N-2), ..., r(0) followed by
    // zero bits, packed most significant bit first: out[0] bit 7 = r(N-1).
    // nbytes <= 8 W.
    void msb_first(const State& s, std::uint8_t* out, std::size_t nbytes) const {
        for (std::size_t j = 0; j < nbytes; ++j) {
            const std::uint64_t w = s.r[j / 8];
            out[j] = reflected_ ? reverse8(static_cast<std::uint8_t>(w >> (8 * (j % 8))))
                                : static_cast<std::uint8_t>(w >> (56 - 8 * (j % 8)));
        }
    }

    // The same bit string packed least significant bit first: out[0] bit 0 =
    // r(N-1), out[0] bit 7 = r(N-8), ...
    void lsb_first(const State& s, std::uint8_t* out, std::size_t nbytes) const {
        for (std::size_t j = 0; j < nbytes; ++j) {
            const std::uint64_t w = s.r[j / 8];
            out[j] = reflected_ ? static_cast<std::uint8_t>(w >> (8 * (j % 8)))
                                : reverse8(static_cast<std::uint8_t>(w >> (56 - 8 * (j % 8))));
        }
    }

private:
    // Called for a divisor degree outside 1 .. 64 W: not constexpr, so such a
    // divisor in a constexpr engine does not compile; at run time the degree
    // is clamped and the results are meaningless but memory-safe.
    static void divisor_degree_out_of_range() {}
    static constexpr unsigned checked_degree(int d) {
        if (d < 1 || d > static_cast<int>(64 * W)) {
            divisor_degree_out_of_range();
            return d < 1 ? 1u : 64 * W;
        }
        return static_cast<unsigned>(d);
    }

    constexpr unsigned pad() const { return 64 * W - n_; }

    // Set global bit g of the left-aligned form V (word 0 most significant).
    static constexpr void set_v(std::uint64_t* v, unsigned g) {
        v[W - 1 - g / 64] |= std::uint64_t{1} << (g % 64);
    }
    constexpr void set_coef(State& s, unsigned i) const {
        const unsigned g = i + pad();
        const unsigned word = W - 1 - g / 64, bit = g % 64;
        if (reflected_) s.r[word] |= std::uint64_t{1} << (63 - bit);
        else s.r[word] |= std::uint64_t{1} << bit;
    }

    static constexpr void shl(std::uint64_t* v, unsigned sh) {  // 1 <= sh <= 64
        if (sh == 64) {
            for (unsigned k = 0; k + 1 < W; ++k) v[k] = v[k + 1];
            v[W - 1] = 0;
        } else {
            for (unsigned k = 0; k + 1 < W; ++k) v[k] = (v[k] << sh) | (v[k + 1] >> (64 - sh));
            v[W - 1] <<= sh;
        }
    }
    static constexpr void shr(std::uint64_t* v, unsigned sh) {  // 1 <= sh <= 64
        if (sh == 64) {
            for (unsigned k = 0; k + 1 < W; ++k) v[k] = v[k + 1];
            v[W - 1] = 0;
        } else {
            for (unsigned k = 0; k + 1 < W; ++k) v[k] = (v[k] >> sh) | (v[k + 1] << (64 - sh));
            v[W - 1] >>= sh;
        }
    }
    static constexpr void xor_row(std::uint64_t* v, const std::uint64_t* row) {
        for (unsigned k = 0; k < W; ++k) v[k] ^= row[k];
    }

    // v: the divisor without its top term, in the left-aligned form.
    constexpr void init_tables(const std::uint64_t* v) {
        for (unsigned k = 0; k < W; ++k) g_[k] = v[k];
        // Slice 0: f(x) x^N mod g, bit-serially.
        for (unsigned f = 0; f < 256; ++f) {
            std::uint64_t r[W]{};
            r[0] = std::uint64_t{f} << 56;
            for (unsigned b = 0; b < 8; ++b) {
                const bool fb = (r[0] >> 63) != 0;
                shl(r, 1);
                if (fb) xor_row(r, v);
            }
            for (unsigned k = 0; k < W; ++k) t_[0][f][k] = r[k];
        }
        // Slice j: slice j-1 advanced by 8 zero bits.
        for (unsigned j = 1; j < Slices; ++j)
            for (unsigned f = 0; f < 256; ++f) {
                std::uint64_t r[W]{};
                for (unsigned k = 0; k < W; ++k) r[k] = t_[j - 1][f][k];
                const unsigned top = static_cast<unsigned>(r[0] >> 56);
                shl(r, 8);
                xor_row(r, t_[0][top]);
                for (unsigned k = 0; k < W; ++k) t_[j][f][k] = r[k];
            }
        if (reflected_) {
            // Mirror: word k of the reflected form is word k of the
            // left-aligned form bit-reversed; rows indexed by reversed bytes.
            for (unsigned k = 0; k < W; ++k) g_[k] = reverse64(g_[k]);
            for (unsigned j = 0; j < Slices; ++j)
                for (unsigned f = 0; f < 256; ++f) {
                    const unsigned rf = reverse8(static_cast<std::uint8_t>(f));
                    if (rf < f) continue;  // swap each pair once
                    for (unsigned k = 0; k < W; ++k) {
                        const std::uint64_t a = reverse64(t_[j][f][k]);
                        const std::uint64_t b = reverse64(t_[j][rf][k]);
                        t_[j][f][k] = b;
                        t_[j][rf][k] = a;
                    }
                }
        }
    }

    template <unsigned Swz>
    static std::uint8_t at(const std::uint8_t* d, std::size_t i) { return d[i ^ Swz]; }

    // Slices message bytes as one word, the first byte in the lane that
    // meets the register's leading byte: most significant lane for the
    // normal form, least significant for the reflected form.  Written as one
    // shift-or expression of the bytes, which compilers turn into one load.
    template <bool Refl, unsigned Swz, std::size_t... J>
    static std::uint64_t load_fold(const std::uint8_t* p, std::index_sequence<J...>) {
        return ((std::uint64_t{p[J ^ Swz]} << (Refl ? 8 * J : 8 * (Slices - 1 - J))) | ...);
    }
    template <bool Refl, unsigned Swz>
    static std::uint64_t load_chunk(const std::uint8_t* d, std::size_t i) {
        if constexpr (Slices % (Swz + 1) == 0) {
            // i is a multiple of Slices, so (i + j) ^ Swz = i + (j ^ Swz):
            // load the bytes in order, then exchange the lanes in groups.
            std::uint64_t v = load_fold<Refl, 0>(d + i, std::make_index_sequence<Slices>{});
            if (Swz & 1u) v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
            if (Swz & 2u) v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
            if (Swz & 4u) v = (v >> 32) | (v << 32);
            return v;
        } else {
            std::uint64_t v = 0;
            for (unsigned j = 0; j < Slices; ++j)
                v |= std::uint64_t{at<Swz>(d, i + j)} << (Refl ? 8 * j : 8 * (Slices - 1 - j));
            return v;
        }
    }

    // XOR of word k of the table rows of lead bytes Lo .. Lo + N - 1.
    template <bool Refl, unsigned Lo, unsigned N>
    std::uint64_t rows(std::uint64_t lead, unsigned k) const {
        if constexpr (N == 1) {
            const unsigned f = Refl ? static_cast<unsigned>((lead >> (8 * Lo)) & 0xFFu)
                                    : static_cast<unsigned>((lead >> (8 * (Slices - 1 - Lo))) & 0xFFu);
            return t_[Slices - 1 - Lo][f][k];
        } else {
            return rows<Refl, Lo, N / 2>(lead, k) ^ rows<Refl, Lo + N / 2, N - N / 2>(lead, k);
        }
    }

    // One word of the register shifted by Sh bits (1 <= Sh <= 64) towards
    // the leading end (normal form: left, reflected: right), the bits moving
    // in from the next word.
    template <bool Refl, unsigned Sh>
    static std::uint64_t shifted(std::uint64_t word, std::uint64_t next) {
        if constexpr (Sh == 64) return next;
        else if constexpr (Refl) return (word >> Sh) | (next << (64 - Sh));
        else return (word << Sh) | (next >> (64 - Sh));
    }
    // The whole register shifted, word 0 first; every word named at compile
    // time, so that the register stays in machine registers.
    template <bool Refl, unsigned Sh, std::size_t... K>
    static void shift_words(std::uint64_t* v, std::index_sequence<K...>) {
        ((v[K] = shifted<Refl, Sh>(v[K], K + 1 < W ? v[K + 1 < W ? K + 1 : K] : 0)), ...);
    }

    template <bool Refl, unsigned Swz>
    void run(State& s, const std::uint8_t* d, std::size_t len) const {
        run_words<Refl, Swz>(s, d, len, std::make_index_sequence<W>{});
    }

    template <bool Refl, unsigned Swz, std::size_t... K>
    void run_words(State& s, const std::uint8_t* d, std::size_t len, std::index_sequence<K...> words) const {
        std::uint64_t r[W] = {s.r[K]...};
        std::size_t i = 0;
        if constexpr (Slices > 1) {
            constexpr unsigned sh = 8 * Slices;
            constexpr std::uint64_t low_mask = sh == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (sh % 64)) - 1u);
            for (; i + Slices <= len; i += Slices) {
                // The register's Slices leading bytes, XORed with the chunk.
                const std::uint64_t in = load_chunk<Refl, Swz>(d, i);
                const std::uint64_t lead = Refl ? (r[0] & low_mask) ^ in : (r[0] >> (64 - sh)) ^ in;
                shift_words<Refl, sh>(r, words);
                // Sum the rows pairwise (a tree, not a chain of XORs).
                ((r[K] ^= rows<Refl, 0, Slices>(lead, K)), ...);
            }
        }
        for (; i < len; ++i) {
            const unsigned f = Refl ? static_cast<unsigned>((r[0] ^ at<Swz>(d, i)) & 0xFFu)
                                    : static_cast<unsigned>((r[0] >> 56) ^ at<Swz>(d, i));
            shift_words<Refl, 8>(r, words);
            ((r[K] ^= t_[0][f][K]), ...);
        }
        ((s.r[K] = r[K]), ...);
    }

    unsigned n_;
    bool reflected_;
    std::uint64_t g_[W]{};
    std::uint64_t t_[Slices][256][W]{};
};

}  // namespace ecc

#endif
