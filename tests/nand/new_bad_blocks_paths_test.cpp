// Blocks a scheme names bad at power-up are marked at the first program
// window, on their socket only, whichever FPGA path programs the image: the
// processor path, the state machine or the Hyper-Rush stream.  No registered
// scheme asks for it; the recording scheme does.
#include "NandFixture.h"

namespace nandtest {
namespace {

struct Path {
    const char* name;
    sim::FpgaConfig fpga;
    uint32_t pageMode;
};

class NewBadBlocksOnEveryPath : public NandJob, public ::testing::WithParamInterface<Path> {
protected:
    int Windows(bool program, uint32_t n) {
        auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
        int r = -1;
        MustRun([&] {
            r = 0;
            for (uint32_t b = 0; b < n && r == 0; b += 2) {
                sim::WindowPlan w;
                w.firstBlock = b;
                w.numBlocks = std::min(2u, n - b);
                w.offset = uint64_t(b) * BlockBytes();
                w.bytes = w.imageBytes = uint64_t(w.numBlocks) * BlockBytes();
                ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, GetParam().pageMode, false);
                r = program ? alg_->Program(ipi) : alg_->Verify(ipi);
            }
        });
        return r;
    }
};

TEST_P(NewBadBlocksOnEveryPath, MarksOnTheirSocketAndTheImageElsewhere) {
    constexpr uint32_t kImageBlocks = 4;
    cfg_.fpga = GetParam().fpga;
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.markNew = true;
    Rec().opt.markResult = 0;
    Rec().opt.toMark[1] = {20};
    Rec().opt.toMark[3] = {21, 2};  // 2 is a factory bad block there
    cfg_.sockets[3].faults.factoryBadBlocks = {2};
    SelectOnly(0, 0, 24);
    SelectOnly(1, 0, kImageBlocks);
    Start(PatternImage(kImageBlocks));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    EXPECT_EQ(Windows(true, kImageBlocks), 0);
    EXPECT_EQ(Windows(false, kImageBlocks), 0);
    if (GetParam().pageMode == 4)
        EXPECT_GT(board_->LoaderSectors(), 0u);
    else if (cfg_.fpga.IsAccelerated())
        EXPECT_GT(board_->MachineOps(), 0u);

    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        for (uint32_t b : {20u, 21u}) {
            const bool marked = (s == 1 && b == 20) || (s == 3 && b == 21);
            for (uint32_t p = 0; p < 3; ++p) {
                // Two pages of the mark page data, the rest erased.
                const bool markPage = marked && p < 2;
                EXPECT_EQ(board_->PageErased(s, b, p), !markPage) << "block " << b << " page " << p;
                if (markPage) EXPECT_EQ(board_->ReadPage(s, b, p)[2048], 0x00) << "block " << b << " page " << p;
            }
        }
        // The image at the good blocks: socket 3 passes its factory bad block.
        for (uint32_t l = 0; l < kImageBlocks; ++l) {
            const uint32_t phys = s == 3 && l >= 2 ? l + 1 : l;
            for (uint32_t p = 0; p < 64; p += 21) {
                const auto got = board_->ReadPage(s, phys, p);
                const uint8_t* want = host_->image().data() + (uint64_t(l) * 64 + p) * 2112;
                EXPECT_TRUE(std::equal(got.begin(), got.end(), want)) << "logical " << l << " page " << p;
            }
        }
    }
    EXPECT_EQ(board_->Counters(3).programs, uint64_t(kImageBlocks) * 64u + 2u) << "block 2 was not written again";
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty()) << "the written marks are found again";
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, NewBadBlocksOnEveryPath,
                         ::testing::Values(Path{"Standard", sim::FpgaConfig::Standard(), 1},
                                           Path{"StateMachine", sim::FpgaConfig::Accelerated(), 1},
                                           Path{"HyperRush", sim::FpgaConfig::HyperRush(), 4}),
                         [](const ::testing::TestParamInfo<Path>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace nandtest
