// Every registered scheme, on its built-in settings, through one job on the
// three FPGA paths, with factory bad blocks on three sockets: the layout
// guard never finds two logical blocks in one physical block or a page
// programmed twice, and the accelerated paths leave the devices and the
// reports of the processor path.  Schemes that need settings or image
// structures of their own stop at Initialize on every path; their layouts
// are covered by their family's tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "JobRunner.h"
#include "JobSpec.h"
#include "hw/Programmer.h"
#include "stdnand.h"

void BBSchemeRegisterAll();

namespace e2e {
namespace {

struct Outcome {
    std::string answers;
    std::string failures;
    std::string exceptions;
    std::vector<uint64_t> hashes[4];
    std::vector<std::string> guardLines;
    bool initialized = false;
};

uint64_t Fnv(const std::vector<uint8_t>& v) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : v) h = (h ^ c) * 1099511628211ull;
    return h;
}

Outcome RunScheme(uint32_t id, const std::string& fpga) {
    StdNand::ResetModuleStatics();
    const std::string text =
        "fpga = \"" + fpga + "\"\npage_mode = 4\n"
        "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
        "image_pattern = \"random\"\nimage_blocks = 16\nwindow_blocks = 4\n"
        "[settings]\n\"Bad block handling type\" = " + std::to_string(id) + "\n"
        "[[socket]]\nindex = 0\nbad_blocks = [3]\n"
        "[[socket]]\nindex = 1\nbad_blocks = [1, 7, 2046]\n"
        "[[socket]]\nindex = 3\nbad_blocks = [2, 5, 6, 2047]\n";
    sim::PreparedJob prepared = sim::PrepareJob(sim::ParseJobText(text, ".", "schemes.toml"));
    Outcome o;
    sim::RunOptions opt;
    opt.keepReadData = false;
    opt.inspect = [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s)
            for (uint32_t b : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                               19u, 20u, 21u, 2040u, 2041u, 2042u, 2043u, 2044u, 2045u, 2046u, 2047u})
                for (uint32_t pg = 0; pg < 64; ++pg) o.hashes[s].push_back(Fnv(p.ReadPage(s, b, pg)));
    };
    sim::JobResult r = sim::RunJob(prepared, opt);
    for (const auto& op : r.operations) {
        o.answers += op.name + ":" + (op.ran ? std::to_string(op.result) : "-") + " ";
        if (op.name == "initialize" && op.ok) o.initialized = true;
    }
    for (const auto& f : r.failures)
        o.failures += std::to_string(int(f.op)) + "/" + std::to_string(f.mask) + "/" + std::to_string(f.address) + " ";
    for (const auto& e : r.exceptions) o.exceptions += std::to_string(e.code) + " " + e.text + "; ";
    for (const auto& l : r.eventLog)
        if (l.find("already programmed with") != std::string::npos || l.find("is programmed already") != std::string::npos)
            o.guardLines.push_back(l);
    return o;
}

std::vector<uint32_t> RegisteredIds() {
    BBSchemeRegisterAll();
    std::vector<uint32_t> ids;
    for (int id = 0; id < 0x200; ++id) {
        BadBlockMgr::BBQueryFn q = nullptr;
        if (BadBlockMgr::GetBBSchemeCallBack(id, &q) && q) ids.push_back(uint32_t(id));
    }
    return ids;
}

class AllSchemes : public ::testing::TestWithParam<uint32_t> {};

TEST(AllSchemesRegistry, EveryListedSchemeIsSwept) { EXPECT_GE(RegisteredIds().size(), 120u); }

TEST_P(AllSchemes, GuardQuietAndPathsAgree) {
    const uint32_t id = GetParam();
    const Outcome std = RunScheme(id, "standard");
    const Outcome acc = RunScheme(id, "accelerated");
    const Outcome hr = RunScheme(id, "hyper-rush");
    for (const Outcome* o : {&std, &acc, &hr})
        EXPECT_TRUE(o->guardLines.empty()) << o->guardLines.front();
    if (!std.initialized) return;
    EXPECT_EQ(acc.answers, std.answers);
    EXPECT_EQ(acc.failures, std.failures);
    EXPECT_EQ(acc.exceptions, std.exceptions);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(acc.hashes[s] == std.hashes[s]) << "accelerated, socket " << s;
    // The stream path takes only pages that are the window's own slice of
    // the image; a scheme that builds its pages elsewhere stops there.
    if (hr.exceptions.find("buf_p != data_pp[0]") != std::string::npos) return;
    EXPECT_EQ(hr.answers, std.answers);
    EXPECT_EQ(hr.failures, std.failures);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(hr.hashes[s] == std.hashes[s]) << "hyper-rush, socket " << s;
}

INSTANTIATE_TEST_SUITE_P(Registered, AllSchemes, ::testing::ValuesIn(RegisteredIds()),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             char b[16];
                             std::snprintf(b, sizeof b, "0x%X", unsigned(i.param));
                             return std::string(b);
                         });

}  // namespace
}  // namespace e2e
