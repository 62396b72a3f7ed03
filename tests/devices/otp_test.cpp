// The device with a one-time-programmable area: its two OTP sectors follow
// the 128 blocks in the image (sectors 128 and 129, one page each), and the
// host hands them over in windows of sectors like the blocks.
#include <sstream>

#include "DeviceFixture.h"

namespace devtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;

class OtpJob : public DeviceJob {
protected:
    void SetUp() override {
        DeviceJob::SetUp();
        image_ = MarkedImage(d_, d_.host.sectors());
        WriteImage(image_);
    }
    std::string Job(const std::string& ops, uint32_t windowSectors, const std::string& deselected) {
        std::ostringstream job;
        job << "image = \"image.bin\"\noperations = " << ops << "\ndevice = \"otp\"\nwindow_blocks = " << windowSectors
            << "\n[settings]\n\"Bad block handling type\" = 1\n[host]\nprogram_deselected = " << deselected << "\n";
        return job.str();
    }
    const uint8_t* OtpSector(const std::vector<uint8_t>& data, uint32_t i) const {
        return data.data() + d_.host.sectorOffset(d_.host.blocks + i);
    }

    const Device d_{"otp"};
    std::vector<uint8_t> image_;
};

// Windows of 5 and 3 sectors put blocks and OTP sectors into one window, 3
// also splits the two OTP sectors; 1 hands each over alone.
class OtpWindows : public OtpJob, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(OtpWindows, ProgramVerifyAndReadTheOtpSectors) {
    sim::JobResult r = RunText(
        Job(R"(["powerup", "erase", "program", "verify", "read", "powerdown"])", GetParam(), "[[0, 121]]"));
    ASSERT_TRUE(Clean(r));
    ASSERT_EQ(d_.host.extraSectors.size(), 2u);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        EXPECT_EQ(r.sockets[s].counters.otpPrograms, 2u);
        EXPECT_EQ(r.sockets[s].counters.programs, 2u * 64) << "blocks 122 and 123";
        const auto& got = r.sockets[s].readData;
        ASSERT_EQ(got.size(), image_.size());
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_TRUE(
                std::equal(OtpSector(got, i), OtpSector(got, i) + d_.host.extraSectors[i], OtpSector(image_, i)))
                << "OTP sector " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SectorsPerWindow, OtpWindows, ::testing::Values(1u, 3u, 5u, 8u));

TEST_F(OtpJob, BlankCheckFindsTheProgrammedOtpPage) {
    // Only the OTP sectors are in the program range: the blank check's main
    // pass has no block, its OTP pass finds OTP page 0 programmed from word 0.
    sim::JobResult r =
        RunText(Job(R"(["powerup", "erase", "blankcheck", "program", "blankcheck"])", 8, "[[0, 127]]"));
    ASSERT_EQ(r.operations.size(), 6u) << Describe(r);
    EXPECT_TRUE(r.operations[3].ok) << Describe(r);
    EXPECT_TRUE(r.operations[4].ok) << Describe(r);
    EXPECT_EQ(r.operations[5].result, 3) << Describe(r);
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].op, Op::DEV_OP_BLANKCHECK);
    EXPECT_EQ(r.failures[0].mask, 0x0F);
    EXPECT_EQ(r.failures[0].address, 0u);
    EXPECT_EQ(r.failures[0].data, 0xFFFF);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(r.sockets[s].counters.programs, 0u);
}

TEST_F(OtpJob, ImageWithoutTheOtpSectorsLeavesTheAreaAlone) {
    const std::vector<uint8_t> blocksOnly(image_.begin(), image_.begin() + long(4 * d_.host.blockBytes()));
    WriteImage(blocksOnly);
    sim::JobResult r = RunText(Job(R"(["powerup", "erase", "program", "verify", "read", "powerdown"])", 4, "[]"));
    ASSERT_TRUE(Clean(r));
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(r.sockets[s].counters.otpPrograms, 0u);
        EXPECT_EQ(r.sockets[s].counters.otpReads, 0u);
        EXPECT_EQ(r.sockets[s].readData, blocksOnly);
    }
}

}  // namespace
}  // namespace devtest
