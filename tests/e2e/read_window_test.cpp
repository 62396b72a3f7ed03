// A read page a scheme points past the end of the host's window is refused
// with the window error before one byte is read into it: the distance to
// the window's end is negative there and must not pass as a large one.
#include <gtest/gtest.h>

#include <string>

#include "BBMgr_Skip.h"
#include "E2eFixture.h"
#include "JobRunner.h"
#include "JobSpec.h"
#include "stdnand.h"

namespace e2e {
namespace {

constexpr uint32_t kPastSchemeId = 0x7E24;
constexpr uint32_t kPastBlock = 2;  // the logical block whose read page is misplaced

class PastWindowScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<PastWindowScheme>(p, 0); }

    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override {
        BBMgr_Skip::PageDataGetRead(block, page, data, ipi);
        // Two bytes past the window's last byte: formed, compared, never
        // written through.
        if (block == kPastBlock && data) data = ipi.end_data_p + 2;
    }
};

bool QueryPast(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>("Skip with a read page past the window"); return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t(kPastSchemeId)); return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>("read_window_test.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR: *out = reinterpret_cast<void*>(&PastWindowScheme::Construct); return true;
    }
    return false;
}

TEST(ReadWindow, APagePastTheWindowEndStopsTheRead) {
    StdNand::ResetModuleStatics();
    const std::string text =
        "fpga = \"standard\"\noperations = [\"powerup\", \"erase\", \"program\", \"read\", \"powerdown\"]\n"
        "image_pattern = \"random\"\nimage_blocks = 4\nwindow_blocks = 4\n"
        "[host]\nerase_deselected = [[8, 2047]]\nprogram_deselected = [[4, 2047]]\n"
        "[settings]\n\"Bad block handling type\" = " + std::to_string(kPastSchemeId) + "\n";
    sim::PreparedJob prepared = sim::PrepareJob(sim::ParseJobText(text, ".", "past.toml"));
    sim::RunOptions opt;
    opt.afterModuleStart = [] { BadBlockMgr::AddBBScheme(&QueryPast); };
    const sim::JobResult r = sim::RunJob(prepared, opt);
    EXPECT_TRUE(r.fatal.empty()) << r.fatal;
    EXPECT_FALSE(r.passed());
    ASSERT_FALSE(r.exceptions.empty());
    EXPECT_EQ(r.exceptions[0].code, 40u);
    EXPECT_EQ(r.exceptions[0].text, "read page 0 of block 2 does not fit the window");
}

}  // namespace
}  // namespace e2e
