// The FlashFX 3.0 style schemes on the simulated programmer: the relocation
// fixture's device and host, plus the map page read back in the target's
// byte order and the codes of the map page's spare area straight from their
// definitions.
#pragma once

#include "ffx/Ffx3MapScheme.h"
#include "reloc/RelocFixture.h"

namespace ffxtest {

using pcbtest::Bytes;

inline uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
inline uint32_t Le16(const Bytes& b, size_t at) { return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8); }

// v with bit `bit` chosen so that the value has an odd number of ones.
inline uint32_t OddParity(uint32_t v, int bit) {
    v &= ~(1u << bit);
    int ones = 0;
    for (int i = 0; i < 32; ++i) ones += (v >> i) & 1;
    return ones % 2 ? v : (v | (1u << bit));
}

// The FlashFX 3.x Hamming code by its definition, bit by bit: bits 0-5 the
// complemented column parities (bit 2j + v: the data bits whose position
// has bit j equal to v), bit 6 + 2j / 7 + 2j the complemented parity of the
// bytes whose index has bit j clear / set.
inline uint32_t RefDcl(const uint8_t* d, uint32_t count) {
    uint32_t r = 0;
    for (int j = 0; j < 3; ++j)
        for (int v = 0; v < 2; ++v) {
            unsigned p = 0;
            for (uint32_t i = 0; i < count; ++i)
                for (int bit = 0; bit < 8; ++bit)
                    if (((bit >> j) & 1) == v) p ^= (d[i] >> bit) & 1;
            r |= uint32_t(!p) << (2 * j + v);
        }
    for (int j = 0; j < 13; ++j)
        for (int v = 0; v < 2; ++v) {
            unsigned p = 0;
            for (uint32_t i = 0; i < count; ++i)
                if (((i >> j) & 1) == uint32_t(v))
                    for (int bit = 0; bit < 8; ++bit) p ^= (d[i] >> bit) & 1;
            r |= uint32_t(!p) << (6 + 2 * j + v);
        }
    return r;
}

// The three spare bytes of one 512-byte piece's code.
inline Bytes RefDclBytes(const uint8_t* piece) {
    const uint32_t e = RefDcl(piece, 512);
    return Bytes{uint8_t(e >> 14), uint8_t(e >> 6), uint8_t(((e & 0x3F) << 2) | 0x03)};
}

class FfxJob : public reloctest::RelocJob {
protected:
    void SetUp() override {
        RelocJob::SetUp();
        // 256 blocks: a reserve of 256 x 24 / 1024 = 6 blocks, 250 .. 255.
        dev_.busWidth = 8;
        dev_.mainBytes = 2048;
        dev_.spareBytes = 64;
        dev_.pagesPerBlock = 4;
        dev_.blocks = 256;
        dev_.maxBad = 8;
    }
    Ffx3MapScheme* Ffx() const { return dynamic_cast<Ffx3MapScheme*>(alg_->Scheme()); }
    uint32_t L() const { return Ffx()->BMPLogicalBlock(); }

    // Programs (or verifies) logical blocks first .. first + n - 1 from a
    // window of erased bytes: the map blocks take nothing from the window.
    int BlankWindow(bool program, uint32_t first, uint32_t n) {
        scratch_.assign(size_t(n) * BlockBytes(), 0xFF);
        sim::WindowPlan w;
        w.firstBlock = first;
        w.numBlocks = n;
        w.offset = uint64_t(first) * BlockBytes();
        w.bytes = w.imageBytes = uint64_t(n) * BlockBytes();
        ImagePageInfo ipi = sim::MakeWindow(w, scratch_.data(), 0, false);
        return program ? alg_->Program(ipi) : alg_->Verify(ipi);
    }
    // Programs and verifies the two map blocks.
    void ProgramMaps() {
        int r = -1;
        MustRun([&] { r = BlankWindow(true, L(), 2); });
        EXPECT_EQ(r, 0) << "program";
        MustRun([&] { r = BlankWindow(false, L(), 2); });
        EXPECT_EQ(r, 0) << "verify";
    }
    void ProgramImage(uint32_t first, uint32_t n) {
        int r = -1;
        MustRun([&] { r = Window(true, first, n, n); });
        EXPECT_EQ(r, 0) << "program";
        MustRun([&] { r = Window(false, first, n, n); });
        EXPECT_EQ(r, 0) << "verify";
    }
    // Page 0 of map copy c of socket s as the device holds it, in the
    // target's byte order.
    Bytes MapPage(int s, int copy) const { return Layout(s, Ffx()->BMPBlock(uint32_t(s)) + uint32_t(copy), 0); }
    uint32_t Entry(const Bytes& page, uint32_t k) const { return Le32(page, 32 + 4 * k); }
    std::array<u32, 4> Phys(uint32_t logical) const {
        std::array<u32, 4> p{};
        alg_->Scheme()->BlockNumTranslate(logical, p.data());
        return p;
    }
    bool DebugContains(const std::string& text) const {
        for (const auto& l : ose::host::debug_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    bool Failed(int s) const { return pcbtest::Reported(*host_, uint8_t(1u << s)); }

    Bytes scratch_;
};

}  // namespace ffxtest
