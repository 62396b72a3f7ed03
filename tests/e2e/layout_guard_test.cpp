// The layout guard: within one job no physical block of a socket takes two
// logical blocks, and no page is programmed twice without an erase.  A
// scheme of the test's own produces each kind of collision on one socket of
// four; the job runs on all three FPGA paths, the socket concerned fails
// before the page is written, with the physical block and both owners in
// the event log, and the other sockets hold what a run without the fault
// leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "E2eFixture.h"
#include "JobRunner.h"
#include "JobSpec.h"
#include "hw/Programmer.h"
#include "stdnand.h"

namespace e2e {
namespace {

constexpr uint32_t kFoldSchemeId = 0x7E23;

// What the test scheme does wrong (or, for the blank blocks, legitimately).
struct FoldOptions {
    int socket = -1;                  // the socket index whose map is bent
    uint32_t logical = 0;             // this logical block ...
    uint32_t onto = 0;                // ... lands where this one does
    bool preProg = false;             // a generated block is pre-programmed onto block `onto`'s place
    std::set<uint32_t> blank;         // logical blocks served without data (not programmed)
    uint32_t blankOnto = 0;           // where every blank block lands, on every socket
};
FoldOptions& Fold() {
    static FoldOptions o;
    return o;
}

class FoldScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<FoldScheme>(p, 0); }

    void BlockNumTranslate(u32 logical, u32* phys) override {
        const FoldOptions& o = Fold();
        if (o.blank.count(logical)) {
            BBMgr_Skip::BlockNumTranslate(o.blankOnto, phys);
            return;
        }
        BBMgr_Skip::BlockNumTranslate(logical, phys);
        if (o.socket >= 0 && logical == o.logical && !o.preProg) {
            u32 other[4];
            BBMgr_Skip::BlockNumTranslate(o.onto, other);
            phys[o.socket] = other[o.socket];
        }
    }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override {
        if (Fold().blank.count(block)) {
            mode = DATA_MODE_SHARED;
            data[0] = nullptr;
            return;
        }
        if (block == m_dev_blocks - 1) {
            // The generated block: a page of its own.
            std::memset(m_page, 0x5A, kMain);
            std::memset(m_page + kMain, 0xFF, kSpare);
            mode = DATA_MODE_SHARED;
            data[0] = m_page;
            return;
        }
        BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
    }
    int GetNumBlocksPreProg() override { return Fold().preProg ? 1 : 0; }
    int GetPreProgBlock(u32, u32* phys) override {
        // Meant for the last block, but the socket's entry is bent onto an
        // image block.
        for (int s = 0; s < 4; ++s) phys[s] = m_dev_blocks - 1;
        u32 other[4];
        BBMgr_Skip::BlockNumTranslate(Fold().onto, other);
        phys[Fold().socket] = other[Fold().socket];
        return int(m_dev_blocks);  // beyond the image: a block of the scheme's own
    }

private:
    u8 m_page[kPage];
};

std::vector<uint8_t> GeneratedPage() {
    std::vector<uint8_t> v(kPage, 0x5A);
    std::fill(v.begin() + kMain, v.end(), 0xFF);
    return v;
}

bool QueryFold(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>("Skip with a test fold"); return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t(kFoldSchemeId)); return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>("layout_guard_test.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR: *out = reinterpret_cast<void*>(&FoldScheme::Construct); return true;
    }
    return false;
}

constexpr uint32_t kCompared = 16;

struct Outcome {
    sim::JobResult result;
    std::vector<std::vector<uint8_t>> pages[4];  // the compared blocks, page by page
};

Outcome RunGuardJob(const std::string& fpga, const std::string& operations, bool fold) {
    StdNand::ResetModuleStatics();
    const std::string text = "fpga = \"" + fpga + "\"\npage_mode = 4\noperations = " + operations +
                             "\nimage_pattern = \"random\"\nimage_blocks = 10\nwindow_blocks = 4\n"
                             "[host]\nerase_deselected = [[16, 2047]]\nprogram_deselected = [[10, 2047]]\n"
                             "[settings]\n\"Bad block handling type\" = " + std::to_string(kFoldSchemeId) +
                             "\n[[socket]]\nindex = 1\nbad_blocks = [2]\n[[socket]]\nindex = 3\nbad_blocks = [4, 7]\n";
    sim::PreparedJob prepared = sim::PrepareJob(sim::ParseJobText(text, ".", "guard.toml"));
    const FoldOptions keep = Fold();
    if (!fold) Fold() = FoldOptions{};
    Outcome run;
    sim::RunOptions opt;
    opt.keepReadData = false;
    opt.afterModuleStart = [] { BadBlockMgr::AddBBScheme(&QueryFold); };
    opt.inspect = [&](const sim::Programmer& p) {
        EXPECT_EQ(p.TotalViolations(), 0u) << fpga;
        for (int s = 0; s < 4; ++s) {
            for (uint32_t b = 0; b < kCompared; ++b)
                for (uint32_t pg = 0; pg < kPages; ++pg) run.pages[s].push_back(p.ReadPage(s, b, pg));
            run.pages[s].push_back(p.ReadPage(s, kBlocks - 1, 0));
        }
    };
    run.result = sim::RunJob(prepared, opt);
    Fold() = keep;
    EXPECT_TRUE(run.result.fatal.empty()) << run.result.fatal;
    EXPECT_FALSE(run.result.leaked());
    return run;
}

const char* kProgramOnly = "[\"powerup\", \"erase\", \"program\", \"powerdown\"]";

class Guard : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { Fold() = FoldOptions{}; }
    void TearDown() override { Fold() = FoldOptions{}; }

    // The sockets other than `socket` hold exactly what they hold without
    // the fault; `socket` has the failure report and the message.
    void ExpectOnlySocketFailed(const Outcome& bad, const Outcome& good, int socket, uint32_t address,
                                const std::string& message) {
        const sim::JobResult& r = bad.result;
        ASSERT_EQ(r.failures.size(), 1u) << JobTestDescribe(r);
        EXPECT_EQ(r.failures[0].op, Op::DEV_OP_PROGRAM);
        EXPECT_EQ(r.failures[0].mask, 1u << socket);
        EXPECT_EQ(r.failures[0].address, address);
        EXPECT_TRUE(LogHas(r.eventLog, message)) << JobTestDescribe(r);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(r.sockets[s].passed, s != socket) << "socket " << s;
            if (s != socket) EXPECT_TRUE(bad.pages[s] == good.pages[s]) << "socket " << s << " differs";
        }
        EXPECT_TRUE(good.result.passed()) << JobTestDescribe(good.result);
    }
    static std::string JobTestDescribe(const sim::JobResult& r) {
        std::string s;
        for (const auto& l : r.eventLog) s += l;
        for (const auto& e : r.exceptions) s += "exception " + std::to_string(e.code) + " " + e.text + "\n";
        return s;
    }
};

TEST_P(Guard, TwoLogicalBlocksOntoOneBlockFailThatSocketOnly) {
    // Socket 2 has no bad block: logical block 5 would land on block 3.
    Fold().socket = 2;
    Fold().logical = 5;
    Fold().onto = 3;
    const Outcome bad = RunGuardJob(GetParam(), kProgramOnly, true);
    const Outcome good = RunGuardJob(GetParam(), kProgramOnly, false);
    ExpectOnlySocketFailed(bad, good, 2, 5u << 12,
                           "Skt2: logical block 5 maps to physical block 3, already programmed with logical block 3");
    // The block keeps logical block 3's pages: nothing was written over them.
    for (uint32_t pg = 0; pg < kPages; ++pg)
        EXPECT_TRUE(bad.pages[2][3 * kPages + pg] == good.pages[2][3 * kPages + pg]) << "page " << pg;
    // Nothing of block 5 or later reached the failed socket.
    for (uint32_t b = 5; b < kCompared; ++b)
        EXPECT_EQ(bad.pages[2][b * kPages], std::vector<uint8_t>(kPage, 0xFF)) << "block " << b;
}

TEST_P(Guard, AGeneratedBlockOntoAnImageBlockFailsThatSocketOnly) {
    // Socket 3's bad blocks 4 and 7 put logical block 6 on block 8; the
    // scheme's pre-programmed block lands there first.
    Fold().socket = 3;
    Fold().onto = 6;
    Fold().preProg = true;
    const Outcome bad = RunGuardJob(GetParam(), kProgramOnly, true);
    const sim::JobResult& r = bad.result;
    ASSERT_EQ(r.failures.size(), 1u) << JobTestDescribe(r);
    EXPECT_EQ(r.failures[0].mask, 1u << 3);
    EXPECT_EQ(r.failures[0].address, 6u << 12);
    EXPECT_TRUE(LogHas(r.eventLog,
                       "Skt1: logical block 6 maps to physical block 8, already programmed with pre-programmed block #0"))
        << JobTestDescribe(r);
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(r.sockets[s].passed) << s;
        EXPECT_EQ(bad.pages[s].back(), GeneratedPage()) << "socket " << s;
    }
    // The failed socket keeps the generated block's pages in block 8.
    EXPECT_EQ(bad.pages[3][8 * kPages], GeneratedPage());
}

TEST_P(Guard, APageProgrammedTwiceWithoutAnEraseFailsTheSocket) {
    const Outcome twice = RunGuardJob(GetParam(), "[\"powerup\", \"erase\", \"program\", \"program\", \"powerdown\"]", false);
    const sim::JobResult& r = twice.result;
    // Every socket would program block 0's page 0 a second time: the
    // program ends with no socket left.
    ASSERT_EQ(r.failures.size(), 1u) << JobTestDescribe(r);
    EXPECT_EQ(r.failures[0].mask, 0xFu);
    EXPECT_EQ(r.failures[0].address, 0u);
    EXPECT_TRUE(LogHas(r.eventLog, "Skt4: page 0 of physical block 0 is programmed already (logical block 0); "
                                   "logical block 0 would program it again"))
        << JobTestDescribe(r);
    EXPECT_FALSE(r.passed());

    // An erase in between makes the blocks programmable again.
    const Outcome again =
        RunGuardJob(GetParam(), "[\"powerup\", \"erase\", \"program\", \"erase\", \"program\", \"verify\", \"powerdown\"]",
               false);
    EXPECT_TRUE(again.result.passed()) << JobTestDescribe(again.result);
}

INSTANTIATE_TEST_SUITE_P(Paths, Guard, ::testing::Values("standard", "accelerated", "hyper-rush"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

// Blank image blocks a layout folds onto one block are not programmed, so
// they share it without harm (the stream path programs every page it is
// handed and cannot take a page without data).
class GuardBlankFold : public Guard {};

TEST_P(GuardBlankFold, BlankBlocksFoldedOntoOneBlockPass) {
    Fold().blank = {7, 8, 9};
    Fold().blankOnto = 7;
    const Outcome run = RunGuardJob(GetParam(), "[\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]", true);
    EXPECT_TRUE(run.result.passed()) << JobTestDescribe(run.result);
    EXPECT_TRUE(run.result.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, GuardBlankFold, ::testing::Values("standard", "accelerated"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
}  // namespace e2e
