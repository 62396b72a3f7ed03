// "Samsung GBBM2" end to end on a 16-bit device with 1024-word pages: image
// blocks keep their place from the UBA start, bad ones are replaced from the
// reserved area, and the three PCB blocks carry the headers and maps that
// name the replacements.
#include "pcb/PcbFixture.h"

namespace pcbtest {
namespace {

// D = 32 blocks: UBA 1, unlocked area from 6, RBA 24..31 (8 blocks, so up to
// 5 bad blocks per socket).  ImageCount = 32 - 1 - 8 = 23; the PCB blocks are
// logical blocks 23, 24, 25 and the image file holds 26 blocks.
constexpr uint32_t kImageCount = 23;
constexpr uint32_t kFileBlocks = 26;

class Gbbm2Job : public PcbJob, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        Scheme(0x21);
        Layout(1, 6, 24, 8);
        Set("OS: Start block", 0);
        Set("OS: Number of blocks", 0);
        setup_.flags[8] = GetParam();
    }
    // Main area sector i and spare group g of a large page.
    static Bytes Sector(const Bytes& p, int i) { return Sub(p, 512u * i, 512); }
    static Bytes Group(const Bytes& p, int g) { return Sub(p, 2048u + 16u * g, 16); }
    Bytes Rec(Bytes rec, size_t n = 512) const { return Stored(Padded(rec, n), Swapped()); }
    // Spare group of a generated record: FF FF FF FF FF FE FF FF, then FF.
    Bytes Marker() const { return Stored(Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}, 16), Swapped()); }
};

TEST_P(Gbbm2Job, NoBadBlocksPcbBlocksAtTheRbaEdgesAndEmptyMaps) {
    Up(kFileBlocks);
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 0; l < kImageCount; ++l) ASSERT_TRUE(Holds(s, l + 1, l)) << s << " " << l;
        // PCB 0 on block 24: "ULOCKPCH" naming PCB 1 (block 25).
        Bytes p0 = Page(s, 24, 0);
        EXPECT_EQ(Sector(p0, 0), Rec(Header("ULOCKPCH", 25)));
        EXPECT_EQ(Sector(p0, 1), Rec(Header("ULOCKPCH", 25)));
        EXPECT_TRUE(AllFF(p0, 1024, 2048));
        EXPECT_EQ(Group(p0, 0), Marker());
        EXPECT_EQ(Group(p0, 1), Marker());
        EXPECT_TRUE(AllFF(p0, 2080, 2112));
        // Page 1: the empty unlocked-area map twice, then the blank sector
        // that starts with the map's head, twice as well.
        Bytes p1 = Page(s, 24, 1);
        EXPECT_EQ(Sector(p1, 0), Rec(Map({})));
        EXPECT_EQ(Sector(p1, 1), Rec(Map({})));
        EXPECT_EQ(Sector(p1, 2), Rec(Map({})));
        EXPECT_EQ(Sector(p1, 3), Rec(Map({})));
        for (int g = 0; g < 4; ++g) EXPECT_EQ(Group(p1, g), Marker()) << g;
        for (uint32_t p = 2; p < 64; ++p) EXPECT_TRUE(board_->PageErased(s, 24, p) || AllFF(Page(s, 24, p), 0, 2112));
        // PCB 1 (block 25) is blank.
        for (uint32_t p = 0; p < 64; ++p) EXPECT_TRUE(AllFF(Page(s, 25, p), 0, 2112)) << p;
        // PCB 2 on the top block: "LOCKPCHD" naming itself, the image's own
        // sectors 2 and 3 of logical block 25, and the empty locked map.
        Bytes t0 = Page(s, 31, 0);
        const Bytes img = ImagePage(25, 0);
        EXPECT_EQ(Sector(t0, 0), Rec(Header("LOCKPCHD", 31)));
        EXPECT_EQ(Sector(t0, 1), Rec(Header("LOCKPCHD", 31)));
        EXPECT_EQ(Sector(t0, 2), Sector(img, 2));
        EXPECT_EQ(Sector(t0, 3), Sector(img, 3));
        EXPECT_EQ(Group(t0, 0), Marker());
        EXPECT_EQ(Group(t0, 2), Group(img, 2));
        EXPECT_EQ(Group(t0, 3), Group(img, 3));
        EXPECT_EQ(Sector(Page(s, 31, 1), 0), Rec(Map({})));
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
    MustRun([&] { alg_->PowerDown(); });
}

TEST_P(Gbbm2Job, BadBlocksAreReplacedFromBothEndsOfTheRba) {
    // Socket 1: locked-area block 3, unlocked-area block 10, and the two RBA
    // edges 24 and 31.  Top PCB -> 30, RBA PCBs -> 25, 26; block 3 takes 29
    // from the top, block 10 takes 27 from the bottom; 24 and 31 keep their
    // numbers and appear in no map.
    Bad(1, {3, 10, 24, 31});
    // Socket 2: a block below the UBA start is replaced like a locked one.
    Set("UBA area: Start block", 1);
    Bad(2, {0 + 1, 6});
    Up(kFileBlocks);
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify();

    EXPECT_TRUE(Holds(1, 29, 2));
    EXPECT_TRUE(Holds(1, 27, 9));
    for (uint32_t l : {0u, 1u, 3u, 8u, 10u, 22u}) EXPECT_TRUE(Holds(1, l + 1, l)) << l;
    Bytes u = Page(1, 25, 0);
    EXPECT_EQ(Sector(u, 0), Rec(Header("ULOCKPCH", 26)));
    Bytes um = Page(1, 25, 1);
    EXPECT_EQ(Sector(um, 0), Rec(Map({{10, 27 - 24}})));
    EXPECT_EQ(Sector(um, 1), Rec(Map({{10, 27 - 24}})));
    // Sectors 2 and 3 each start with the head alone, whatever the map holds.
    EXPECT_EQ(Sector(um, 2), Rec(Map({})));
    EXPECT_EQ(Sector(um, 3), Rec(Map({})));
    Bytes l = Page(1, 30, 0);
    EXPECT_EQ(Sector(l, 0), Rec(Header("LOCKPCHD", 30)));
    EXPECT_EQ(Sector(Page(1, 30, 1), 0), Rec(Map({{3, 29 - 24}})));
    EXPECT_TRUE(AllFF(Page(1, 24, 0), 0, 2048)) << "a bad RBA block is left alone";

    // Socket 2: block 1 (logical 0) -> 30 from the top; block 6, the first
    // unlocked block, -> 26 from the bottom (24, 25 are the RBA PCBs).
    EXPECT_TRUE(Holds(2, 30, 0));
    EXPECT_TRUE(Holds(2, 26, 5));
    EXPECT_EQ(Sector(Page(2, 31, 1), 0), Rec(Map({{1, 6}})));
    EXPECT_EQ(Sector(Page(2, 24, 1), 0), Rec(Map({{6, 2}})));
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_P(Gbbm2Job, ReadBackFetchesReplacedBlocksAndStopsBeforeThePcbs) {
    Bad(0, {4});
    Up(kFileBlocks);
    ProgramVerify();
    Bytes out(uint64_t(kFileBlocks) * BlockBytes(), 0xEE);
    ImagePageInfo ipi = WindowOf(out.data(), 0, kFileBlocks);
    int r = -1;
    MustRun([&] { r = alg_->Read(ipi); });
    EXPECT_EQ(r, 0);
    const uint64_t imageBytes = uint64_t(kImageCount) * BlockBytes();
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + imageBytes, image_.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + imageBytes, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

INSTANTIATE_TEST_SUITE_P(Flag8, Gbbm2Job, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("LowByteFirst") : std::string("HighByteFirst"); });

}  // namespace
}  // namespace pcbtest
