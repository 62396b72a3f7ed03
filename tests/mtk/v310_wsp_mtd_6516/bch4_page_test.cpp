// The t = 4 BCH code over the 528-byte sectors of a page, against the
// bit-serial division register and known-answer vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "V310Ref.h"
#include "ecc/Bch4PageEcc.h"

namespace mtk3test {
namespace {

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

TEST(Bch4Page, KnownAnswerVectorsInEverySector) {
    Bytes ff(2112, 0xFF);
    ecc::make_ecc_page_4bit_v31(ff.data(), ff.size(), false);
    Bytes one(2112, 0x00);
    for (int i = 0; i < 4; ++i) one[528 * i] = 0x01;
    ecc::make_ecc_page_4bit_v31(one.data(), one.size(), false);
    Bytes zero(2112, 0x00);
    ecc::make_ecc_page_4bit_v31(zero.data(), zero.size(), false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Hex(ff.data() + 528 * i + 520, 8), "26 20 98 1B 87 6E FC FF") << i;
        EXPECT_EQ(Hex(one.data() + 528 * i + 520, 8), "2E E9 E9 94 B3 1F 0E 00") << i;
    }
    EXPECT_EQ(zero, Bytes(2112, 0x00));
    // The reference register gives the same vectors.
    Bytes r(528, 0xFF);
    RefSectorCode(r.data());
    EXPECT_EQ(Hex(r.data() + 520, 8), "26 20 98 1B 87 6E FC FF");
}

TEST(Bch4Page, RandomPagesMatchTheSerialRegisterAndTouchOnlyParity) {
    std::mt19937 rng(310);
    for (int iter = 0; iter < 8; ++iter) {
        Bytes p(2112);
        for (auto& b : p) b = uint8_t(rng());
        const Bytes before = p;
        ecc::make_ecc_page_4bit_v31(p.data(), p.size(), false);
        EXPECT_EQ(p, Coded(before));
        for (int i = 0; i < 4; ++i) {
            const size_t at = 528 * i;
            EXPECT_TRUE(std::equal(p.begin() + at, p.begin() + at + 520, before.begin() + at));
            EXPECT_EQ(p[at + 526] & 0xF0, before[at + 526] & 0xF0);
            EXPECT_EQ(p[at + 527], before[at + 527]);
        }
    }
}

TEST(Bch4Page, PairSwappedBufferIsCodedInTheDevicesOrder) {
    std::mt19937 rng(16);
    Bytes dev(2112);
    for (auto& b : dev) b = uint8_t(rng());
    Bytes buf = dev;  // the page buffer of a 16-bit device: each pair exchanged
    for (size_t i = 0; i < buf.size(); i += 2) std::swap(buf[i], buf[i + 1]);
    ecc::make_ecc_page_4bit_v31(buf.data(), buf.size(), true);
    for (size_t i = 0; i < buf.size(); i += 2) std::swap(buf[i], buf[i + 1]);
    EXPECT_EQ(buf, Coded(dev));
}

TEST(Bch4Page, ShortTailAndSmallPageLeftAlone) {
    Bytes p(528 + 100, 0xFF);
    ecc::make_ecc_page_4bit_v31(p.data(), p.size(), false);
    EXPECT_EQ(Hex(p.data() + 520, 8), "26 20 98 1B 87 6E FC FF");
    EXPECT_TRUE(std::all_of(p.begin() + 528, p.end(), [](uint8_t b) { return b == 0xFF; }));
    ecc::make_ecc_page_4bit_v31(nullptr, 528, false);  // no page: nothing happens
}

}  // namespace
}  // namespace mtk3test
