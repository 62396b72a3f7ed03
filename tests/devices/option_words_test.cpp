// The option words of a device definition that no test device sets: each
// bit (or value) runs a whole job on the module's own device, with factory
// bad blocks, on each FPGA, over a copy of the module's definition whose
// option word carries it.  Good devices must pass with no protocol violation
// and hold the image at its good blocks.
#include <sstream>

#include "DeviceDefinition.h"
#include "DeviceFixture.h"

namespace devtest {
namespace {

struct OptionCase {
    const char* name;
    uint32_t nandOptions;   // added to the module's own words
    uint32_t nandOptions2;
    uint32_t dieOptions;
};

const OptionCase kOptions[] = {
    {"AddressThroughSocketRegisters", 0x100, 0, 0},  // NandOptions bit 8
    {"StatusAfterEveryPage", 0x1000, 0, 0},          // bit 12
    {"CePulseAfterCommands", 0x10000, 0, 0},         // bit 16
    {"CePulseBeforeIdentityReads", 0x20000, 0, 0},   // bit 17
    {"ReadyBit5", 0x800000 | (5u << 20), 0, 0},      // bit 23, ready bit 1 << 5
    {"ReadConfirmAfterPoll", 0x10, 0, 0},            // bit 4
    {"ResetBeforeProgram", 0, 0x1, 0},               // NandOptions2 bit 0
    {"ResetAfterIdentityReads", 0, 0x2, 0},          // bit 1
    {"ResetBeforeRead", 0, 0x4, 0},                  // bit 2
    {"ResetOnceAfterErase", 0, 0x8, 0},              // bit 3
    {"ResetAfterEachVerifiedBlock", 0, 0x10, 0},     // bit 4
    {"ResetAfterEachVerifiedBlockOnTheProcessorPath", 0, 0x10, 0x4},
    {"DataCycleBeforeSocketChange", 0, 0x20, 0},     // bit 5
    {"ResetBeforeMarkPages", 0, 0x40, 0},            // bit 6
    {"BusyPollDelay", 0, 0x300, 0},                  // bits 11..8 = 3: 350 us
    {"AllResetsAndTheDataCycle", 0, 0x7F, 0},
    {"DoubleIdentityAndStatus", 0, 0, 0x2},          // DieOptions bit 1
    {"ProcessorPathOnAnyFpga", 0, 0, 0x4},           // bit 2
    {"MaskedTwoCommandReads", 0, 0, 0x40000000},     // bit 30
    {"SupplyBFirst", 0, 0, 0x80000000},              // bit 31
};

struct FpgaCase {
    const char* name;
    const char* keys;
};
const FpgaCase kFpgas[] = {
    {"standard", "fpga = \"standard\"\n"},
    {"accelerated", "fpga = \"accelerated\"\n"},
    {"hyper_rush", "fpga = \"hyper-rush\"\npage_mode = 4\n"},
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const FpgaCase& f, std::ostream* os) { *os << f.name; }

// A definition (the module's own by default) with its option words widened.
class DefinitionWith {
public:
    explicit DefinitionWith(const OptionCase& c, const devdef::DeviceDefinitionSet& base = devdef::OwnDefinition())
        : set_(base), parms_(*set_.parms) {
        parms_.NandOptions |= c.nandOptions;
        parms_.NandOptions2 |= c.nandOptions2;
        parms_.DieOptions |= c.dieOptions;
        set_.parms = &parms_;
    }
    const devdef::DeviceDefinitionSet* get() const { return &set_; }

private:
    devdef::DeviceDefinitionSet set_;
    DEVPARMS parms_;
};

class OptionWords : public DeviceJob, public ::testing::WithParamInterface<std::tuple<OptionCase, FpgaCase>> {};

TEST_P(OptionWords, GoodDevicesPassWithTheImageAtTheirGoodBlocks) {
    const OptionCase& c = std::get<0>(GetParam());
    const FpgaCase& f = std::get<1>(GetParam());
    const Device d("H9DA2GG1GJMMMR");
    constexpr uint32_t kImageBlocks = 8, kChecked = 14;
    const std::vector<uint8_t> image = MarkedImage(d, kImageBlocks);
    WriteImage(image);
    const std::vector<uint32_t> bad[4] = {{}, {2}, {}, {1, 5}};
    std::ostringstream job;
    job << "image = \"image.bin\"\n"
        << "operations = [\"powerup\", \"idcheck\", \"erase\", \"blankcheck\", \"program\", \"verify\", \"read\", "
           "\"powerdown\"]\n"
        << f.keys << "window_blocks = 4\n[settings]\n\"Bad block handling type\" = 1\n"
        << "[host]\nerase_deselected = [[16, 2047]]\nprogram_deselected = [[" << kImageBlocks << ", 2047]]\n"
        << "[[socket]]\nindex = 1\nbad_blocks = [2]\n[[socket]]\nindex = 3\nbad_blocks = [1, 5]\n";
    sim::PreparedJob prepared = Prepare(job.str());
    const DefinitionWith def(c);
    prepared.definition = def.get();
    sim::JobResult r = Run(prepared, [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) EXPECT_EQ(SkipLayoutDiff(p, s, d, bad[s], image, kChecked), "") << "socket " << s;
    });
    ASSERT_TRUE(Clean(r));
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(s, bad[s]))) << Describe(r);
        const auto& got = r.sockets[s].readData;
        ASSERT_EQ(got.size(), image.size());
        EXPECT_TRUE(got == image) << "socket index " << s << ": the read differs from the image";
    }
}

INSTANTIATE_TEST_SUITE_P(Bits, OptionWords, ::testing::Combine(::testing::ValuesIn(kOptions), ::testing::ValuesIn(kFpgas)),
                         [](const ::testing::TestParamInfo<OptionWords::ParamType>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// The reset after each verified block on a device of two dies: the verify
// of each block selects its die again after the reset.  Logical blocks
// 124..133 cross from die 0 to die 1 (block 128).
class ResetAfterVerifiedBlockOnTwoDies : public DeviceJob, public ::testing::WithParamInterface<FpgaCase> {};

TEST_P(ResetAfterVerifiedBlockOnTwoDies, BothDiesVerify) {
    const Device d("two-die");
    constexpr uint32_t kSectors = 134, kFrom = 124, kChecked = 140;
    std::vector<uint8_t> image = MarkedImage(d, kSectors);
    WriteImage(image);
    const std::vector<uint32_t> bad[4] = {{}, {200}, {255}, {130, 131}};
    std::ostringstream job;
    job << "image = \"image.bin\"\noperations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
        << "device = \"two-die\"\n" << GetParam().keys << "window_blocks = 4\n"
        << "[settings]\n\"Bad block handling type\" = 1\n"
        << "[host]\nprogram_deselected = [[0, " << kFrom - 1 << "], [" << kSectors << ", " << d.host.sectors() - 1
        << "]]\n"
        << "[[socket]]\nindex = 1\nbad_blocks = [200]\n[[socket]]\nindex = 2\nbad_blocks = [255]\n"
        << "[[socket]]\nindex = 3\nbad_blocks = [130, 131]\n";
    std::vector<uint32_t> notProgrammed;
    for (uint32_t l = 0; l < kFrom; ++l) notProgrammed.push_back(l);
    sim::PreparedJob prepared = Prepare(job.str());
    const DefinitionWith def(OptionCase{"", 0, 0x10, 0}, *d.dev->definition);
    prepared.definition = def.get();
    sim::JobResult r = Run(prepared, [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(SkipLayoutDiff(p, s, d, bad[s], image, kChecked, notProgrammed), "") << "socket " << s;
    });
    EXPECT_TRUE(Clean(r));
}

INSTANTIATE_TEST_SUITE_P(Fpgas, ResetAfterVerifiedBlockOnTwoDies, ::testing::ValuesIn(kFpgas),
                         [](const ::testing::TestParamInfo<FpgaCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace devtest
