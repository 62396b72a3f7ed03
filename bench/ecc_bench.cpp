// Throughput of the error-correction encoders, each beside an anchor: a
// well-known way of computing the same code, written here from its published
// description and compiled with the same flags in the same program.
//
//  * BCH: the table-driven encoder of general-purpose BCH libraries.  The
//    generator is built at run time from the field polynomial and t (the
//    product of x - alpha^r over the conjugates of alpha^1 .. alpha^2t), the
//    register is kept in 32-bit words, and each step takes one 32-bit message
//    word through four 256-entry remainder tables.
//  * Hamming: the 32-bit-word software Hamming of NAND drivers: one pass of
//    word XORs into the row-parity accumulators, the byte-lane, column and
//    parity bits from them at the end through a 256-entry parity table.
//  * CRC-32: zlib's crc32, linked from the system (when the build found it).
//
// Before anything is timed, every anchor is checked against the project's
// code on random data (the packing converted where the code's bit order or
// byte order differs), so that both sides compute the same thing.  A row then
// times the code and its anchor in turn, round after round over the same
// buffer, and prints the median throughput of each and the median and range
// of the per-round ratio code speed / anchor speed (above 1: the code is
// faster).  Codes without an anchor print their throughput alone.
//
//   bench_ecc_bench [--rounds N] [--filter TEXT]
//
// Exit code 1 when an anchor disagrees with its code.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifdef NANDALG_BENCH_ZLIB
#include <zlib.h>
#endif

#include "ecc/Bch16Ecc.h"
#include "ecc/Bch4Ecc.h"
#include "ecc/Bch8Ecc.h"
#include "ecc/BchEncoder.h"
#include "ecc/BinaryGaloisField.h"
#include "ecc/Crc.h"
#include "ecc/ImxHammingEcc.h"
#include "ecc/MeccHamming.h"
#include "ecc/NfcRsEcc.h"
#include "ecc/SmEcc256.h"
#include "ecc/SmEcc512.h"

namespace {

// ---------------------------------------------------------------------------
// Anchors.

// Table-driven binary BCH encoder, parameters at run time.  The remainder
// register holds N = deg g parity bits left-aligned in 32-bit words (word 0
// bit 31 is the coefficient of x^(N-1)); message bytes enter most significant
// bit first.  N must be at least 32.
class TableBch {
public:
    static constexpr unsigned kMaxWords = 8;

    TableBch(unsigned m, unsigned t, std::uint32_t fieldPoly) {
        const std::uint32_t q = (1u << m) - 1;
        std::vector<std::uint32_t> exp(q), log(q + 1);
        std::uint32_t x = 1;
        for (std::uint32_t i = 0; i < q; ++i) {
            exp[i] = x;
            log[x] = i;
            x <<= 1;
            if (x & (1u << m)) x ^= fieldPoly;
        }
        auto mul = [&](std::uint32_t a, std::uint32_t b) -> std::uint32_t {
            return a && b ? exp[(log[a] + log[b]) % q] : 0;
        };
        // The roots: alpha^i for i = 1 .. 2t and their conjugates alpha^(2^j i).
        std::vector<bool> root(q, false);
        for (std::uint32_t i = 1; i <= 2 * t; ++i) {
            std::uint32_t r = i % q;
            do {
                root[r] = true;
                r = (2 * r) % q;
            } while (r != i % q);
        }
        // g(x) = product of (x + alpha^r): its coefficients come out 0 or 1.
        std::vector<std::uint32_t> g{1};
        for (std::uint32_t r = 0; r < q; ++r) {
            if (!root[r]) continue;
            std::vector<std::uint32_t> h(g.size() + 1, 0);
            for (std::size_t k = 0; k < g.size(); ++k) {
                h[k + 1] ^= g[k];
                h[k] ^= mul(g[k], exp[r]);
            }
            g.swap(h);
        }
        n_ = unsigned(g.size() - 1);
        words_ = (n_ + 31) / 32;
        if (n_ < 32 || words_ > kMaxWords) std::abort();
        std::uint32_t low[kMaxWords] = {};  // g without x^N, aligned as the register
        for (unsigned k = 0; k < n_; ++k) {
            if (g[k] > 1) std::abort();
            if (g[k]) SetBit(low, n_ - 1 - k);
        }
        // tab_[j][b] = b(x) x^(8j) x^N mod g: a zero register fed the 32
        // message bits b << 8j one at a time.
        tab_.assign(4 * 256 * words_, 0);
        for (unsigned j = 0; j < 4; ++j)
            for (unsigned b = 0; b < 256; ++b) {
                std::uint32_t r[kMaxWords] = {};
                const std::uint32_t f = std::uint32_t(b) << (8 * j);
                for (int bit = 31; bit >= 0; --bit) {
                    const bool fb = ((r[0] >> 31) ^ (f >> bit)) & 1u;
                    for (unsigned k = 0; k + 1 < words_; ++k) r[k] = (r[k] << 1) | (r[k + 1] >> 31);
                    r[words_ - 1] <<= 1;
                    if (fb)
                        for (unsigned k = 0; k < words_; ++k) r[k] ^= low[k];
                }
                std::memcpy(&tab_[(j * 256 + b) * words_], r, 4 * words_);
            }
    }

    unsigned ParityBits() const { return n_; }
    unsigned ParityBytes() const { return (n_ + 7) / 8; }

    // The parity bits r(N-1) .. r(0) of len bytes, most significant bit first.
    void Encode(const std::uint8_t* data, std::size_t len, std::uint8_t* parity) const {
        const unsigned l = words_;
        const std::uint32_t* t0 = tab_.data();
        const std::uint32_t* t1 = t0 + 256 * l;
        const std::uint32_t* t2 = t1 + 256 * l;
        const std::uint32_t* t3 = t2 + 256 * l;
        std::uint32_t r[kMaxWords] = {};
        std::size_t i = 0;
        for (; i + 4 <= len; i += 4) {
            std::uint32_t w;
            std::memcpy(&w, data + i, 4);
            w = __builtin_bswap32(w) ^ r[0];
            const std::uint32_t* p0 = t0 + l * (w & 0xFFu);
            const std::uint32_t* p1 = t1 + l * ((w >> 8) & 0xFFu);
            const std::uint32_t* p2 = t2 + l * ((w >> 16) & 0xFFu);
            const std::uint32_t* p3 = t3 + l * (w >> 24);
            for (unsigned k = 0; k + 1 < l; ++k) r[k] = r[k + 1] ^ p0[k] ^ p1[k] ^ p2[k] ^ p3[k];
            r[l - 1] = p0[l - 1] ^ p1[l - 1] ^ p2[l - 1] ^ p3[l - 1];
        }
        for (; i < len; ++i) {
            const std::uint32_t* p = t0 + l * ((r[0] >> 24) ^ data[i]);
            for (unsigned k = 0; k + 1 < l; ++k) r[k] = ((r[k] << 8) | (r[k + 1] >> 24)) ^ p[k];
            r[l - 1] = (r[l - 1] << 8) ^ p[l - 1];
        }
        for (unsigned k = 0; k < ParityBytes(); ++k) parity[k] = std::uint8_t(r[k / 4] >> (24 - 8 * (k % 4)));
    }

private:
    static void SetBit(std::uint32_t* v, unsigned fromTop) { v[fromTop / 32] |= 0x80000000u >> (fromTop % 32); }

    unsigned n_ = 0;
    unsigned words_ = 0;
    std::vector<std::uint32_t> tab_;
};

// The 32-bit-word software Hamming of 256 or 512 bytes: 3 code bytes, row
// parities LP7..LP0 in code[0], LP15..LP8 in code[1], the column parities
// CP5..CP0 and LP17, LP16 in code[2] (1 for 256 bytes), all inverted;
// smOrder exchanges code[0] and code[1].  Bytes enter as little-endian words,
// so byte lane k of a word is byte index bits 1..0 = k.
struct ParityTable {
    std::uint8_t v[256];
    ParityTable() {
        for (unsigned x = 0; x < 256; ++x) v[x] = std::uint8_t(__builtin_popcount(x) & 1u);
    }
};
const ParityTable kParity;

inline unsigned Parity32(std::uint32_t x) {
    x ^= x >> 16;
    x ^= x >> 8;
    return kParity.v[x & 0xFFu];
}

void WordHamming(const std::uint8_t* data, std::size_t n, std::uint8_t code[3], bool smOrder) {
    // zK: XOR of the words whose byte indices have bit K clear.
    std::uint32_t par = 0, z2 = 0, z3 = 0, z4 = 0, z5 = 0, z6 = 0, z7 = 0, z8 = 0;
    const std::size_t blocks = n / 64;
    for (std::size_t b = 0; b < blocks; ++b) {
        // Words straight from the buffer; running XORs s_k of words 0..k
        // give the groups of four and eight words.
        const std::uint8_t* p = data + 64 * b;
        auto w = [p](unsigned k) {
            std::uint32_t v;
            std::memcpy(&v, p + 4 * k, 4);
            return v;
        };
        const std::uint32_t w0 = w(0), w2 = w(2), w4 = w(4), w6 = w(6), w8 = w(8), w10 = w(10), w12 = w(12),
                            w14 = w(14);
        z2 ^= w0 ^ w2 ^ w4 ^ w6 ^ w8 ^ w10 ^ w12 ^ w14;
        const std::uint32_t s1 = w0 ^ w(1);
        const std::uint32_t s3 = s1 ^ w2 ^ w(3);
        const std::uint32_t s5 = s3 ^ w4 ^ w(5);
        const std::uint32_t s7 = s5 ^ w6 ^ w(7);
        const std::uint32_t s9 = s7 ^ w8 ^ w(9);
        const std::uint32_t s11 = s9 ^ w10 ^ w(11);
        const std::uint32_t s13 = s11 ^ w12 ^ w(13);
        const std::uint32_t blk = s13 ^ w14 ^ w(15);
        z3 ^= s1 ^ s3 ^ s5 ^ s7 ^ s9 ^ s11 ^ s13;  // words 0, 1, 4, 5, 8, 9, 12, 13
        z4 ^= s3 ^ s7 ^ s11;                      // words 0..3, 8..11
        z5 ^= s7;                                 // words 0..7
        par ^= blk;
        if (!(b & 1)) z6 ^= blk;
        if (!(b & 2)) z7 ^= blk;
        if (!(b & 4)) z8 ^= blk;
    }
    const std::uint32_t zs[7] = {z2, z3, z4, z5, z6, z7, z8};
    std::uint32_t lp = Parity32(par & 0x00FF00FFu) | (Parity32(par & 0xFF00FF00u) << 1) |
                       (Parity32(par & 0x0000FFFFu) << 2) | (Parity32(par & 0xFFFF0000u) << 3);
    const unsigned indexBits = n == 512 ? 9 : 8;
    for (unsigned j = 2; j < indexBits; ++j)
        lp |= (Parity32(zs[j - 2]) << (2 * j)) | (Parity32(par ^ zs[j - 2]) << (2 * j + 1));
    std::uint32_t c = par ^ (par >> 16);
    c = (c ^ (c >> 8)) & 0xFFu;
    const unsigned cp = Parity32(c & 0x55u) | (Parity32(c & 0xAAu) << 1) | (Parity32(c & 0x33u) << 2) |
                        (Parity32(c & 0xCCu) << 3) | (Parity32(c & 0x0Fu) << 4) | (Parity32(c & 0xF0u) << 5);
    const std::uint8_t lo = std::uint8_t(~lp), hi = std::uint8_t(~(lp >> 8));
    code[0] = smOrder ? hi : lo;
    code[1] = smOrder ? lo : hi;
    code[2] = std::uint8_t(~((cp << 2) | ((lp >> 16) & 3u)));
}

// ---------------------------------------------------------------------------
// Data, and keeping results alive.

// Many units, so that the data is not always the same cache lines.
const std::vector<std::uint8_t>& Data() {
    static const std::vector<std::uint8_t> d = [] {
        std::vector<std::uint8_t> v(64 * 4096 + 64);
        std::mt19937 rng(1);
        for (auto& x : v) x = static_cast<std::uint8_t>(rng());
        return v;
    }();
    return d;
}

// The result's bytes count as used: the compiler must compute them.
template <class T>
inline void Keep(const T& v) {
    asm volatile("" : : "g"(&v) : "memory");
}

std::uint8_t Reverse8(std::uint8_t b) {
    b = std::uint8_t((b >> 4) | (b << 4));
    b = std::uint8_t(((b & 0xCCu) >> 2) | ((b & 0x33u) << 2));
    return std::uint8_t(((b & 0xAAu) >> 1) | ((b & 0x55u) << 1));
}
std::vector<std::uint8_t> Reversed(const std::uint8_t* p, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = Reverse8(p[i]);
    return v;
}

// ---------------------------------------------------------------------------
// Rows.

using Bytes = std::vector<std::uint8_t>;
// Ns per byte of `calls` calls, unit bytes each, cycling over the buffer.
using Timer = std::function<double(std::size_t calls)>;

template <class F>
Timer MakeTimer(std::size_t unit, F f) {
    return [unit, f](std::size_t calls) {
        const auto& d = Data();
        const std::size_t n = (d.size() - 64) / unit;
        const std::uint8_t* base = d.data();
        std::size_t i = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t c = 0; c < calls; ++c) {
            f(base + unit * i);
            if (++i == n) i = 0;
        }
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(calls * unit);
    };
}

struct Row {
    std::string name;
    std::string anchorName;  // empty: no anchor
    std::size_t unit;
    Timer code, anchor;
    // Outputs of code and anchor on one unit, in one packing.
    std::function<Bytes(const std::uint8_t*)> codeOut, anchorOut;
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    static const TableBch bch8(13, 8, ecc::kBch8FieldPoly);
    static const TableBch bch4(13, 4, ecc::kBch4FieldPoly);
    static const TableBch bch4e91(13, 4, 0x2E91);
    static const TableBch bch16(15, 16, ecc::kBch16FieldPoly);
    static constexpr ecc::BchEncoder<13, 4, 8> enc2e91(0x2E91, false);

    auto hammingAnchor = [](std::size_t n, bool sm) {
        return [n, sm](const std::uint8_t* p) {
            std::uint8_t e[3];
            WordHamming(p, n, e, sm);
            Keep(e);
        };
    };
    auto hammingAnchorOut = [](std::size_t n, bool sm) {
        return [n, sm](const std::uint8_t* p) {
            Bytes e(3);
            WordHamming(p, n, e.data(), sm);
            return e;
        };
    };
    auto bchAnchor = [](const TableBch& a, std::size_t len) {
        return MakeTimer(len, [&a, len](const std::uint8_t* p) {
            std::uint8_t e[32];
            a.Encode(p, len, e);
            Keep(e);
        });
    };
    // The anchor on a message given in its own (most significant bit first) order.
    auto bchAnchorOn = [](const TableBch& a, Bytes msg) {
        Bytes e(a.ParityBytes());
        a.Encode(msg.data(), msg.size(), e.data());
        return e;
    };

    // Hamming.
    rows.push_back({"Hamming 512 EccGen3", "32-bit-word Hamming", 512, MakeTimer(512, [](const std::uint8_t* p) {
                        EccGen3(p, true);
                        Keep(ecc_gen);
                    }),
                    MakeTimer(512, hammingAnchor(512, false)),
                    [](const std::uint8_t* p) {
                        EccGen3(p, true);
                        return Bytes(ecc_gen, ecc_gen + 3);
                    },
                    hammingAnchorOut(512, false)});
    rows.push_back({"Hamming 512 make_ecc_512", "32-bit-word Hamming", 512,
                    MakeTimer(512, [](const std::uint8_t* p) {
                        make_ecc_512(const_cast<std::uint8_t*>(p));
                        Keep(ecc_gen);
                    }),
                    MakeTimer(512, hammingAnchor(512, false)),
                    [](const std::uint8_t* p) {
                        // The code of the sector read as 4-byte groups reversed.
                        make_ecc_512(const_cast<std::uint8_t*>(p));
                        return Bytes{std::uint8_t(~ecc_gen[0]), std::uint8_t(~ecc_gen[1]), std::uint8_t(~ecc_gen[2])};
                    },
                    [](const std::uint8_t* p) {
                        Bytes s(512), e(3);
                        for (unsigned i = 0; i < 512; ++i) s[i] = p[i ^ 3u];
                        WordHamming(s.data(), 512, e.data(), false);
                        return e;
                    }});
    rows.push_back({"Hamming 512 i.MX make_ecc_512byte", "32-bit-word Hamming", 512,
                    MakeTimer(512, [](const std::uint8_t* p) {
                        int v = ecc::make_ecc_512byte(p);
                        Keep(v);
                    }),
                    MakeTimer(512, hammingAnchor(512, false)), nullptr, nullptr});
    rows.push_back({"Hamming 512 MECC", "32-bit-word Hamming", 512, MakeTimer(512, [](const std::uint8_t* p) {
                        std::uint8_t e[4];
                        ecc::mecc_hamming512(p, e);
                        Keep(e);
                    }),
                    MakeTimer(512, hammingAnchor(512, false)), nullptr, nullptr});
    rows.push_back({"Hamming 256 SmartMediaEcc21", "32-bit-word Hamming", 256,
                    MakeTimer(256, [](const std::uint8_t* p) {
                        unsigned char e[3];
                        ecc::SmartMediaEcc21(p, &e[0], &e[1], &e[2]);
                        Keep(e);
                    }),
                    MakeTimer(256, hammingAnchor(256, true)),
                    [](const std::uint8_t* p) {
                        Bytes e(3);
                        ecc::SmartMediaEcc21(p, &e[0], &e[1], &e[2]);
                        return e;
                    },
                    hammingAnchorOut(256, true)});

    // BCH.
    rows.push_back({"BCH t=8 normal 512", "table BCH, 32 bits a step", 512, MakeTimer(512, [](const std::uint8_t* p) {
                        std::uint8_t e[13];
                        ecc::bch8_parity_normal(p, 512, e);
                        Keep(e);
                    }),
                    bchAnchor(bch8, 512),
                    [](const std::uint8_t* p) {
                        Bytes e(13);
                        ecc::bch8_parity_normal(p, 512, e.data());
                        return e;
                    },
                    [bchAnchorOn](const std::uint8_t* p) { return bchAnchorOn(bch8, Bytes(p, p + 512)); }});
    rows.push_back({"BCH t=8 Ecc_13B_BCH 515", "table BCH, 32 bits a step", 515,
                    MakeTimer(515, [](const std::uint8_t* p) {
                        std::uint8_t e[13];
                        ecc::Ecc_13B_BCH(p, e, 515);
                        Keep(e);
                    }),
                    bchAnchor(bch8, 515),
                    [](const std::uint8_t* p) {
                        // Reflected form: parity bytes in reverse order.
                        Bytes e(13);
                        ecc::Ecc_13B_BCH(p, e.data(), 515);
                        std::reverse(e.begin(), e.end());
                        return e;
                    },
                    [bchAnchorOn](const std::uint8_t* p) {
                        // The reordered message, each byte least significant bit first.
                        Bytes m(515);
                        for (unsigned i = 0; i < 512; ++i) m[i] = Reverse8(p[i ^ 1u]);
                        for (unsigned i = 0; i < 3; ++i) m[512 + i] = Reverse8(p[514 - i]);
                        return bchAnchorOn(bch8, m);
                    }});
    rows.push_back({"BCH t=4 reflected 520", "table BCH, 32 bits a step", 520,
                    MakeTimer(520, [](const std::uint8_t* p) {
                        std::uint8_t e[7];
                        ecc::bch4_parity_reflected(p, 520, e);
                        Keep(e);
                    }),
                    bchAnchor(bch4, 520),
                    [](const std::uint8_t* p) {
                        Bytes e(7);
                        ecc::bch4_parity_reflected(p, 520, e.data());
                        for (auto& b : e) b = Reverse8(b);
                        return e;
                    },
                    [bchAnchorOn](const std::uint8_t* p) { return bchAnchorOn(bch4, Reversed(p, 520)); }});
    rows.push_back({"BCH t=4 normal 512", "table BCH, 32 bits a step", 512, MakeTimer(512, [](const std::uint8_t* p) {
                        std::uint8_t e[7];
                        ecc::bch4_parity_normal(p, 512, e);
                        Keep(e);
                    }),
                    bchAnchor(bch4, 512),
                    [](const std::uint8_t* p) {
                        Bytes e(7);
                        ecc::bch4_parity_normal(p, 512, e.data());
                        return e;
                    },
                    [bchAnchorOn](const std::uint8_t* p) { return bchAnchorOn(bch4, Bytes(p, p + 512)); }});
    rows.push_back({"BCH t=4 field 0x2E91 512", "table BCH, 32 bits a step", 512,
                    MakeTimer(512, [](const std::uint8_t* p) {
                        std::uint8_t e[8];
                        enc2e91.engine().msb_first(enc2e91.remainder(p, 512), e, 8);
                        Keep(e);
                    }),
                    bchAnchor(bch4e91, 512),
                    [](const std::uint8_t* p) {
                        Bytes e(8);
                        enc2e91.engine().msb_first(enc2e91.remainder(p, 512), e.data(), 8);
                        e.resize(7);
                        return e;
                    },
                    [bchAnchorOn](const std::uint8_t* p) { return bchAnchorOn(bch4e91, Bytes(p, p + 512)); }});
    rows.push_back({"BCH t=16 GF(2^15) CalBootRomEcc 2080", "table BCH, 32 bits a step", 2080,
                    MakeTimer(2080, [](const std::uint8_t* p) {
                        std::uint8_t e[30];
                        ecc::CalBootRomEcc(p, e);
                        Keep(e);
                    }),
                    bchAnchor(bch16, 2080),
                    [](const std::uint8_t* p) {
                        // check[i] holds r(8i) .. r(8i+7), r(8i) in bit 7.
                        Bytes e(30);
                        ecc::CalBootRomEcc(p, e.data());
                        std::reverse(e.begin(), e.end());
                        for (auto& b : e) b = Reverse8(b);
                        return e;
                    },
                    [bchAnchorOn](const std::uint8_t* p) { return bchAnchorOn(bch16, Reversed(p, 2080)); }});

    // Reed-Solomon: no anchor.
    rows.push_back({"RS NfcRsEcc 519", "", 519, MakeTimer(519, [](const std::uint8_t* p) {
                        std::uint8_t e[9];
                        ecc::nfc_rs_ecc(p, e);
                        Keep(e);
                    }),
                    nullptr, nullptr, nullptr});
    static const ecc::ReedSolomonCode rs;
    rows.push_back({"RS GF(2^10) 512", "", 512, MakeTimer(512, [](const std::uint8_t* p) {
                        std::uint8_t e[10];
                        rs.Encode(p, e);
                        Keep(e);
                    }),
                    nullptr, nullptr, nullptr});

    // CRC.
    static constexpr ecc::Crc<1> crc32s1(ecc::crc_models::kCrc32IsoHdlc);
    static constexpr ecc::Crc<8> crc32s8(ecc::crc_models::kCrc32IsoHdlc);
    static constexpr ecc::Crc<1> crc16s1(ecc::crc_models::kCrc16Arc);
    static constexpr ecc::Crc<8> crc16s8(ecc::crc_models::kCrc16Arc);
    auto crcOut = [](std::uint64_t v) {
        Bytes b(4);
        for (unsigned k = 0; k < 4; ++k) b[k] = std::uint8_t(v >> (8 * k));
        return b;
    };
#ifdef NANDALG_BENCH_ZLIB
    const std::string zname = "zlib crc32";
    const Timer ztimer = MakeTimer(2048, [](const std::uint8_t* p) {
        uLong v = crc32(0L, p, 2048);
        Keep(v);
    });
    const std::function<Bytes(const std::uint8_t*)> zout = [crcOut](const std::uint8_t* p) {
        return crcOut(crc32(0L, p, 2048));
    };
#else
    const std::string zname;
    const Timer ztimer;
    const std::function<Bytes(const std::uint8_t*)> zout;
#endif
    rows.push_back({"CRC-32 Crc<1> 2048", zname, 2048, MakeTimer(2048, [](const std::uint8_t* p) {
                        std::uint64_t v = crc32s1.compute(p, 2048);
                        Keep(v);
                    }),
                    ztimer, [crcOut](const std::uint8_t* p) { return crcOut(crc32s1.compute(p, 2048)); }, zout});
    rows.push_back({"CRC-32 Crc<8> 2048", zname, 2048, MakeTimer(2048, [](const std::uint8_t* p) {
                        std::uint64_t v = crc32s8.compute(p, 2048);
                        Keep(v);
                    }),
                    ztimer, [crcOut](const std::uint8_t* p) { return crcOut(crc32s8.compute(p, 2048)); }, zout});
    rows.push_back({"CRC-16/ARC Crc<1> 2048", "", 2048, MakeTimer(2048, [](const std::uint8_t* p) {
                        std::uint64_t v = crc16s1.compute(p, 2048);
                        Keep(v);
                    }),
                    nullptr, nullptr, nullptr});
    rows.push_back({"CRC-16/ARC Crc<8> 2048", "", 2048, MakeTimer(2048, [](const std::uint8_t* p) {
                        std::uint64_t v = crc16s8.compute(p, 2048);
                        Keep(v);
                    }),
                    nullptr, nullptr, nullptr});
    return rows;
}

// ---------------------------------------------------------------------------

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Calls that take about ms milliseconds.
std::size_t Calibrate(const Timer& t, std::size_t unit, double ms) {
    std::size_t calls = 64;
    for (;;) {
        const double ns = t(calls) * double(calls * unit);
        if (ns > 0.2e6 * ms) return std::max<std::size_t>(1, std::size_t(double(calls) * ms * 1e6 / ns));
        calls *= 4;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    std::string filter;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--filter")) filter = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--filter TEXT]\n", argv[0]);
            return 2;
        }
    }
    const std::vector<Row> rows = Rows();

    // Same outputs first.
    bool same = true;
    {
        std::mt19937 rng(5);
        Bytes msg(4096);
        for (int trial = 0; trial < 64; ++trial) {
            for (auto& b : msg) b = std::uint8_t(rng());
            if (trial == 0) std::fill(msg.begin(), msg.end(), 0);
            if (trial == 1) std::fill(msg.begin(), msg.end(), 0xFF);
            for (const Row& r : rows) {
                if (!r.codeOut || !r.anchorOut) continue;
                if (r.codeOut(msg.data()) != r.anchorOut(msg.data())) {
                    std::fprintf(stderr, "%s: the anchor (%s) gives another result (trial %d)\n", r.name.c_str(),
                                 r.anchorName.c_str(), trial);
                    same = false;
                }
            }
        }
    }
    std::printf("encoders and their anchors on the same data, %d rounds each, code and anchor in turn\n", rounds);
    std::printf("(anchors checked against the codes on 64 messages: %s)\n\n", same ? "same results" : "DIFFERENT");
    std::printf("%-38s %6s %10s %-26s %10s %7s %15s\n", "code", "bytes", "code MB/s", "anchor", "anchor MB/s", "ratio",
                "ratio min-max");
    for (const Row& r : rows) {
        if (!filter.empty() && r.name.find(filter) == std::string::npos) continue;
        const std::size_t cc = Calibrate(r.code, r.unit, 3.0);
        const std::size_t ca = r.anchor ? Calibrate(r.anchor, r.unit, 3.0) : 0;
        std::vector<double> tc, ta, ratio;
        for (int k = 0; k < rounds; ++k) {
            double c, a = 0;
            if (k % 2 == 0 || !r.anchor) {
                c = r.code(cc);
                if (r.anchor) a = r.anchor(ca);
            } else {
                a = r.anchor(ca);
                c = r.code(cc);
            }
            tc.push_back(c);
            if (r.anchor) {
                ta.push_back(a);
                ratio.push_back(a / c);
            }
        }
        const double mbc = 1e3 / Median(tc);
        if (r.anchor) {
            const auto mm = std::minmax_element(ratio.begin(), ratio.end());
            char range[32];
            std::snprintf(range, sizeof range, "%.2f-%.2f", *mm.first, *mm.second);
            std::printf("%-38s %6zu %10.0f %-26s %10.0f %6.2fx %15s\n", r.name.c_str(), r.unit, mbc,
                        r.anchorName.c_str(), 1e3 / Median(ta), Median(ratio), range);
        } else {
            std::printf("%-38s %6zu %10.0f %-26s %10s %7s %15s\n", r.name.c_str(), r.unit, mbc,
                        r.anchorName.empty() && r.name.rfind("CRC-32", 0) == 0 ? "(zlib not found)" : "-", "-", "-",
                        "-");
        }
        std::fflush(stdout);
    }
    return same ? 0 : 1;
}
