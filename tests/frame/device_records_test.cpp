// The device definition's records hold the device's values, and the records
// the host reads serialise big-endian at their fixed offsets.
#include <gtest/gtest.h>

#include "BigEndian.h"
#include "DeviceDefinition.h"

namespace {

TEST(DeviceRecords, ParametersOfTheDevice) {
    const DEVPARMS& p = devdef::_parms;
    EXPECT_EQ(p.MakerId, 0xAD);
    EXPECT_EQ(p.DeviceId, 0xAA);
    EXPECT_EQ(p.DataWidth, 8);
    EXPECT_EQ(p.NumSectors, 2048u);
    EXPECT_EQ(p.DeviceSize, 2048u * 64 * 2112);
    EXPECT_EQ(p.SupplyA, 185);
    EXPECT_EQ(p.SupplyParam, 800);
    EXPECT_EQ(p.SupplyB, 175);
    EXPECT_EQ(p.EraseTimeout, 3000u);
    EXPECT_EQ(p.ProgramTimeout, 500u);
    EXPECT_EQ(p.BBMarkOption, 0x8000u);
    EXPECT_EQ(p.AdapterNumber, 583u);
    // Both sectors are one block of 64 pages of 2112 bytes.
    ASSERT_EQ(devdef::kNumSects, 2u);
    for (uint32_t i = 0; i < devdef::kNumSects; ++i)
        EXPECT_EQ(devdef::_sects[i].Last - devdef::_sects[i].First + 1, 0x21000u);
    EXPECT_EQ(devdef::_sects[1].Last + 1, p.DeviceSize);
}

TEST(DeviceRecords, ParametersSerialiseBigEndianAtTheirOffsets) {
    uint8_t b[kDevParmsRecordSize];
    DevParmsSerialize(devdef::_parms, b);
    const uint8_t head[] = {0, 0, 0, 1, 0, 0, 0x02, 0x47, 100, 0, 0x00, 0xAD, 0x00, 0xAA, 8, 0,
                            0x10, 0x80, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 130, 0x00, 185,
                            0x03, 0x20, 0x00, 175};
    for (size_t i = 0; i < sizeof head; ++i) EXPECT_EQ(b[i], head[i]) << "offset " << i;
    EXPECT_EQ(be::Get32(b + 0x24), 3000u);
    EXPECT_EQ(be::Get32(b + 0x28), 500u);
    EXPECT_EQ(be::Get32(b + 0x2C), 3u);
    EXPECT_EQ(be::Get32(b + 0x30), 0x8000u);
    EXPECT_EQ(be::Get32(b + 0x34), 1u);
    EXPECT_EQ(be::Get32(b + 0x38), 0u);
    EXPECT_EQ(be::Get32(b + 0x3C), 0u);
    for (int o = 0x40; o < 0x54; ++o) EXPECT_EQ(b[o], 0) << o;
}

TEST(DeviceRecords, PinsAndSectors) {
    struct { int ball; uint32_t code, kind; } checks[] = {
        {0, 31, 0}, {2, 187, 1}, {5, 8, 1}, {12, 12, 1}, {14, 3, 11}, {106, 0x10066, 4},
        {126, 36, 4}, {127, 31, 0}, {129, 31, 0},
    };
    for (auto& c : checks) {
        EXPECT_EQ(devdef::_pins[c.ball].Function, c.code) << c.ball;
        EXPECT_EQ(devdef::_pins[c.ball].Kind, c.kind) << c.ball;
    }
    int used = 0;
    for (int i = 0; i < 130; ++i) used += devdef::_pins[i].Function != 31;
    EXPECT_EQ(used, 26);

    uint8_t pins[16];
    DevPinsSerialize(&devdef::_pins[105], 2, pins);
    const uint8_t expPins[] = {0, 0, 0, 37, 0, 0, 0, 4, 0, 1, 0, 0x66, 0, 0, 0, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pins[i], expPins[i]) << i;

    uint8_t s[16];
    DevSectorsSerialize(devdef::_sects, 2, s);
    const uint8_t expS[] = {0, 0, 0, 0, 0, 0x02, 0x0F, 0xFF, 0x10, 0x7D, 0xF0, 0, 0x10, 0x7F, 0xFF, 0xFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], expS[i]) << i;
}

}  // namespace
