// The file-system style reserve end to end on the simulated programmer:
// where each socket's blocks land, page 0 of block 0 byte by byte, and the
// socket verdicts.
#include "reloc/RelocFixture.h"

namespace reloctest {
namespace {

// ---------------------------------------------------------------------------
// "File System style": 32 blocks, 8 reserved (24 .. 31).

struct FsCase {
    int bus;
    bool lowFirst;  // host job flag 8
};

class FsJob : public RelocJob, public ::testing::WithParamInterface<FsCase> {
protected:
    void SetUp() override {
        RelocJob::SetUp();
        dev_.busWidth = GetParam().bus;
        setup_.flags[8] = GetParam().lowFirst;
        Scheme(0x0B);
    }
    // The job's user-data size is the image's.
    void Up(uint32_t blocks) {
        setup_.texts[18] = std::to_string(uint64_t(blocks) * BlockBytes());
        RelocJob::Up(blocks);
    }
    // A 16-bit value of the list as it lands in the page buffer.
    Bytes V16(uint16_t v) const {
        const bool high = dev_.busWidth == 16 && !GetParam().lowFirst;
        return high ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
    }
    Bytes MapPage(std::vector<std::pair<uint16_t, uint16_t>> entries) const {
        Bytes b = Sub(ImagePage(0, 0), 0, 8);
        for (auto& e : entries) {
            Bytes x = V16(e.first), y = V16(e.second);
            b.insert(b.end(), x.begin(), x.end());
            b.insert(b.end(), y.begin(), y.end());
        }
        b.resize(PageBytes(), 0xFF);
        return b;
    }
};

TEST_P(FsJob, BadBlocksTakeTheNextGoodReserveBlockAndPage0ListsThem) {
    // Socket 1: 5 -> 25 (24 is bad), 24 -> 27 (25, 26 given / bad), 26 -> 28.
    Bad(1, {5, 24, 26});
    Up(8);
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(Holds(1, 25, 5));
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 1; l < 8; ++l)
            if (!(s == 1 && l == 5)) ASSERT_TRUE(Holds(s, l, l)) << s << " " << l;
        const Bytes want = s == 1 ? MapPage({{5, 25}, {24, 27}, {26, 28}}) : MapPage({});
        EXPECT_EQ(Page(s, 0, 0), want) << s;
        for (uint32_t p = 1; p < dev_.pagesPerBlock; ++p) ASSERT_EQ(Page(s, 0, p), ImagePage(0, p)) << p;
    }
    EXPECT_TRUE(pcbtest::LogHas(*host_, "m_usRBAStartNo=24, m_usRBABlkAmount=8"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "No image page get.\n"));
    EXPECT_EQ(host_->failReports().size(), 0u);
}

TEST_P(FsJob, ReserveBlocksWithoutAGoodBlockAboveGetNoReplacement) {
    // 5 takes 31, the only good reserve block; the reserve's own bad blocks
    // would reach beyond the device and are listed with FF FF.
    Bad(2, {5, 24, 25, 26, 27, 28, 29, 30});
    Up(8);
    ProgramVerify();
    EXPECT_TRUE(Holds(2, 31, 5));
    EXPECT_EQ(Page(2, 0, 0), MapPage({{5, 31}, {24, 0xFFFF}, {25, 0xFFFF}, {26, 0xFFFF}, {27, 0xFFFF},
                                      {28, 0xFFFF}, {29, 0xFFFF}, {30, 0xFFFF}}));
}

TEST_P(FsJob, BadBlock0FailsTheSocketTwice) {
    Bad(3, {0, 7});
    Up(8);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Block 0 is bad on Skt1"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Block 0 for map table is bad on DUT4."));
    int reports = 0;
    for (const auto& f : host_->failReports())
        if (f.mask == 0x08) ++reports;
    EXPECT_EQ(reports, 2);
}

INSTANTIATE_TEST_SUITE_P(Bus, FsJob,
                         ::testing::Values(FsCase{8, false}, FsCase{16, false}, FsCase{16, true}));

class FsChecks : public RelocJob {};

TEST_F(FsChecks, ImageLargerThanTheAreaBelowTheReserveIsError41) {
    Scheme(0x0B);
    setup_.texts[18] = std::to_string(uint64_t(25) * BlockBytes());
    Start(25);
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 41u);
}

struct FsLayoutCase {
    uint32_t maxBad;
    const char* text;
};

TEST_F(FsChecks, LayoutsRefused) {
    const FsLayoutCase cases[] = {
        {32, "UBA start block is in RBA area."},
        {40, "RBA area exceeds device size."},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Scheme(0x0B);
        dev_.maxBad = c.maxBad;
        setup_.texts[18] = std::to_string(BlockBytes());
        Start(1);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u) << c.maxBad;
        EXPECT_EQ(e.text, c.text) << c.maxBad;
    }
}

}  // namespace
}  // namespace reloctest
