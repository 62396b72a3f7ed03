// The PCB records and spare bytes against values worked out by hand from
// the record layouts, and the reserved-area rules on small tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pcb/PcbRecords.h"
#include "RbaLayout.h"

namespace {

typedef std::vector<uint8_t> Bytes;

TEST(PcbRecords, HeaderNamingBlock2041) {
    uint8_t b[20];
    PcbHeader::Write(b, PcbHeader::kUnlockedSig, 2041);
    const Bytes want = {0x55, 0x4C, 0x4F, 0x43, 0x4B, 0x50, 0x43, 0x48, 0x01, 0x00, 0xF9, 0x07,
                        0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(b, b + 20), want);
}

TEST(PcbRecords, MapListsOnlyItsAreaInTableOrder) {
    BadBlockMgr::BadBlkTable t[] = {{30, 2040}, {5, 2046}, {1999, 2002}, {2000, 2000}, {12, 2045}};
    uint8_t b[64];
    std::memset(b, 0xFF, sizeof b);
    // Locked area below the unlocked start 20, RBA from 2000.
    EXPECT_EQ(PcbBlockMap::Write(b, sizeof b, t, 5, 0, 20, 2000), 2u);
    const Bytes want = {0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 0x2E, 0x00, 0x0C, 0x00, 0x2D, 0x00, 0xFF};
    EXPECT_EQ(Bytes(b, b + 13), want);
    EXPECT_EQ(PcbBlockMap::Write(b, sizeof b, t, 5, 20, 2000, 2000), 2u);
    const Bytes want2 = {0xFE, 0xFC, 0x01, 0x00, 0x1E, 0x00, 0x28, 0x00, 0xCF, 0x07, 0x02, 0x00};
    EXPECT_EQ(Bytes(b, b + 12), want2);
}

TEST(PcbRecords, PartitionTableOfThreeEntries) {
    const PcbPartEntry e[3] = {{1, 2, 0, 100}, {0x20, 0x1000, 100, 0x64}, {3, 0, 200, 1}};
    uint8_t b[80];
    std::memset(b, 0x00, sizeof b);
    EXPECT_EQ(PcbPartTable::Write(b, sizeof b, PcbPartTable::kPartiSig, PcbPartTable::kVersion11, e, 3), 64u);
    const Bytes head = {'P', 'A', 'R', 'T', 'I', 0, 0, 0, 0x00, 0x10, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(b, b + 16), head);
    const Bytes second = {0x20, 0, 0, 0, 0x00, 0x10, 0, 0, 0x64, 0, 0, 0, 0x64, 0, 0, 0};
    EXPECT_EQ(Bytes(b + 32, b + 48), second);
}

// 512-byte pages, 32 pages per block, RBA from 2000 on a 2048-block device.
TEST(PcbSpare, SmallPageAddressesAndCodes) {
    uint8_t page[528];
    std::memset(page, 0xFF, sizeof page);
    PcbHeader::Write(page, PcbHeader::kUnlockedSig, 2041);
    PcbSpareLayout::SmallPage(page, page + 512, kPcbUnlockedHeader, 2000, 2048, 32);
    const Bytes want = {0x00, 0xFA, 0x00, 0xFE, 0xFF, 0xFF, 0x33, 0x00, 0x30, 0x00, 0x00,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(page + 512, page + 528), want);

    PcbSpareLayout::SmallPage(page, page + 512, kPcbLockedHeader, 2000, 2048, 32);
    EXPECT_EQ(Bytes(page + 512, page + 518), (Bytes{0xE0, 0xFF, 0x00, 0xFE, 0xFF, 0xFF}));

    uint8_t map[528];
    std::memset(map, 0xFF, sizeof map);
    std::memcpy(map, PcbBlockMap::kMagic, 4);
    PcbSpareLayout::SmallPage(map, map + 512, kPcbUnlockedMap, 2000, 2048, 32);
    EXPECT_EQ(Bytes(map + 512, map + 521), (Bytes{0x02, 0xFA, 0x00, 0xFE, 0xFF, 0xFF, 0x0C, 0x00, 0x0C}));
    std::memset(map + 512, 0xFF, 16);
    PcbSpareLayout::SmallPage(map, map + 512, kPcbLockedMap, 2000, 2048, 32);
    EXPECT_EQ(Bytes(map + 512, map + 528), (Bytes{0xFE, 0xFF, 0xFF, 0x0C, 0x00, 0x0C, 0x00, 0x00, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    std::memset(map + 512, 0xFF, 16);
    PcbSpareLayout::SmallPage(map, map + 512, kPcbPartTable, 2000, 2048, 32);
    EXPECT_EQ(Bytes(map + 512, map + 528), Bytes(16, 0xFF)) << "the partition page gets no spare bytes";
}

TEST(PcbSpare, SectorCodes) {
    uint8_t ff[512], one[512];
    std::memset(ff, 0xFF, sizeof ff);
    std::memset(one, 0x00, sizeof one);
    one[0] = 0x01;
    uint8_t e[4];
    PcbSpareLayout::Ecc4(ff, e);
    EXPECT_EQ(Bytes(e, e + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    PcbSpareLayout::Ecc4(one, e);
    EXPECT_EQ(Bytes(e, e + 4), (Bytes{0xAA, 0xAA, 0xAA, 0xA0}));
    PcbSpareLayout::EccRot3(ff, e);
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    PcbSpareLayout::EccRot3(one, e);
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xAA, 0xAA, 0xAA}));
    PcbSpareLayout::EccSector3(ff, e);
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    // Only bit 0 of byte 0 set: P(0) = 1, so the even line parities LP0..LP16
    // and the column parities CP0, CP2, CP4 are 1, the others 0.  Complemented
    // and placed: !LP9..!LP2 = 1010 1010, !LP17..!LP10 = 1010 1010,
    // !LP0 !LP1 !CP5..!CP0 = 0110 1010.
    PcbSpareLayout::EccSector3(one, e);
    EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xAA, 0xAA, 0x6A}));
}

TEST(RbaLayoutRules, ImageCountAndPlacement) {
    RbaLayout l;
    l.dev_blocks = 2048;
    l.user_blocks = 2048;
    l.uba_start = 10;
    l.unlocked_start = 100;
    l.rba_start = 2000;
    l.rba_count = 48;
    EXPECT_EQ(l.Check(), nullptr);
    EXPECT_EQ(l.ImageCount(), 2048u - 10u - 48u);
    EXPECT_EQ(l.ImageBlockPhys(0), 10u);
    EXPECT_EQ(l.ImageBlockPhys(1989), 1999u);
    EXPECT_EQ(l.AreaOf(9), RbaLayout::kUntouched);
    EXPECT_EQ(l.AreaOf(99), RbaLayout::kLocked);
    EXPECT_EQ(l.AreaOf(100), RbaLayout::kUnlocked);
    EXPECT_EQ(l.AreaOf(2000), RbaLayout::kReserved);
    // Huge settings must not wrap into a fitting layout.
    l.rba_start = 0xFFFFFFF0u;
    l.rba_count = 0x20u;
    EXPECT_STREQ(l.Check(), "RBA area exceeds device size.");
}

TEST(RbaLayoutRules, CursorsMeetingIsAnOverflow) {
    RbaLayout l;
    l.dev_blocks = 16;
    l.user_blocks = 16;
    l.uba_start = 1;
    l.unlocked_start = 4;
    l.rba_start = 12;
    l.rba_count = 4;
    BadBlockMgr::BadBlkTable t[2] = {{2, 0}, {5, 0}};
    u32 up[2], down[1];
    // 3 PCBs + 2 replacements in an RBA of 4 blocks.
    EXPECT_FALSE(RbaAssignBlocks(l, t, 2, 2, up, 1, down, 0));
    EXPECT_TRUE(RbaAssignBlocks(l, t, 1, 2, up, 1, down, 0));
    EXPECT_EQ(up[0], 12u);
    EXPECT_EQ(up[1], 13u);
    EXPECT_EQ(down[0], 15u);
    EXPECT_EQ(t[0].repl_block, 14u);
}

}  // namespace
