// The image-stream loader of the Hyper-Rush board: arming at a page-RAM
// address with the preload from the host's stream position, sector loads,
// busy time, address wrap, the half bit and the error bits.
#include "SimHwFixture.h"

namespace simtest {
namespace {

constexpr uint32_t kBusy = 0x400, kHalf = 0x4000, kStart = 0x20000, kWrap = 0x800000;

class Loader : public ::testing::Test {
protected:
    void SetUp() override { Make({}); }
    void Make(BoardFaults faults) {
        ProgrammerConfig cfg = TinyConfig(FpgaConfig::HyperRush());
        cfg.board = faults;
        p_ = std::make_unique<Programmer>(cfg);
        image_ = Pattern(0x10000, 42);
        p_->StreamAttach(image_.data(), image_.size());
    }
    // The offset wraps at 0x4800, the size of the page RAM, so an offset of 0x4800 reads the byte
    // at 0.
    uint8_t Ram(uint32_t off) { return p_->Read8(ad::kPageRamAlias + (off % 0x4800)); }
    // Takes a byte address, while the register holds twice that value: Arm(0x2000) writes 0x4000.
    void Arm(uint32_t at) { p_->Write32(ad::kBramAddr, at * 2); }
    // The register keeps the sector count minus one in six bits from bit 24, so sectors must be 1
    // to 64. The word is read first so that the bits not set here keep their values.
    void Load(uint32_t sectors, bool wrap) {
        uint32_t v = p_->Read32(ad::kMsCtrl) & ~(0x3Fu << 24);
        v |= ((sectors - 1) << 24) | kStart;
        v = wrap ? (v | kWrap) : (v & ~kWrap);
        p_->Write32(ad::kMsCtrl, v);
    }
    void WaitDone() {
        // Each register read moves the simulated clock on, which is what lets this loop end.
        while (p_->Read32(ad::kMsCtrl) & kBusy) {
        }
    }
    std::unique_ptr<Programmer> p_;
    std::vector<uint8_t> image_;
};

TEST_F(Loader, ArmingPlacesThePreloadBelowTheAddressAndLoadsContinueFromIt) {
    p_->StreamSeek(0x3000);
    Arm(0x2000);
    EXPECT_EQ(p_->Read32(ad::kBramAddr) & ~7u, 0x4000u);
    // Arming at 0x2000 has copied image bytes 0x3000 to 0x4FFF to RAM 0 to 0x1FFF, so the next
    // load starts at image offset 0x5000.
    for (uint32_t i : {0u, 1u, 0x1FFFu}) EXPECT_EQ(Ram(i), image_[0x3000 + i]) << i;
    const uint64_t t0 = p_->NowNs();
    Load(4, true);
    EXPECT_TRUE(p_->Read32(ad::kMsCtrl) & kBusy);
    WaitDone();
    EXPECT_GE(p_->NowNs() - t0, 4u * 512 * 20);
    for (uint32_t i : {0u, 1u, 2047u}) EXPECT_EQ(Ram(0x2000 + i), image_[0x5000 + i]) << i;
    Load(1, true);
    WaitDone();
    EXPECT_EQ(Ram(0x2800), image_[0x5800]);
    EXPECT_EQ(p_->LoaderSectors(), 5u);
    EXPECT_EQ(p_->StreamPos(), 0x3000u);  // only the host moves its position
}

TEST_F(Loader, WrapModeWrapsAtTheEndOfThePageRamAndTheHalfBitFollows) {
    Arm(0x4000);
    EXPECT_EQ(Ram(0x2000), image_[0]);
    EXPECT_TRUE(p_->Read32(ad::kMsCtrl) & kHalf);  // 0x4000 lies in the second half
    // Five sectors are 0xA00 bytes: 0x800 fill the RAM from 0x4000 to its end, and the other 0x200
    // land at 0.
    Load(5, true);
    WaitDone();
    EXPECT_EQ(Ram(0x47FF), image_[0x2000 + 0x7FF]);
    EXPECT_EQ(Ram(0x0000), image_[0x2000 + 0x800]);
    EXPECT_EQ(Ram(0x01FF), image_[0x2000 + 0x9FF]);
    EXPECT_FALSE(p_->Read32(ad::kMsCtrl) & kHalf);  // next fill at 0x0200
    EXPECT_EQ(p_->Read32(ad::kMsCtrl) & 0x3800, 0u);
}

TEST_F(Loader, WithoutWrapALoadStopsAtTheEndAndRaisesAnError) {
    Arm(0x4000);
    Load(4, false);  // exactly to the end: fine
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kMsCtrl) & 0x3800, 0u);
    Load(1, false);
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kMsCtrl) & 0x3800, 0x1000u);
}

TEST_F(Loader, PastTheImageEndTheLoaderDeliversFF) {
    // The preload takes 0x2000 bytes and leaves 100 for the load, so the last image byte lands at
    // offset 99 of the sector.
    p_->StreamSeek(image_.size() - 0x2000 - 100);
    Arm(0x2000);
    Load(1, true);
    WaitDone();
    EXPECT_EQ(Ram(0x2000 + 99), image_.back());
    EXPECT_EQ(Ram(0x2000 + 100), 0xFF);
}

TEST_F(Loader, ErrorBitsAppearAtTheChosenLoad) {
    BoardFaults f;
    f.loaderErrorBits = 0x2000;
    f.loaderErrorAtLoad = 2;
    // Builds a new programmer, because the faults are taken from its configuration. The load count
    // starts again with it.
    Make(f);
    Arm(0x2000);
    Load(1, true);
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kMsCtrl) & 0x3800, 0u);
    Load(1, true);
    WaitDone();
    EXPECT_EQ(p_->Read32(ad::kMsCtrl) & 0x3800, 0x2000u);
}

TEST_F(Loader, StartingWhileBusyIsMisuse) {
    Arm(0x2000);
    // Without a WaitDone here, the next start meets a loader still working on sixteen sectors.
    Load(16, true);
    Load(1, true);
    EXPECT_TRUE(HasViolation(p_->Violations(-1), ViolationKind::kMachineMisuse));
}

}  // namespace
}  // namespace simtest
