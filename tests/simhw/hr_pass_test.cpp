// The Hyper-Rush window pass as the module runs it, register for register:
// seek (or not) to the window's image position, arm the loader at the fill
// level the half bit gives, keep the loader one page ahead of the state
// machine, start each page at its page-RAM address, collect results, report
// the consumed sectors.  The image must arrive in the devices, window after
// window, with and without a seek.
#include "SimHwFixture.h"

namespace simtest {
namespace {

constexpr uint32_t kMsBusy = 0x400, kMsHalf = 0x4000, kMsStart = 0x20000, kMsWrap = 0x800000;

class HyperRushPass : public ::testing::Test {
protected:
    void SetUp() override {
        p_ = std::make_unique<Programmer>(TinyConfig(FpgaConfig::HyperRush(2)));
        d_ = std::make_unique<RegDriver>(*p_);
        image_ = Pattern(16 * 4 * 2112, 77);
        p_->StreamAttach(image_.data(), image_.size());
        d_->PowerUp();
        ASSERT_EQ(d_->Reset(), 0);
        p_->Write32(ad::kSmMode, 5 | 0x10 | 0x300);
    }

    void WaitLoader() {
        int i = 0;
        while ((p_->Read32(ad::kMsCtrl) & kMsBusy) && i < 750000) ++i;
        ASSERT_LT(i, 750000);
        ASSERT_EQ(p_->Read32(ad::kMsCtrl) & 0x3800, 0u);
    }
    void Refill() {
        if (loaded_ >= needed_) return;
        const uint32_t n = (needed_ - loaded_ + 511) / 512;
        WaitLoader();
        p_->Write32(ad::kMsCtrl, (p_->Read32(ad::kMsCtrl) & ~(0x3Fu << 24)) | ((n - 1) << 24) | kMsStart);
        loaded_ += 512 * n;
        sectors_ += n;
    }
    uint8_t Result(bool compare) {
        int polls = 0;
        const int limit = compare ? 100000 : 1000000;
        while ((p_->Read32(ad::kSmCtrl) & 0xFF) && polls < limit) ++polls;
        return uint8_t(compare ? p_->Read32(ad::kSmCompQ) : 0) | uint8_t(polls == limit ? 0xFF : 0);
    }

    // One window of blocks [first, first + count); returns the OR of results.
    uint8_t Pass(uint32_t first, uint32_t count, bool verify) {
        const uint32_t page = 2112, ppb = 4;
        const uint64_t pos = uint64_t(first) * ppb * page;
        // Seek.
        WaitLoader();
        if (p_->StreamPos() != pos) p_->StreamSeek(pos);
        loaded_ = 0x2000, needed_ = 0;
        uint32_t bram = 0;
        sectors_ = 0;
        if (p_->Read32(ad::kMsCtrl) & kMsHalf) loaded_ += 0x2000, needed_ += 0x2000, bram += 0x2000;
        WaitLoader();
        p_->Write32(ad::kMsCtrl, p_->Read32(ad::kMsCtrl) | kMsWrap);
        p_->Write32(ad::kBramAddr, loaded_ * 2);
        EXPECT_EQ(p_->Read32(ad::kBramAddr) & ~7u, loaded_ * 2);
        // Clear the machine, switch the pins over.
        p_->Write32(ad::kSmCtrl, 0x10000);
        p_->Write32(ad::kSmCtrl, 0);
        p_->Write32(ad::kSmDataMask, 0xFF);
        p_->Write32(ad::kSmPinFlags, RegDriver::kCle | RegDriver::kAle);
        p_->Write32(ad::kMsCtrl, (p_->Read32(ad::kMsCtrl) & ~0xC0000000u) | 0x80000000u);
        p_->Write16(ad::kCmpMask, 0xFF00);
        uint8_t acc = 0;
        int buffer = 0;
        for (uint32_t b = first; b < first + count; ++b) {
            needed_ += page;
            Refill();
            for (uint32_t pg = 0; pg < ppb; ++pg) {
                if (pg < ppb - 1) {
                    needed_ += page;
                    Refill();
                }
                const uint32_t row = b * ppb + pg;
                const uint32_t blk = ad::kPageRamAddrBlocks + (buffer ? 0x20u : 0u);
                p_->Write32(blk, 0);
                p_->Write32(blk + 4, 0);
                for (int k = 0; k < 3; ++k) p_->Write32(blk + 8 + 4 * uint32_t(k), ((row >> (8 * k)) & 0xFF) * 0x01010101u);
                acc |= Result(true);
                // HR_StartOp
                EXPECT_EQ(p_->Read32(ad::kSmCtrl) & 1, 0u);
                p_->Write32(ad::kMsLen, page);
                p_->Write32(ad::kMsLen2, page);
                p_->Write32(ad::kSmStartAddr, page | (buffer ? 0x20000000u : 0u));
                p_->Write32(ad::kSmBramOfs, bram % 0x4800);
                p_->Write32(ad::kSmCtrl, p_->Read32(ad::kSmCtrl) | (verify ? 0x200u : 0x100u));
                bram += page;
                buffer ^= 1;
            }
            acc |= Result(true);
        }
        WaitLoader();
        p_->Write32(ad::kMsCtrl, p_->Read32(ad::kMsCtrl) & ~kMsWrap);
        p_->StreamSeek(pos + uint64_t(sectors_) * 512);  // the host's advance
        return acc;
    }

    std::unique_ptr<Programmer> p_;
    std::unique_ptr<RegDriver> d_;
    std::vector<uint8_t> image_;
    uint32_t loaded_ = 0, needed_ = 0, sectors_ = 0;
};

TEST_F(HyperRushPass, WindowsOfTheImageArriveInEverySocket) {
    // Windows: 0..1 (no seek), 2..5 (a seek), 2..5 again (no seek), 9 alone.
    EXPECT_EQ(Pass(0, 2, false), 0);
    EXPECT_EQ(Pass(2, 4, false), 0);
    EXPECT_EQ(Pass(9, 1, false), 0);
    for (uint32_t b : {0u, 1u, 2u, 5u, 9u})
        for (uint32_t pg = 0; pg < 4; ++pg) {
            const size_t at = (size_t(b) * 4 + pg) * 2112;
            const std::vector<uint8_t> want(image_.begin() + long(at), image_.begin() + long(at + 2112));
            for (int s = 0; s < 4; ++s) ASSERT_EQ(p_->ReadPage(s, b, pg), want) << b << "/" << pg << " skt " << s;
        }
    EXPECT_TRUE(p_->PageErased(0, 6, 0));
    EXPECT_EQ(Pass(2, 4, true), 0);  // verify the same window
    EXPECT_EQ(Pass(0, 2, true), 0);
    EXPECT_EQ(p_->TotalViolations(), 0u);
}

TEST_F(HyperRushPass, FirstRefillsFollowTheFillLevels) {
    // From a seek into half 0: one sector before page 2, four before page 3.
    p_->StreamSeek(4 * 2112);
    loaded_ = 0x2000;
    needed_ = 0;
    p_->Write32(ad::kMsCtrl, kMsWrap);
    p_->Write32(ad::kBramAddr, loaded_ * 2);
    std::vector<uint32_t> loads;
    needed_ += 2112;
    for (int pg = 0; pg < 4; ++pg) {
        const uint32_t before = sectors_;
        needed_ += 2112;
        Refill();
        loads.push_back(sectors_ - before);
    }
    EXPECT_EQ(loads, (std::vector<uint32_t>{0, 0, 1, 4}));
    EXPECT_EQ(loaded_, 10752u);
}

}  // namespace
}  // namespace simtest
