// The 16-byte spare image of the two 256-byte streams of a 16-bit page:
// where the two codes go, the erased bytes around them, and the codes of
// a few streams worked out by hand from the 256-byte code's definition
// (parities complemented: LP15..LP8, LP7..LP0, CP5..CP0 then two 1 bits).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ecc/SmEcc512.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Image(const Bytes& a, const Bytes& b) {
    Bytes out(16, 0x00);
    yaffs_ECCCalculate(a.data(), b.data(), out.data());
    return out;
}

TEST(YaffsSpare, CodesOfTheTwoStreamsBetweenErasedBytes) {
    const Bytes zeros(256, 0x00);
    // All-zero streams: every parity 0, stored complemented.
    EXPECT_EQ(Image(zeros, zeros), Bytes(16, 0xFF));
    // A single 1 in bit 0 of byte 0 of stream a: every even line parity is
    // 1 (0x55 before complementing), CP0, CP2, CP4 are 1.
    Bytes one = zeros;
    one[0] = 0x01;
    Bytes want(16, 0xFF);
    want[8] = 0xAA, want[9] = 0xAA, want[10] = 0xAB;
    EXPECT_EQ(Image(one, zeros), want);
    // The same in stream b lands in bytes 11..13.
    Bytes wantB(16, 0xFF);
    wantB[11] = 0xAA, wantB[12] = 0xAA, wantB[13] = 0xAB;
    EXPECT_EQ(Image(zeros, one), wantB);
    // Bit 7 of the last byte: every odd line parity, CP1, CP3, CP5.
    Bytes last = zeros;
    last[255] = 0x80;
    Bytes wantL(16, 0xFF);
    wantL[8] = 0x55, wantL[9] = 0x55, wantL[10] = 0x57;
    EXPECT_EQ(Image(last, zeros), wantL);
}

TEST(YaffsSpare, SixteenBitPageSplitsIntoOddAndEvenBitStreams) {
    // Word 0 = 0x0002 (low byte first in memory): bit 1, an odd bit, is bit
    // 0 of stream a's byte 0; stream b stays all zero.
    unsigned char page[512] = {};
    page[0] = 0x02;
    unsigned short words[256];
    std::memcpy(words, page, sizeof words);
    unsigned char out[16];
    EccGen_IMI6B(words, out);
    Bytes want(16, 0xFF);
    want[8] = 0xAA, want[9] = 0xAA, want[10] = 0xAB;
    EXPECT_EQ(Bytes(out, out + 16), want);
    // Bit 0 of word 0, an even bit: stream b.
    page[0] = 0x01;
    std::memcpy(words, page, sizeof words);
    EccGen_IMI6B(words, out);
    Bytes wantB(16, 0xFF);
    wantB[11] = 0xAA, wantB[12] = 0xAA, wantB[13] = 0xAB;
    EXPECT_EQ(Bytes(out, out + 16), wantB);
}

}  // namespace
