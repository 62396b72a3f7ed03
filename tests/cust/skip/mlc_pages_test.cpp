// The multi-level-cell skip schemes that leave pages unprogrammed: fixed
// pages of logical block 0, or every blank image page while programming.
// Jobs on the simulated programmer: which pages stay erased on each device,
// and that verify still compares every page.
#include <algorithm>

#include "cust/skip/SkipJob.h"

namespace custtest {
namespace {

class MlcPages : public SkipJob {
protected:
    void SetUp() override {
        SkipJob::SetUp();
        dev_.blocks = 16;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 2;
    }
    // Page p of physical block phys on socket s holds page p of logical
    // block l of the image.
    bool PageHolds(int s, uint32_t phys, uint32_t p, uint32_t l) const {
        auto got = DevPage(s, phys, p);
        return got.size() == dev_.PageBytes() && std::equal(got.begin(), got.end(), ImagePage(l, p));
    }
};

TEST_F(MlcPages, FixedPagesOfLogicalBlock0StayErased) {
    struct Case {
        uint32_t id;
        uint32_t pagesPerBlock;
        std::set<uint32_t> blank;
    } const cases[] = {
        {0x62, 128, {2, 3, 4, 5, 126, 127}},
        // Pages 126 and 127 do not occur on a 64-page block.
        {0x62, 64, {2, 3, 4, 5}},
        {0x8A, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
        {0xB0, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
        {0xBA, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
    };
    const std::set<uint32_t> bad[4] = {{}, {1}, {5, 6}, {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scheme 0x" << std::hex << c.id << std::dec << ", " << c.pagesPerBlock
                                          << " pages");
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(c.id);
        dev_.pagesPerBlock = c.pagesPerBlock;
        for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
        ASSERT_FALSE(Up(Image(14, c.id)).has_value());
        EXPECT_EQ(Mgr()->NumBlocksProgGet(), 14u);
        EXPECT_EQ(ProgramAll(), 0);
        EXPECT_EQ(VerifyAll(), 0);
        EXPECT_EQ(host_->failReports().size(), 0u);
        for (int s = 0; s < 4; ++s) {
            for (uint32_t p = 0; p < c.pagesPerBlock; ++p) {
                if (c.blank.count(p))
                    EXPECT_TRUE(board_->PageErased(s, 0, p)) << "socket " << s << " page " << p;
                else
                    EXPECT_TRUE(PageHolds(s, 0, p, 0)) << "socket " << s << " page " << p;
            }
            // Only logical block 0 has blank pages.
            for (uint32_t l = 1; l < 14; ++l) EXPECT_TRUE(Holds(s, RefSkip(l, bad[s]), l)) << s << " " << l;
        }
    }
}

TEST_F(MlcPages, BlankPagesAreChosenByLogicalBlock) {
    // The pages are named by logical block 0, wherever the translation puts
    // it; logical block 1 hands out every page, and read-back places every
    // page of both in the window.
    Scheme(0x8A);
    dev_.pagesPerBlock = 16;
    ASSERT_FALSE(Up(Image(14)).has_value());
    ImagePageInfo ipi{};
    auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
    ipi.beg_data_p = img.data();
    ipi.end_data_p = img.data() + img.size() - 1;
    for (uint32_t l : {0u, 1u}) {
        for (uint32_t p = 0; p < 16; ++p) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
            u8* d[4] = {};
            MustRun([&] { Mgr()->PageDataGet(l, p, mode, d, ipi); });
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
            const bool blank = l == 0 && p >= 4 && p <= 9;
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(d[s], blank ? nullptr : const_cast<uint8_t*>(ImagePage(l, p))) << l << " " << p;
            // Read-back still places every page in the window.
            u8* r = nullptr;
            MustRun([&] { Mgr()->PageDataGetRead(l, p, r, ipi); });
            EXPECT_EQ(r, ImagePage(l, p));
        }
    }
}

class BlankPageSkip : public MlcPages {
protected:
    // Image with chosen blank pages: (block, page) all 0xFF, and one page
    // whose main area is blank but whose last spare byte is not.
    std::vector<uint8_t> BlankImage() {
        auto img = Image(14, 11);
        const auto at = [&](uint32_t b, uint32_t p) {
            return img.begin() + long((uint64_t(b) * dev_.pagesPerBlock + p) * dev_.PageBytes());
        };
        for (auto bp : kBlank) std::fill(at(bp.first, bp.second), at(bp.first, bp.second) + dev_.PageBytes(), 0xFF);
        std::fill(at(2, 0), at(2, 0) + dev_.PageBytes(), 0xFF);
        *(at(2, 0) + dev_.PageBytes() - 1) = 0xFE;
        return img;
    }
    const std::vector<std::pair<uint32_t, uint32_t>> kBlank = {{0, 0}, {1, 3}, {3, 7}, {13, 5}};
};

TEST_F(BlankPageSkip, BlankPagesAreLeftOutOfProgramButVerified) {
    Scheme(0x8B);
    Bad(1, {2});
    Bad(3, {4});
    ASSERT_FALSE(Up(BlankImage()).has_value());
    host_->setCurDevOp(AlgorithmTypes::DEV_OP_PROGRAM);
    const size_t programsBefore = size_t(board_->Counters(0).programs);
    EXPECT_EQ(ProgramAll(), 0);
    // 14 blocks of 8 pages, of which the four blank pages are not sent.
    EXPECT_EQ(size_t(board_->Counters(0).programs) - programsBefore, 14u * 8u - kBlank.size());
    const std::set<uint32_t> bad[4] = {{}, {2}, {}, {4}};
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 0; l < 14; ++l) {
            const uint32_t phys = RefSkip(l, bad[s]);
            for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
                const bool blank = std::find(kBlank.begin(), kBlank.end(), std::make_pair(l, p)) != kBlank.end();
                if (blank)
                    EXPECT_TRUE(board_->PageErased(s, phys, p)) << s << " " << l << " " << p;
                else
                    EXPECT_TRUE(PageHolds(s, phys, p, l)) << s << " " << l << " " << p;
            }
        }
    }
    EXPECT_FALSE(board_->PageErased(1, 3, 0));  // logical 2 page 0, spare byte 0xFE
    EXPECT_TRUE(DebugHas("Page Skip on Blk = 1, Page = 3"));
    EXPECT_TRUE(DebugHas("Page Skip on Blk = 13, Page = 5"));
    EXPECT_FALSE(DebugHas("Page Skip on Blk = 2, Page = 0"));

    // Verify compares the blank pages too: a blank page that is not erased
    // on the device fails that socket.
    std::vector<uint8_t> dirty(dev_.PageBytes(), 0xFF);
    dirty[100] = 0x5A;
    board_->WritePage(2, RefSkip(1, bad[2]), 3, dirty.data());
    host_->setCurDevOp(AlgorithmTypes::DEV_OP_VERIFY);
    EXPECT_EQ(VerifyAll(), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].op, AlgorithmTypes::DEV_OP_VERIFY);
    EXPECT_EQ(host_->failReports()[0].mask, 0x4);
    EXPECT_EQ(host_->failReports()[0].address, (1u << 12) | 3u);
}

TEST_F(BlankPageSkip, OutsideProgramEveryPageIsGiven) {
    // With the host in another operation the blank page is handed over
    // unchanged, so blank check and verify see it.
    Scheme(0x8B);
    ASSERT_FALSE(Up(BlankImage()).has_value());
    ImagePageInfo ipi{};
    auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
    ipi.beg_data_p = img.data();
    ipi.end_data_p = img.data() + img.size() - 1;
    for (int op : {int(AlgorithmTypes::DEV_OP_VERIFY), int(AlgorithmTypes::DEV_OP_BLANKCHECK), 6}) {
        host_->setCurDevOp(op);
        BadBlockMgr::DATA_MODE_E mode;
        u8* d[4] = {};
        MustRun([&] { Mgr()->PageDataGet(1, 3, mode, d, ipi); });
        EXPECT_EQ(d[0], ImagePage(1, 3)) << op;
    }
    host_->setCurDevOp(AlgorithmTypes::DEV_OP_PROGRAM);
    BadBlockMgr::DATA_MODE_E mode;
    u8* d[4] = {};
    MustRun([&] { Mgr()->PageDataGet(1, 3, mode, d, ipi); });
    for (int s = 0; s < 4; ++s) EXPECT_EQ(d[s], nullptr);
}

}  // namespace
}  // namespace custtest
