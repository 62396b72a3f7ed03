// Throughput of the error-correction encoders (Google Benchmark).
// Build in Release; bytes/s is reported per encoder over its natural unit:
// 512-byte sectors (Hamming 512, BCH t = 8 and t = 4, RS), 256-byte blocks
// (Hamming 256), 2080-byte blocks (BCH t = 16), 2048-byte pages (CRC).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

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

// Many sectors, so that the data is not always the same cache lines.
const std::vector<std::uint8_t>& data() {
    static const std::vector<std::uint8_t> d = [] {
        std::vector<std::uint8_t> v(64 * 4096 + 64);
        std::mt19937 rng(1);
        for (auto& x : v) x = static_cast<std::uint8_t>(rng());
        return v;
    }();
    return d;
}

template <typename F>
void run(benchmark::State& st, std::size_t unit, F f) {
    const auto& d = data();
    const std::size_t n = (d.size() - 64) / unit;
    std::size_t i = 0;
    for (auto _ : st) {
        f(d.data() + unit * i);
        if (++i == n) i = 0;
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(unit));
}

void BM_Hamming512_EccGen3(benchmark::State& st) {
    run(st, 512, [](const std::uint8_t* p) {
        EccGen3(p, true);
        benchmark::DoNotOptimize(ecc_gen);
        benchmark::ClobberMemory();
    });
}
void BM_Hamming512_make_ecc_512(benchmark::State& st) {
    run(st, 512, [](const std::uint8_t* p) {
        make_ecc_512(const_cast<std::uint8_t*>(p));
        benchmark::DoNotOptimize(ecc_gen);
        benchmark::ClobberMemory();
    });
}
void BM_Hamming256_SmEcc256(benchmark::State& st) {
    run(st, 256, [](const std::uint8_t* p) {
        unsigned char a, b, c;
        ecc::SmartMediaEcc21(p, &a, &b, &c);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
    });
}
void BM_Hamming512_Imx(benchmark::State& st) {
    run(st, 512, [](const std::uint8_t* p) { benchmark::DoNotOptimize(ecc::make_ecc_512byte(p)); });
}
void BM_Hamming512_Mecc(benchmark::State& st) {
    run(st, 512, [](const std::uint8_t* p) {
        std::uint8_t e[4];
        ecc::mecc_hamming512(p, e);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Bch8_Normal512(benchmark::State& st) {
    run(st, 512, [](const std::uint8_t* p) {
        std::uint8_t e[13];
        ecc::bch8_parity_normal(p, 512, e);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Bch8_Ecc13B_515(benchmark::State& st) {
    run(st, 515, [](const std::uint8_t* p) {
        std::uint8_t e[13];
        ecc::Ecc_13B_BCH(p, e, 515);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Bch4_v31_520(benchmark::State& st) {
    run(st, 520, [](const std::uint8_t* p) {
        std::uint8_t e[7];
        ecc::bch4_parity_reflected(p, 520, e);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Bch4_Normal512(benchmark::State& st) {
    run(st, 512, [](const std::uint8_t* p) {
        std::uint8_t e[7];
        ecc::bch4_parity_normal(p, 512, e);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Bch4_Poly2E91_512(benchmark::State& st) {
    static constexpr ecc::BchEncoder<13, 4, 8> enc(0x2E91, false);
    run(st, 512, [](const std::uint8_t* p) {
        std::uint8_t e[8];
        enc.engine().msb_first(enc.remainder(p, 512), e, 8);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Bch16_CalBootRomEcc2080(benchmark::State& st) {
    run(st, 2080, [](const std::uint8_t* p) {
        std::uint8_t e[30];
        ecc::CalBootRomEcc(p, e);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Rs_NfcRsEcc519(benchmark::State& st) {
    run(st, 519, [](const std::uint8_t* p) {
        std::uint8_t e[9];
        ecc::nfc_rs_ecc(p, e);
        benchmark::DoNotOptimize(e);
    });
}
void BM_Rs_Gf1024_512(benchmark::State& st) {
    static const ecc::ReedSolomonCode rs;
    run(st, 512, [](const std::uint8_t* p) {
        std::uint8_t e[10];
        rs.Encode(p, e);
        benchmark::DoNotOptimize(e);
    });
}
template <unsigned S>
void BM_Crc32_IsoHdlc2048(benchmark::State& st) {
    static constexpr ecc::Crc<S> crc(ecc::crc_models::kCrc32IsoHdlc);
    run(st, 2048, [](const std::uint8_t* p) { benchmark::DoNotOptimize(crc.compute(p, 2048)); });
}
template <unsigned S>
void BM_Crc16_Arc2048(benchmark::State& st) {
    static constexpr ecc::Crc<S> crc(ecc::crc_models::kCrc16Arc);
    run(st, 2048, [](const std::uint8_t* p) { benchmark::DoNotOptimize(crc.compute(p, 2048)); });
}

}  // namespace

BENCHMARK(BM_Hamming512_EccGen3);
BENCHMARK(BM_Hamming512_make_ecc_512);
BENCHMARK(BM_Hamming256_SmEcc256);
BENCHMARK(BM_Hamming512_Imx);
BENCHMARK(BM_Hamming512_Mecc);
BENCHMARK(BM_Bch8_Normal512);
BENCHMARK(BM_Bch8_Ecc13B_515);
BENCHMARK(BM_Bch4_v31_520);
BENCHMARK(BM_Bch4_Normal512);
BENCHMARK(BM_Bch4_Poly2E91_512);
BENCHMARK(BM_Bch16_CalBootRomEcc2080);
BENCHMARK(BM_Rs_NfcRsEcc519);
BENCHMARK(BM_Rs_Gf1024_512);
BENCHMARK_TEMPLATE(BM_Crc32_IsoHdlc2048, 1);
BENCHMARK_TEMPLATE(BM_Crc32_IsoHdlc2048, 8);
BENCHMARK_TEMPLATE(BM_Crc16_Arc2048, 1);
BENCHMARK_TEMPLATE(BM_Crc16_Arc2048, 8);

BENCHMARK_MAIN();
