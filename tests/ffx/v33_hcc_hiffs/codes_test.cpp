// The codes of the FlashFX 3.3 schemes against known answers and against
// the bit-by-bit references of the fixture.
#include <random>

#include "ffx/FlashFX33Common.h"
#include "ffx/v33_hcc_hiffs/Ffx2Fixture.h"

namespace ffx2test {
namespace {

// The references are pinned to literal answers first, because a comparison against a wrong
// reference would prove nothing.
TEST(Ffx33Codes, ReferencesMatchKnownAnswers) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(RefCrc32(check, sizeof check), 0xCBF43926u);
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(RefSwEcc(abc, 3), 0x00B00Bu);
    // The stored form is the inverted code, low byte first: 0x0B, 0xB0, 0x00 become 0xF4, 0x4F,
    // 0xFF.
    EXPECT_EQ(RefSwEccStored(abc, 3), (Bytes{0xF4, 0x4F, 0xFF}));
}

TEST(Ffx33Codes, SoftwareEccKnownAnswers) {
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(ffx33::NANDCalcSwEcc(abc, 3), 0x00B00Bu);
    // In both fills every byte has even parity in each bit group, so nothing accumulates; the zero
    // code is stored as three 0xFF bytes, the same as erased flash.
    for (uint8_t fill : {0x00, 0xFF}) {
        const Bytes d(512, fill);
        EXPECT_EQ(ffx33::NANDCalcSwEcc(d.data(), 512), 0u) << int(fill);
        uint8_t out[3] = {};
        ffx33::SwEccStore(0, out);
        EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    }
    uint8_t out[3] = {};
    ffx33::SwEccStore(0x00B00B, out);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xF4, 0x4F, 0xFF}));
}

TEST(Ffx33Codes, SoftwareEccMatchesTheDefinition) {
    std::mt19937 rng(5);
    // Random blocks, single set bits at the extremes, and a count past 512
    // (the index is taken modulo 512).
    std::vector<Bytes> blocks;
    for (int i = 0; i < 8; ++i) {
        Bytes d(512);
        for (auto& b : d) b = uint8_t(rng());
        blocks.push_back(d);
    }
    // Offsets 0 and 511 have all nine index bits clear or set, and 255 and 256 are complements, so
    // both halves of the index parity are exercised.
    for (size_t at : {size_t(0), size_t(255), size_t(256), size_t(511)})
        for (int bit : {0, 7}) {
            Bytes d(512, 0);
            d[at] = uint8_t(1u << bit);
            blocks.push_back(d);
        }
    Bytes longer(1000);
    for (auto& b : longer) b = uint8_t(rng());
    blocks.push_back(longer);
    for (const Bytes& d : blocks)
        EXPECT_EQ(ffx33::NANDCalcSwEcc(d.data(), uint32_t(d.size())), RefSwEcc(d.data(), d.size()));
    // Every single-bit error changes the code.
    Bytes d = blocks[0];
    const uint32_t good = ffx33::NANDCalcSwEcc(d.data(), 512);
    // A flipped bit flips its byte's parity, and each index bit then toggles one of two code bits,
    // so the code must differ. The second exclusive or restores the byte for the next round.
    for (size_t i = 0; i < 512; i += 37) {
        d[i] ^= 0x10;
        EXPECT_NE(ffx33::NANDCalcSwEcc(d.data(), 512), good) << i;
        d[i] ^= 0x10;
    }
}

TEST(Ffx33Codes, Crc32KnownAnswer) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(ffx33::Crc32(check, sizeof check), 0xCBF43926u);
}

TEST(Ffx33Codes, PageSizeShift) {
    struct Case {
        uint32_t bytes, shift;
    };
    // The shift rounds up, so 513 needs 10 (1024), and it is 1 even for a single byte.
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{512, 9}, Case{513, 10}, Case{2048, 11}, Case{4096, 12}})
        EXPECT_EQ(ffx33::PageSizeShift(c.bytes), c.shift) << c.bytes;
}

}  // namespace
}  // namespace ffx2test
