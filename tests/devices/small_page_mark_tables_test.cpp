// Schemes whose bad-block mark table is longer than the 16 spare bytes (8
// spare words on x16) of a 512-byte page: "Skip with Specail Bad Block Mark"
// (32 entries) and "Skip with Partition style" (64 entries).  Their entries
// past the spare area skip their word, so the jobs run on small pages; a
// table that would test a word past the spare area is refused.
#include <sstream>

#include "DeviceFixture.h"

namespace devtest {
namespace {

struct SchemeCase {
    const char* name;
    const char* settings;
};

// The tables test spare word 0, 5 and the marker offset 2 (on x16 the first
// scheme clears entries 1 to 4, so there words 0 and 5).
const SchemeCase kSchemes[] = {
    {"SkipSpecialMark", "\"Bad block handling type\" = 0x3C\n\"Bad Block Marker Offset\" = 2\n"},
    {"SkipPartitions",
     "\"Bad block handling type\" = 0x42\n\"Special BB Mark Valid\" = 1\n\"Bad Block Marker Offset\" = 2\n"
     "\"SMP Partition Number\" = 1\n\"SMP Partition 1 Start\" = 0\n\"SMP Partition 1 End\" = 511\n"
     "\"SMP Partition 1 Length\" = 256\n"},
};

const char* const kDevices[] = {"small-page-3", "small-page-4", "small-page-x16"};

struct FpgaCase {
    const char* name;
    const char* keys;
};
const FpgaCase kFpgas[] = {
    {"standard", "fpga = \"standard\"\n"},
    {"accelerated", "fpga = \"accelerated\"\n"},
    {"hyper_rush", "fpga = \"hyper-rush\"\npage_mode = 4\n"},
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const FpgaCase& f, std::ostream* os) { *os << f.name; }

// The simulated factory mark is one bus word (byte 5 on x8, word 0 on x16);
// the tables call a block bad only when every word they test is programmed.
// Bit flips of page 0 make the other words of the mark read programmed too:
// the entries of a socket's "bit_flips" for these blocks.
std::string MarkFlips(const Device& d, const std::vector<uint32_t>& blocks) {
    const uint32_t spare = d.host.mainBytes;
    const std::vector<uint32_t> bytes = d.wordBytes() == 1 ? std::vector<uint32_t>{spare + 0, spare + 2}
                                                           : std::vector<uint32_t>{spare + 4, spare + 5, spare + 10,
                                                                                   spare + 11};
    std::ostringstream os;
    for (uint32_t b : blocks)
        for (uint32_t at : bytes)
            os << (os.tellp() > 0 ? ", " : "") << "{ block = " << b << ", page = 0, byte = " << at
               << ", bits = 0xFF }";
    return os.str();
}

class SmallPageMarkTables
    : public DeviceJob,
      public ::testing::WithParamInterface<std::tuple<SchemeCase, const char*, FpgaCase>> {};

TEST_P(SmallPageMarkTables, JobFindsTheMarksAndLaysTheImageOut) {
    const SchemeCase& c = std::get<0>(GetParam());
    const Device d(std::get<1>(GetParam()));
    const FpgaCase& f = std::get<2>(GetParam());
    constexpr uint32_t kImageBlocks = 8, kChecked = 16;
    const std::vector<uint8_t> image = MarkedImage(d, kImageBlocks);
    WriteImage(image);
    const std::vector<uint32_t> bad[4] = {{}, {3}, {}, {1, 6}};
    std::ostringstream job;
    job << "image = \"image.bin\"\n"
        << "operations = [\"powerup\", \"erase\", \"blankcheck\", \"program\", \"verify\", \"read\", \"powerdown\"]\n"
        << "device = \"" << d.dev->name << "\"\n"
        << f.keys << "window_blocks = 4\n[settings]\n" << c.settings
        << "[host]\nerase_deselected = [[" << kChecked << ", " << d.host.blocks - 1 << "]]\n"
        << "program_deselected = [[" << kImageBlocks << ", " << d.host.blocks - 1 << "]]\n";
    for (int s = 0; s < 4; ++s) {
        if (bad[s].empty()) continue;
        job << "[[socket]]\nindex = " << s << "\nbad_blocks = [";
        for (size_t i = 0; i < bad[s].size(); ++i) job << (i ? ", " : "") << bad[s][i];
        job << "]\nbit_flips = [" << MarkFlips(d, bad[s]) << "]\n";
    }
    sim::JobResult r = RunText(job.str(), [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) EXPECT_EQ(SkipLayoutDiff(p, s, d, bad[s], image, kChecked), "") << "socket " << s;
    });
    ASSERT_TRUE(Clean(r));
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(s, bad[s]))) << Describe(r);
        EXPECT_TRUE(r.sockets[s].readData == image) << "socket index " << s << ": the read differs from the image";
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, SmallPageMarkTables,
                         ::testing::Combine(::testing::ValuesIn(kSchemes), ::testing::ValuesIn(kDevices),
                                            ::testing::ValuesIn(kFpgas)),
                         [](const ::testing::TestParamInfo<SmallPageMarkTables::ParamType>& i) {
                             std::string n = std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param) +
                                             "_" + std::get<2>(i.param).name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// A marker offset past the 16 spare bytes would test a byte the page does
// not have: the job stops at initialization and says which word.  The same
// offset is a spare byte of a large page.
TEST_F(DeviceJob, MarkerOffsetPastTheSmallSpareAreaIsRefused) {
    const std::string job =
        "image_pattern = \"random\"\nimage_blocks = 4\noperations = [\"powerup\", \"powerdown\"]\n"
        "[settings]\n\"Bad block handling type\" = 0x3C\n\"Bad Block Marker Offset\" = 20\n";
    sim::JobResult small = RunText("device = \"small-page-3\"\n" + job);
    const sim::OperationResult* init = Find(small, "initialize");
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(init->exception.has_value()) << Describe(small);
    EXPECT_EQ(init->exception->code, 553u);
    EXPECT_EQ(init->exception->text, "Bad block mark table tests spare word 20 beyond the 16 spare words");
    EXPECT_FALSE(small.passed());

    EXPECT_TRUE(Clean(RunText(job)));
}

}  // namespace
}  // namespace devtest
