// A whole job on every test device, through the job runner as nandprog runs
// it: power-up with the factory-mark scan, identity check, erase, blank
// check, a Skip Bad Blocks program, verify, read and power-down, with
// factory bad blocks on some sockets, on each FPGA.  Afterwards every device
// must hold logical block l at its l-th good block (main and spare areas
// byte for byte as in the image, which on a 16-bit bus means bus word k of a
// page carries image bytes 2k (high) and 2k + 1), every factory bad block as
// the factory left it, and the read must deliver the image back.
#include <sstream>

#include "DeviceFixture.h"

namespace devtest {
namespace {

struct JobCase {
    const char* device;
    uint32_t imageSectors;       // sectors of the image (blocks, then OTP sectors)
    uint32_t dataBlocks;         // image blocks that hold data; the blocks after them are erased
    uint32_t programFrom;        // logical blocks below it are out of the program range
    std::vector<uint32_t> bad[4];
    uint32_t checkBlocks;        // physical blocks whose content is checked
};

std::string Name(const JobCase& c) {
    std::string n = c.device;
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
}

std::string BlockList(const std::vector<uint32_t>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

const JobCase kCases[] = {
    {"H9DA2GG1GJMMMR", 6, 6, 0, {{}, {2}, {}, {1, 5, 2047}}, 12},
    // Spare byte 5 marks; block 1000 is far up the device.
    {"small-page-3", 6, 6, 0, {{}, {2}, {1000}, {1, 5}}, 12},
    // Blocks from 2048 on need the third row cycle.
    {"small-page-4", 6, 6, 0, {{}, {2}, {2048, 3000}, {1, 5, 4095}}, 12},
    {"small-page-x16", 6, 6, 0, {{3}, {2}, {}, {1, 5, 1023}}, 12},
    {"large-page-x16", 6, 6, 0, {{3}, {2}, {}, {1, 5, 1023}}, 12},
    {"large-page-x16-byte-mark", 6, 6, 0, {{3}, {2}, {}, {1, 5, 1023}}, 12},
    {"large-page-4k-128", 6, 6, 0, {{}, {2}, {}, {1, 5, 2047}}, 12},
    // Its factory marks sit in the last page of a block.
    {"large-page-4k-224", 6, 6, 0, {{}, {2}, {}, {1, 5, 2047}}, 12},
    // Logical blocks 124..133 land on both dies (die 1 starts at block 128);
    // every socket has as many bad blocks below the boundary, so each
    // logical block lies on the same die on all sockets.
    {"two-die", 134, 134, 124, {{}, {200}, {255}, {130, 131}}, 140},
    // The OTP sectors 128 and 129 follow the blocks in the image; Skip Bad
    // Blocks keeps the last 4 blocks (the bad-block allowance) free, so the
    // image's data end at block 124.
    {"otp", 130, 124, 118, {{}, {2}, {}, {1, 5, 127}}, 128},
};

struct FpgaCase {
    const char* name;
    const char* keys;
    bool machine;  // the state machine programs, verifies and blank-checks
    bool stream;   // the image-stream loader feeds it (Hyper-Rush)
};
const FpgaCase kFpgas[] = {
    {"standard", "fpga = \"standard\"\n", false, false},
    {"accelerated", "fpga = \"accelerated\"\n", true, false},
    {"hyper_rush", "fpga = \"hyper-rush\"\npage_mode = 4\n", true, true},
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.device; }
void PrintTo(const FpgaCase& f, std::ostream* os) { *os << f.name; }

class WholeJob : public DeviceJob, public ::testing::WithParamInterface<std::tuple<JobCase, FpgaCase>> {};

TEST_P(WholeJob, LaysTheImageOutOnTheGoodBlocks) {
    const JobCase& c = std::get<0>(GetParam());
    const FpgaCase& f = std::get<1>(GetParam());
    const Device d(c.device);
    std::vector<uint8_t> image = MarkedImage(d, c.imageSectors);
    std::fill(image.begin() + long(uint64_t(c.dataBlocks) * d.host.blockBytes()),
              image.begin() + long(d.host.sectorOffset(std::min(c.imageSectors, d.host.blocks))), 0xFF);
    WriteImage(image);

    std::ostringstream job;
    job << "image = \"image.bin\"\n"
        << "operations = [\"powerup\", \"idcheck\", \"erase\", \"blankcheck\", \"program\", \"verify\", \"read\", "
           "\"powerdown\"]\n"
        << "device = \"" << c.device << "\"\n"
        << f.keys << "window_blocks = 4\n"
        << "[settings]\n\"Bad block handling type\" = 1\n"
        << "[host]\nprogram_deselected = [";
    // The program range is the image's blocks from programFrom on: the
    // blank check then reads only those.
    if (c.programFrom) job << "[0, " << c.programFrom - 1 << "], ";
    if (c.imageSectors < d.host.sectors()) job << "[" << c.imageSectors << ", " << d.host.sectors() - 1 << "]";
    job << "]\n";
    for (int s = 0; s < 4; ++s)
        if (!c.bad[s].empty()) job << "[[socket]]\nindex = " << s << "\nbad_blocks = " << BlockList(c.bad[s]) << "\n";

    std::vector<uint32_t> notProgrammed;
    for (uint32_t l = 0; l < c.programFrom; ++l) notProgrammed.push_back(l);
    sim::JobResult r = RunText(job.str(), [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(SkipLayoutDiff(p, s, d, c.bad[s], image, c.checkBlocks, notProgrammed), "");
        // The FPGA's own paths did the work where it has them; Hyper-Rush
        // streams the image except on a multi-die device.
        EXPECT_EQ(p.MachineOps() > 0, f.machine);
        EXPECT_EQ(p.LoaderSectors() > 0, f.stream && d.dies().dies == 1);
    });
    ASSERT_TRUE(Clean(r));
    EXPECT_EQ(r.device, c.device);

    const uint32_t blocks = d.host.blocks;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        // The factory-mark scan found exactly the factory bad blocks.
        EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(s, c.bad[s]))) << BadBlockLine(s, c.bad[s]) << "\n" << Describe(r);
        const sim::SocketCounters& n = r.sockets[s].counters;
        EXPECT_EQ(n.erases, blocks - c.bad[s].size()) << "every good block erased once";
        EXPECT_EQ(n.badBlockErases, 0u);
        EXPECT_EQ(n.programs, uint64_t(c.dataBlocks - c.programFrom) * d.host.pagesPerBlock);
        EXPECT_EQ(n.otpPrograms, d.host.extraSectors.size());
        // The read delivers each logical block from its physical block; the
        // blocks out of the program range read erased.
        const auto& got = r.sockets[s].readData;
        ASSERT_EQ(got.size(), image.size());
        const uint64_t from = uint64_t(c.programFrom) * d.host.blockBytes();
        EXPECT_TRUE(std::all_of(got.begin(), got.begin() + long(from), [](uint8_t v) { return v == 0xFF; }));
        auto diff = std::mismatch(got.begin() + long(from), got.end(), image.begin() + long(from));
        EXPECT_TRUE(diff.first == got.end()) << "the read differs from the image at byte "
                                             << (diff.first - got.begin()) << " (sector "
                                             << (diff.first - got.begin()) / d.host.blockBytes() << "): 0x"
                                             << std::hex << (diff.first == got.end() ? 0 : int(*diff.first))
                                             << " instead of 0x"
                                             << (diff.first == got.end() ? 0 : int(*diff.second)) << std::dec;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, WholeJob,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kFpgas)),
                         [](const ::testing::TestParamInfo<WholeJob::ParamType>& i) {
                             return Name(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
}  // namespace devtest

// --- bit errors against the page allowance ("Error bits allowed in one page") ---

namespace devtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;

struct BitErrorCase {
    const char* device;
    uint8_t bits;  // flipped in byte 101 of block 1 page 5 on socket index 2
    bool fails;    // more bits than the allowance of 2
};

void PrintTo(const BitErrorCase& c, std::ostream* os) { *os << c.device << " bits 0x" << std::hex << int(c.bits); }

class BitErrors : public DeviceJob, public ::testing::WithParamInterface<std::tuple<BitErrorCase, FpgaCase>> {};

TEST_P(BitErrors, FailOnlyBeyondTheAllowance) {
    const BitErrorCase& c = std::get<0>(GetParam());
    const FpgaCase& f = std::get<1>(GetParam());
    std::ostringstream job;
    job << "image_pattern = \"counter\"\nimage_blocks = 4\n"
        << "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\ndevice = \"" << c.device
        << "\"\n" << f.keys << "[settings]\n\"Bad block handling type\" = 1\n\"Error bits allowed in one page\" = 2\n"
        << "[host]\nprogram_deselected = [[4, 127]]\n"
        << "[[socket]]\nindex = 2\nbit_flips = [{ block = 1, page = 5, byte = 101, bits = " << int(c.bits) << " }]\n";
    sim::JobResult r = RunText(job.str());
    if (!c.fails) {
        EXPECT_TRUE(Clean(r));
        return;
    }
    EXPECT_TRUE(Find(r, "verify")->ok) << "the other sockets go on" << Describe(r);
    ASSERT_EQ(r.failures.size(), 1u) << Describe(r);
    EXPECT_EQ(r.failures[0].op, Op::DEV_OP_VERIFY);
    EXPECT_EQ(r.failures[0].mask, 0x04);
    EXPECT_EQ(r.failures[0].address, 1u << 12 | 5u);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(r.sockets[s].passed, s != 2) << "socket index " << s;
}

const BitErrorCase kBitErrors[] = {
    {"small-page-3", 0x01, false},      {"small-page-3", 0x07, true},   {"small-page-x16", 0x01, false},
    {"small-page-x16", 0x07, true},     {"large-page-x16", 0x03, false}, {"large-page-x16", 0x07, true},
    {"large-page-4k-224", 0x01, false}, {"large-page-4k-224", 0x0E, true},
};

INSTANTIATE_TEST_SUITE_P(Devices, BitErrors,
                         ::testing::Combine(::testing::ValuesIn(kBitErrors), ::testing::ValuesIn(kFpgas)),
                         [](const ::testing::TestParamInfo<BitErrors::ParamType>& i) {
                             const BitErrorCase& c = std::get<0>(i.param);
                             std::string n = c.device;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n + "_" + std::to_string(__builtin_popcount(c.bits)) + "bits_" +
                                    std::get<1>(i.param).name;
                         });

}  // namespace
}  // namespace devtest
