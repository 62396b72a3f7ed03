// The two-die device when the sockets' bad blocks put one logical block on
// die 0 of some sockets and on die 1 of the others: each die's pass takes
// only the sockets whose block lies on it, with block numbers relative to
// the die.
#include <sstream>

#include "DeviceFixture.h"

namespace devtest {
namespace {

class LogicalBlockOnBothDies : public DeviceJob {
protected:
    // Logical blocks 124..133, die 1 from block 128.  Logical 126 is block
    // 126 (die 0) on sockets 0 and 2, block 128 (die 1) on socket 3 and 129
    // (die 1) on socket 1.
    const std::vector<uint32_t> bad_[4] = {{}, {2, 127, 128}, {}, {1, 16}};
    static constexpr uint32_t kImageBlocks = 134, kFrom = 124;

    std::string Job(const char* ops) {
        image_ = MarkedImage(d_, kImageBlocks);
        WriteImage(image_);
        std::ostringstream job;
        job << "image = \"image.bin\"\noperations = " << ops << "\ndevice = \"two-die\"\nwindow_blocks = 4\n"
            << "[settings]\n\"Bad block handling type\" = 1\n"
            << "[host]\nprogram_deselected = [[0, " << kFrom - 1 << "], [" << kImageBlocks << ", 255]]\n"
            << "[[socket]]\nindex = 1\nbad_blocks = [2, 127, 128]\n"
            << "[[socket]]\nindex = 3\nbad_blocks = [1, 16]\n";
        return job.str();
    }
    std::vector<uint32_t> NotProgrammed() const {
        std::vector<uint32_t> v;
        for (uint32_t l = 0; l < kFrom; ++l) v.push_back(l);
        return v;
    }

    const Device d_{"two-die"};
    std::vector<uint8_t> image_;
};

TEST_F(LogicalBlockOnBothDies, ProgramAndVerifyReachEachSocketsDie) {
    sim::JobResult r = RunText(Job(R"(["powerup", "erase", "program", "verify", "powerdown"])"),
                               [&](const sim::Programmer& p) {
                                   for (int s = 0; s < 4; ++s)
                                       EXPECT_EQ(SkipLayoutDiff(p, s, d_, bad_[s], image_, 140, NotProgrammed()), "");
                               });
    EXPECT_TRUE(Clean(r));
}

TEST_F(LogicalBlockOnBothDies, ReadDeliversEachSocketsOwnBlock) {
    sim::JobResult r = RunText(Job(R"(["powerup", "erase", "program", "read", "powerdown"])"));
    ASSERT_TRUE(Clean(r));
    const uint64_t from = uint64_t(kFrom) * d_.host.blockBytes();
    for (int s = 0; s < 4; ++s) {
        const auto& got = r.sockets[s].readData;
        ASSERT_EQ(got.size(), image_.size());
        auto diff = std::mismatch(got.begin() + long(from), got.end(), image_.begin() + long(from));
        EXPECT_TRUE(diff.first == got.end()) << "socket index " << s << ": the read differs from the image in block "
                                             << (diff.first - got.begin()) / d_.host.blockBytes();
    }
}

}  // namespace
}  // namespace devtest
