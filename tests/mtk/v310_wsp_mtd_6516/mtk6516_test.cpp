// "MTK Android Nand Writer 6516" and its shell "Skip With ReedSolomonECC"
// on the simulated programmer: the skip with one extra logical block, the
// mark block on the device's last block with its text pages and the
// socket's bad-block list, and the shell that keeps only the extra block.
#include <algorithm>

#include "mtk/BBMgr_MTK6516.h"
#include "mtk/BBMgr_Skip_With_ReedSolomonECC.h"
#include "pcb/PcbFixture.h"

namespace mtk3test {
namespace {

using pcbtest::Bytes;

const char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

// The l-th good block of a socket (bad blocks sorted).
uint32_t Skipped(uint32_t l, const std::vector<uint32_t>& bad) {
    uint32_t b = 0;
    for (;; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        if (l-- == 0) return b;
    }
}

class Mtk6516Job : public pcbtest::PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 4;
        Scheme(0xEE);
    }
    // A text page in the target's order: the 41 bytes, the mark byte.
    Bytes TextPage(uint32_t zeroAt) const {
        Bytes p(PageBytes(), 0xFF);
        std::copy(kMark, kMark + 41, p.begin());
        p[zeroAt] = 0x00;
        return p;
    }
};

TEST_F(Mtk6516Job, MarkBlockOnTheLastBlockWithTextAndList) {
    // 64 blocks, 4 allowed bad: 61 logical blocks, the mark block is 60.
    Set("BB: mark position", 0x0FFFFFFF);  // stands for 24: spare byte 48
    const std::vector<std::vector<uint32_t>> bad = {{}, {7, 300 % 64}, {}, {1, 2, 3}};
    for (int s = 0; s < 4; ++s) Bad(s, bad[size_t(s)]);
    Up(61);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 61u);
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t l = 0; l < 60; ++l) EXPECT_TRUE(Holds(s, Skipped(l, bad[size_t(s)]), l)) << l;
        for (uint32_t p : {0u, 1u, 4u, 6u}) EXPECT_EQ(Page(s, 63, p), TextPage(2048 + 48)) << p;
        for (uint32_t p : {2u, 3u, 5u}) EXPECT_TRUE(AllFF(Page(s, 63, p), 0, PageBytes())) << p;
        Bytes list(PageBytes(), 0x00);
        for (size_t i = 0; i < bad[size_t(s)].size(); ++i) {
            const uint32_t v = bad[size_t(s)][i];
            list[4 * i] = uint8_t(v >> 24), list[4 * i + 1] = uint8_t(v >> 16);
            list[4 * i + 2] = uint8_t(v >> 8), list[4 * i + 3] = uint8_t(v);
        }
        EXPECT_EQ(Page(s, 63, 7), list);
    }
    // Socket 1's list: 7 and 44 (300 mod 64) as big-endian words.
    EXPECT_EQ(Sub(Page(1, 63, 7), 0, 9), (Bytes{0, 0, 0, 7, 0, 0, 0, 44, 0}));
}

TEST_F(Mtk6516Job, ASocketWhoseImageWouldReachTheMarkBlockFails) {
    // Four bad blocks below the image move logical 59 onto block 63, the
    // mark block's: that socket fails, the others are programmed.
    Set("BB: mark position", 0x0FFFFFFF);
    Bad(3, {1, 2, 3, 4});
    Up(61);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Too many bad blocks on Skt1 for the mark block"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x08));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();
    EXPECT_TRUE(Holds(0, 59, 59));
    EXPECT_EQ(Sub(Page(0, 63, 0), 0, 41), Bytes(kMark, kMark + 41));
}

TEST_F(Mtk6516Job, MarkBlockStaysOnTheLastBlockWhenItIsBad) {
    Bad(2, {63});
    Up(61);
    u32 phys[4];
    MustRun([&] { alg_->Scheme()->BlockNumTranslate(60, phys); });
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 63u);
    EXPECT_TRUE(alg_->Scheme()->NeedBBMStyleErase());
    EXPECT_TRUE(host_->SectorSelGet(1, 60));
}

TEST_F(Mtk6516Job, ListPageBeforeTheScanIsTheImagePage) {
    Start(61);
    MustRun([&] { alg_->Initialize(); });
    ImagePageInfo ipi = WindowOf(image_.data(), 0, 61);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    uint8_t* d[4] = {};
    MustRun([&] { alg_->Scheme()->PageDataGet(60, 7, mode, d, ipi); });
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    ASSERT_NE(d[0], nullptr);
    EXPECT_EQ(Bytes(d[0], d[0] + PageBytes()), ImagePage(60, 7));
}

TEST_F(Mtk6516Job, SixteenBitTextIsExchangedInPairs) {
    dev_.busWidth = 16;
    Set("BB: mark position", 3);
    // The text pages carry a mark at the mark column on purpose.
    Set("Check BB Marker In DataFile", 0);
    Up(61);
    ProgramVerify();
    // The array holds the buffer's bytes: each word high byte first, so the
    // text reads pair-exchanged, its zero in byte 41; the mark byte is the
    // buffer's byte 2 x (1024 + 3).
    Bytes want(PageBytes(), 0xFF);
    std::copy(kMark, kMark + 41, want.begin());
    for (size_t i = 0; i < 42; i += 2) std::swap(want[i], want[i + 1]);
    want[2054] = 0x00;
    EXPECT_EQ(Page(0, 63, 0), want);
}

TEST_F(Mtk6516Job, MarkPositionBeyondTheSpareIsRefused) {
    Set("BB: mark position", 32);  // spare byte 64 of a 64-byte spare area
    Start(61);
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "BB: mark position is beyond the spare area");
}

TEST_F(Mtk6516Job, ReedSolomonShellKeepsTheExtraBlockWithoutMarks) {
    Scheme(0xF2);
    Set("BB: mark position", 0x0FFFFFFF);  // stands for 0 in the shell
    Bad(1, {7});
    Up(61);
    auto* m = static_cast<BBMgr_Skip_With_ReedSolomonECC*>(alg_->Scheme());
    EXPECT_EQ(m->MarkPosition(), 0u);
    EXPECT_EQ(m->NumBlocksProgGet(), 61u);
    EXPECT_FALSE(m->NeedBBMStyleErase());
    ProgramVerify();
    // The extra logical block is the image's, placed by the skip.
    EXPECT_TRUE(Holds(0, 60, 60));
    EXPECT_TRUE(Holds(1, 61, 60));
    EXPECT_TRUE(AllFF(Page(0, 63, 0), 0, PageBytes()));
}

}  // namespace
}  // namespace mtk3test
