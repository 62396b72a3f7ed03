// The factory-mark scan of the power-up on the test devices: which spare
// column (a bus word on x16) and which pages the module reads, so that a
// mark there makes the block bad and a mark anywhere else does not.  Socket
// index 2 carries one factory bad block whose mark the simulated device puts
// where the case says; the scan's result is the socket's bad-block list.
#include <sstream>

#include "DeviceFixture.h"

namespace devtest {
namespace {

struct MarkCase {
    const char* name;
    const char* device;
    uint32_t column;              // spare column of the mark on the device (a word on x16)
    std::vector<uint32_t> pages;  // pages of the block that carry it
    uint8_t value;                // the mark's value (both bytes of an x16 word)
    uint32_t block;
    bool found;
    const char* settings = "";
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

const MarkCase kCases[] = {
    // x8 small page: spare byte 5 of page 0 or 1.
    {"SmallPageByte5Page0", "small-page-3", 5, {0}, 0x00, 7, true},
    {"SmallPageByte5Page1", "small-page-3", 5, {1}, 0x00, 7, true},
    {"SmallPageAnyValueButErased", "small-page-3", 5, {0}, 0xF0, 7, true},
    {"SmallPageByte0IsNoMark", "small-page-3", 0, {0}, 0x00, 7, false},
    {"SmallPageByte6IsNoMark", "small-page-3", 6, {0}, 0x00, 7, false},
    {"SmallPagePage2IsNoMark", "small-page-3", 5, {2}, 0x00, 7, false},
    {"SmallPageLastPageIsNoMark", "small-page-3", 5, {31}, 0x00, 7, false},
    {"SmallPageMarkPositionSetting", "small-page-3", 0, {0}, 0x00, 7, true, "\"BB: mark position\" = 0\n"},
    {"SmallPageMarkPositionSettingMovesIt", "small-page-3", 5, {0}, 0x00, 7, false, "\"BB: mark position\" = 0\n"},
    // Four address cycles: the third row cycle reaches blocks from 2048 on.
    {"SmallPage4CyclesBlock3000", "small-page-4", 5, {0}, 0x00, 3000, true},
    {"SmallPage4CyclesLastBlock", "small-page-4", 5, {1}, 0x00, 4095, true},
    {"SmallPage4CyclesByte4IsNoMark", "small-page-4", 4, {0}, 0x00, 3000, false},
    // x16 small page: the module's 16-bit small-page table, spare word 0.
    {"SmallPageX16Word0Page0", "small-page-x16", 0, {0}, 0x00, 7, true},
    {"SmallPageX16Word0Page1", "small-page-x16", 0, {1}, 0xFE, 7, true},
    {"SmallPageX16Word1IsNoMark", "small-page-x16", 1, {0}, 0x00, 7, false},
    {"SmallPageX16Page2IsNoMark", "small-page-x16", 0, {2}, 0x00, 7, false},
    {"SmallPageX16MarkPositionSetting", "small-page-x16", 1, {0}, 0x00, 7, true, "\"BB: mark position\" = 1\n"},
    {"SmallPageX16MarkPositionSettingMovesIt", "small-page-x16", 0, {0}, 0x00, 7, false,
     "\"BB: mark position\" = 1\n"},
    // x16 large page: the whole spare word 0 of page 0 or 1.
    {"LargePageX16Word0Page0", "large-page-x16", 0, {0}, 0x00, 7, true},
    {"LargePageX16Word0Page1", "large-page-x16", 0, {1}, 0x7F, 7, true},
    {"LargePageX16LastBlock", "large-page-x16", 0, {0}, 0x00, 1023, true},
    {"LargePageX16Word1IsNoMark", "large-page-x16", 1, {0}, 0x00, 7, false},
    {"LargePageX16LastPageIsNoMark", "large-page-x16", 0, {63}, 0x00, 7, false},
    // 4096-byte pages: spare byte 0 of pages 0 and 1, or of pages 0 and 63.
    {"Page4k128Page1", "large-page-4k-128", 0, {1}, 0x00, 7, true},
    {"Page4k128LastBlock", "large-page-4k-128", 0, {0}, 0x00, 2047, true},
    {"Page4k128LastPageIsNoMark", "large-page-4k-128", 0, {63}, 0x00, 7, false},
    {"Page4k224LastPage", "large-page-4k-224", 0, {63}, 0x00, 7, true},
    {"Page4k224FirstPage", "large-page-4k-224", 0, {0}, 0x00, 7, true},
    {"Page4k224Page1IsNoMark", "large-page-4k-224", 0, {1}, 0x00, 7, false},
    {"Page4k224Page62IsNoMark", "large-page-4k-224", 0, {62}, 0x00, 7, false},
    // Both dies are scanned.
    {"TwoDieBlockOnDie1", "two-die", 0, {0}, 0x00, 200, true},
    {"TwoDieLastBlock", "two-die", 0, {1}, 0x00, 255, true},
};

class MarkScan : public DeviceJob, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkScan, FindsTheMarkWhereTheDeviceHasIt) {
    const MarkCase& c = GetParam();
    std::ostringstream text;
    text << "operations = [\"powerup\", \"powerdown\"]\ndevice = \"" << c.device << "\"\n"
         << "[settings]\n\"Bad block handling type\" = 1\n" << c.settings
         << "[[socket]]\nindex = 2\nbad_blocks = [" << c.block << "]\nmark_value = " << int(c.value) << "\n";
    sim::PreparedJob job = Prepare(text.str());
    job.spec.geometry.bbMarkColumn = c.column;
    job.spec.geometry.bbMarkPages = c.pages;
    sim::JobResult r = Run(job);
    EXPECT_TRUE(Clean(r));
    const std::vector<uint32_t> want = c.found ? std::vector<uint32_t>{c.block} : std::vector<uint32_t>{};
    EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(2, want))) << BadBlockLine(2, want) << "\n" << Describe(r);
    for (int s : {0, 1, 3}) EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(s, {}))) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(Devices, MarkScan, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace devtest

// --- "Fill00 to Initial BB": the mark pages of a factory bad block become zeros ---

namespace devtest {
namespace {

class FillFactoryBadBlocks : public DeviceJob, public ::testing::WithParamInterface<const char*> {};

TEST_P(FillFactoryBadBlocks, ZeroesTheWholeMarkPages) {
    const Device d(GetParam());
    std::ostringstream text;
    text << "operations = [\"powerup\", \"powerdown\"]\ndevice = \"" << GetParam() << "\"\n"
         << "[settings]\n\"Bad block handling type\" = 1\n\"Fill00 to Initial BB\" = 1\n"
         << "[[socket]]\nindex = 1\nbad_blocks = [7]\n";
    // The pages the module reads the factory mark from.
    const uint32_t last = d.host.pagesPerBlock - 1;
    const std::vector<uint32_t> markPages =
        (d.dev->definition->parms->DieOptions & 0x10) ? std::vector<uint32_t>{0, last} : std::vector<uint32_t>{0, 1};
    sim::JobResult r = RunText(text.str(), [&](const sim::Programmer& p) {
        for (uint32_t pg = 0; pg < d.host.pagesPerBlock; ++pg) {
            const std::vector<uint8_t> got = p.ReadPage(1, 7, pg);
            const bool zeroed = std::find(markPages.begin(), markPages.end(), pg) != markPages.end();
            EXPECT_TRUE(std::all_of(got.begin(), got.end(), [&](uint8_t v) { return v == (zeroed ? 0x00 : 0xFF); }))
                << "page " << pg << (zeroed ? " is not all zeros" : " is not erased");
        }
        for (int s : {0, 2, 3}) EXPECT_TRUE(p.PageErased(s, 7, 0));
    });
    EXPECT_TRUE(Clean(r));
    EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(1, {7}))) << Describe(r);
}

INSTANTIATE_TEST_SUITE_P(LargePages, FillFactoryBadBlocks,
                         ::testing::Values("large-page-x16", "large-page-4k-128", "large-page-4k-224", "two-die",
                                           "otp"));
INSTANTIATE_TEST_SUITE_P(SmallPages, FillFactoryBadBlocks,
                         ::testing::Values("small-page-3", "small-page-x16"));

}  // namespace
}  // namespace devtest
