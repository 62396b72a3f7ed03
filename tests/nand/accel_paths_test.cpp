// The same jobs on the three FPGAs: the processor-driven path of the
// standard FPGA, the state machine of the accelerated FPGA and the
// Hyper-Rush stream (windows of page mode 4).  Each job runs on all three;
// the devices must end up byte for byte the same and the host must have seen
// the same failure reports, the same operation answers and no protocol
// violation, while the accelerated runs really used the machine and the
// stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "JobRunner.h"
#include "JobSpec.h"
#include "hw/Programmer.h"
#include "stdnand.h"

namespace nandtest {
namespace {

constexpr uint32_t kBlocksCompared = 24;  // the image's blocks and those the skip scheme moves them to

struct Outcome {
    std::vector<std::string> answers;      // operation: result
    std::vector<sim::FailReport> failures;
    std::vector<uint64_t> pageHash[4];     // per socket, per page of the compared blocks
    uint64_t machineOps = 0;
    uint64_t loaderSectors = 0;
    uint64_t violations = 0;
    std::string firstViolations;
    std::string exceptions;
};

uint64_t Fnv(const std::vector<uint8_t>& v) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : v) h = (h ^ c) * 1099511628211ull;
    return h;
}

Outcome RunOn(const std::string& fpga, const std::string& job) {
    StdNand::ResetModuleStatics();
    const std::string text = "fpga = \"" + fpga + "\"\npage_mode = 4\n" + job;
    sim::PreparedJob prepared = sim::PrepareJob(sim::ParseJobText(text, ".", "paths.toml"));
    Outcome o;
    sim::RunOptions opt;
    opt.keepReadData = false;
    opt.inspect = [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s)
            for (uint32_t b = 0; b < kBlocksCompared; ++b)
                for (uint32_t pg = 0; pg < 64; ++pg) o.pageHash[s].push_back(Fnv(p.ReadPage(s, b, pg)));
        o.machineOps = p.MachineOps();
        o.loaderSectors = p.LoaderSectors();
        o.violations = p.TotalViolations();
        for (const auto& v : p.AllViolations())
            if (o.firstViolations.size() < 600) o.firstViolations += v.ToString() + "\n";
    };
    sim::JobResult r = sim::RunJob(prepared, opt);
    EXPECT_TRUE(r.fatal.empty()) << fpga << ": " << r.fatal;
    EXPECT_FALSE(r.leaked()) << fpga;
    for (const auto& op : r.operations) o.answers.push_back(op.name + ": " + std::to_string(op.result));
    o.failures = r.failures;
    for (const auto& e : r.exceptions) o.exceptions += std::to_string(e.code) + " " + e.text + "; ";
    return o;
}

std::string Reports(const std::vector<sim::FailReport>& f) {
    std::ostringstream os;
    for (const auto& x : f)
        os << "op " << int(x.op) << " mask 0x" << std::hex << int(x.mask) << " addr 0x" << x.address << " data 0x"
           << x.data << std::dec << "\n";
    return os.str();
}

struct PathJob {
    const char* name;
    std::string body;          // the job without fpga and page mode
    size_t failures;           // reports each path must show
    std::string lastAnswer;    // the answer of the operation that decides the job
};

// Operations, image and scheme of every job; only the first blocks take
// part, so that erase and blank check stay short.  Jobs whose devices show
// bit flips leave the blank check out: it reports an erased page's flip at
// the word on the processor path and at the page on the machine.
std::string Job(const std::string& deselected, const std::string& sockets, bool blank = true,
                const std::string& settings = "") {
    return std::string("operations = [\"powerup\", \"erase\", ") + (blank ? "\"blankcheck\", " : "") +
           "\"program\", \"verify\", \"powerdown\"]\n"
           "image_pattern = \"random\"\nimage_blocks = 12\nwindow_blocks = 4\n"
           "[host]\nerase_deselected = [[24, 2047]]\nprogram_deselected = [" + deselected + "[24, 2047]]\n"
           "[settings]\n\"Bad block handling type\" = 1\n" + settings + sockets;
}

std::vector<PathJob> Jobs() {
    return {
        {"FactoryBadBlocks",
         Job("", "[[socket]]\nindex = 0\nbad_blocks = [3]\n[[socket]]\nindex = 1\nbad_blocks = [0x1, 0x7]\n"
                 "[[socket]]\nindex = 3\nbad_blocks = [2, 5, [8, 9]]\n"),
         0, "powerdown: 0"},
        {"ProgramFailOnOneSocket",
         Job("", "[[socket]]\nindex = 1\nbad_blocks = [4]\nprogram_fail = [[6, 17], [9, 63]]\n"
                 "[[socket]]\nindex = 2\nprogram_fail = [[0, 0]]\n"),
         2, "powerdown: 0"},
        {"VerifyMismatches",
         Job("", "[[socket]]\nindex = 3\nbad_blocks = [1]\n"
                 "bit_flips = [{ block = 3, page = 9, byte = 100, bits = 0x04 }]\n"
                 "[[socket]]\nindex = 0\nbit_flips = [{ block = 11, page = 63, byte = 2111, bits = 0x80 }]\n",
             false),
         2, "powerdown: 0"},
        {"NoSocketLeft",
         Job("", "[[socket]]\nindex = 0\nprogram_fail = [[5, 3]]\n[[socket]]\nindex = 1\nprogram_fail = [[5, 3]]\n"
                 "[[socket]]\nindex = 2\nprogram_fail = [[5, 3]]\n[[socket]]\nindex = 3\nprogram_fail = [[5, 3]]\n"),
         1, "program: 6"},
        {"BitErrorsWithinTheAllowance",
         Job("", "[[socket]]\nindex = 1\nbit_flips = [{ block = 2, page = 4, byte = 7, bits = 0x03 },"
                 " { block = 4, page = 8, byte = 9, bits = 0x07 }]\n",
             false, "\"Error bits allowed in one page\" = 2\n"),
         1, "powerdown: 0"},
        {"BlocksOutsideTheProgramRange", Job("[2, 3], 9, ", "[[socket]]\nindex = 2\nbad_blocks = [1]\n"), 0,
         "powerdown: 0"},
    };
}

class AllPaths : public ::testing::TestWithParam<PathJob> {};

TEST_P(AllPaths, DevicesAndReportsAgree) {
    const PathJob& j = GetParam();
    const Outcome std = RunOn("standard", j.body);
    const Outcome acc = RunOn("accelerated", j.body);
    const Outcome hr = RunOn("hyper-rush", j.body);

    EXPECT_EQ(std.exceptions, "");
    EXPECT_EQ(std.failures.size(), j.failures) << Reports(std.failures);
    ASSERT_FALSE(std.answers.empty());
    EXPECT_NE(std::find(std.answers.begin(), std.answers.end(), j.lastAnswer), std.answers.end())
        << "the standard path did not answer " << j.lastAnswer;
    EXPECT_EQ(std.machineOps, 0u);
    EXPECT_GT(acc.machineOps, 0u) << "the accelerated run did not use the state machine";
    EXPECT_EQ(acc.loaderSectors, 0u);
    EXPECT_GT(hr.loaderSectors, 0u) << "the Hyper-Rush run did not stream";

    for (const Outcome* o : {&acc, &hr}) {
        const char* name = o == &acc ? "accelerated" : "hyper-rush";
        EXPECT_EQ(o->exceptions, std.exceptions) << name;
        EXPECT_EQ(o->answers, std.answers) << name;
        EXPECT_EQ(Reports(o->failures), Reports(std.failures)) << name;
        EXPECT_EQ(o->violations, 0u) << name << "\n" << o->firstViolations;
        for (int s = 0; s < 4; ++s) {
            size_t diff = 0;
            for (size_t i = 0; i < std.pageHash[s].size(); ++i)
                if (o->pageHash[s][i] != std.pageHash[s][i]) {
                    if (diff++ == 0)
                        ADD_FAILURE() << name << ": socket " << s << " block " << i / 64 << " page " << i % 64
                                      << " differs from the standard path";
                }
            EXPECT_EQ(diff, 0u) << name << " socket " << s;
        }
    }
    EXPECT_EQ(std.violations, 0u);
}

INSTANTIATE_TEST_SUITE_P(Jobs, AllPaths, ::testing::ValuesIn(Jobs()),
                         [](const ::testing::TestParamInfo<PathJob>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace nandtest
