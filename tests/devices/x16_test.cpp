// 16-bit devices: the module sends a page buffer as bus words of the byte
// pairs (2k, 2k + 1), byte 2k on bits 15..8, and reads them back the same
// way, whatever the host's job flag 8 says; the flag only tells which byte
// of a spare word holds a one-byte factory mark.  The simulated x16 die
// stores bits 15..8 of a word first, so its page bytes equal the image bytes
// exactly when the words are sent that way.
#include <sstream>

#include "DeviceFixture.h"

namespace devtest {
namespace {

struct Flag8Case {
    const char* device;
    bool flag8;
};

void PrintTo(const Flag8Case& c, std::ostream* os) { *os << c.device << (c.flag8 ? " flag 8" : ""); }

class X16Words : public DeviceJob, public ::testing::WithParamInterface<Flag8Case> {};

TEST_P(X16Words, DeviceAndReadHoldTheImageBytesInOrder) {
    const Flag8Case& c = GetParam();
    const Device d(c.device);
    ASSERT_EQ(d.dies().busWidth, 16);
    const std::vector<uint8_t> image = MarkedImage(d, 4);
    WriteImage(image);
    const std::vector<uint32_t> bad[4] = {{}, {1}, {}, {0x2}};
    std::ostringstream job;
    job << "image = \"image.bin\"\noperations = [\"powerup\", \"erase\", \"program\", \"verify\", \"read\", "
           "\"powerdown\"]\ndevice = \""
        << c.device << "\"\n[settings]\n\"Bad block handling type\" = 1\n[host]\nflags = { 8 = "
        << (c.flag8 ? "true" : "false") << " }\nprogram_deselected = [[4, 1023]]\n"
        << "[[socket]]\nindex = 1\nbad_blocks = [1]\n[[socket]]\nindex = 3\nbad_blocks = [2]\n";
    sim::JobResult r = RunText(job.str(), [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(SkipLayoutDiff(p, s, d, bad[s], image, 8), "");
            // Bus word k of the first page is image bytes 2k (high) and 2k + 1.
            const std::vector<uint8_t> page = p.ReadPage(s, LthGoodBlock(bad[s], 0), 0);
            EXPECT_EQ(page[0], image[0]);
            EXPECT_EQ(page[1], image[1]);
        }
    });
    ASSERT_TRUE(Clean(r));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(r.sockets[s].readData, image) << "socket index " << s;
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(s, bad[s]))) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Devices, X16Words,
                         ::testing::Values(Flag8Case{"large-page-x16", false}, Flag8Case{"large-page-x16", true},
                                           Flag8Case{"small-page-x16", false}, Flag8Case{"small-page-x16", true},
                                           Flag8Case{"large-page-x16-byte-mark", false},
                                           Flag8Case{"large-page-x16-byte-mark", true}),
                         [](const ::testing::TestParamInfo<Flag8Case>& i) {
                             std::string n = i.param.device;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n + (i.param.flag8 ? "_Flag8" : "");
                         });

// A one-byte factory mark in spare word 2: an image page that would write a
// mark is refused.  Without flag 8 the mark byte is image byte 4 of the spare
// area (bits 15..8 of the word), with it byte 5 (bits 7..0).
struct ImageMarkCase {
    const char* name;
    bool flag8;
    uint32_t spareByte;  // the image byte set to 0x00 in page 0 of block 0
    bool refused;
};

void PrintTo(const ImageMarkCase& c, std::ostream* os) { *os << c.name; }

class X16ByteMarkInImage : public DeviceJob, public ::testing::WithParamInterface<ImageMarkCase> {};

TEST_P(X16ByteMarkInImage, RefusesThePageThatWouldWriteTheMark) {
    const ImageMarkCase& c = GetParam();
    const Device d("large-page-x16-byte-mark");
    std::vector<uint8_t> image = MarkedImage(d, 2);
    image[d.host.mainBytes + c.spareByte] = 0x00;
    WriteImage(image);
    std::ostringstream job;
    job << "image = \"image.bin\"\noperations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
        << "device = \"large-page-x16-byte-mark\"\n[settings]\n\"Bad block handling type\" = 1\n"
        << "[host]\nflags = { 8 = " << (c.flag8 ? "true" : "false") << " }\nprogram_deselected = [[2, 1023]]\n";
    sim::JobResult r = RunText(job.str());
    const sim::OperationResult* program = Find(r, "program");
    ASSERT_NE(program, nullptr);
    if (!c.refused) {
        EXPECT_TRUE(Clean(r));
        return;
    }
    ASSERT_TRUE(program->exception) << Describe(r);
    EXPECT_EQ(program->exception->code, 553u);
    const std::string want = "adjustedBBMarkOffset = " + std::to_string(c.spareByte);
    EXPECT_NE(program->exception->text.find(want), std::string::npos) << program->exception->text;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(r.sockets[s].counters.programs, 0u) << "socket index " << s;
}

INSTANTIATE_TEST_SUITE_P(Cases, X16ByteMarkInImage,
                         ::testing::Values(ImageMarkCase{"HighByteWithoutFlag8", false, 4, true},
                                           ImageMarkCase{"LowByteWithoutFlag8", false, 5, false},
                                           ImageMarkCase{"LowByteWithFlag8", true, 5, true},
                                           ImageMarkCase{"HighByteWithFlag8", true, 4, false}),
                         [](const ::testing::TestParamInfo<ImageMarkCase>& i) { return std::string(i.param.name); });

// Verify with a bit-error allowance on 16-bit words: errors are counted per
// word of the page (a word's two bytes together), up to the word where the
// count passes the allowance, also past the first 256 words of the page;
// a page within the allowance passes.
TEST_F(DeviceJob, X16VerifyCountsBitErrorsPerWordUpToTheAllowance) {
    sim::JobResult r = RunText(
        "image_pattern = \"counter\"\nimage_blocks = 2\n"
        "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
        "device = \"large-page-x16\"\n[settings]\n\"Bad block handling type\" = 1\n"
        "\"Error bits allowed in one page\" = 2\n"
        // Socket 2: three bits in word 350 of block 1 page 1; two in block 0 page 3 (allowed).
        "[[socket]]\nindex = 2\nbit_flips = [{ block = 1, page = 1, byte = 700, bits = 7 }, "
        "{ block = 0, page = 3, byte = 9, bits = 3 }]\n"
        // Socket 0: two bits in the high byte of word 750, one in its low byte.
        "[[socket]]\nindex = 0\nbit_flips = [{ block = 1, page = 5, byte = 1500, bits = 0x11 }, "
        "{ block = 1, page = 5, byte = 1501, bits = 0x80 }]\n");
    EXPECT_FALSE(r.sockets[0].passed);
    EXPECT_TRUE(r.sockets[1].passed);
    EXPECT_FALSE(r.sockets[2].passed);
    EXPECT_TRUE(r.sockets[3].passed);
    EXPECT_TRUE(LogHas(r.eventLog, "Dut#2 found ErrorBits#3 till byte#350 (in one page), block=#1, page=#1\n"));
    EXPECT_TRUE(LogHas(r.eventLog, "Dut#0 found ErrorBits#3 till byte#750 (in one page), block=#1, page=#5\n"));
    ASSERT_EQ(r.failures.size(), 2u);
}

}  // namespace
}  // namespace devtest
