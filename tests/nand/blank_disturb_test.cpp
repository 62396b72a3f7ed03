// Blank check of a scheme that narrows the check per block to the sockets
// its page data names: a block naming no socket is not read at all, a block
// naming some sockets is checked on those alone, and the sockets left out
// take part again in the next block.  On the processor-driven path and on
// the state machine.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;
constexpr uint32_t kPage = 2112;
// Must differ from kRecSchemeId, since both schemes are registered in the same test.
constexpr uint32_t kDisturbSchemeId = 0x7E42;
constexpr uint32_t kNoSocketBlock = 3;
constexpr uint32_t kSomeSocketsBlock = 5;
constexpr int kLeftOut = 1;

// Takes the page data of RecScheme and removes sockets from it for two chosen blocks; other blocks
// pass unchanged.
class DisturbScheme : public RecScheme {
public:
    using RecScheme::RecScheme;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<DisturbScheme>(p, 0); }
    bool BBMDisturbBlankCheck() override { return true; }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override {
        RecScheme::PageDataGet(block, page, mode, data, ipi);
        if (block == kNoSocketBlock) {
            mode = DATA_MODE_SHARED;
            for (int s = 0; s < 4; ++s) data[s] = nullptr;
        } else if (block == kSomeSocketsBlock) {
            // Saved first, because the loop overwrites the array this pointer comes from.
            u8* d = data[0];
            mode = DATA_MODE_PER_SOCKET;
            for (int s = 0; s < 4; ++s) data[s] = s == kLeftOut ? nullptr : d;
        }
    }
};

bool QueryDisturb(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>("Disturb Skip"); return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t(kDisturbSchemeId)); return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>("blank_disturb_test.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR: *out = reinterpret_cast<void*>(&DisturbScheme::Construct); return true;
    }
    return false;
}

// The parameter picks the path: true configures the accelerated FPGA, false keeps the default
// configuration.
class DisturbBlankCheck : public NandJob, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Runs first because it sets the handling type itself, which is then replaced below.
        NandJob::SetUp();
        BadBlockMgr::AddBBScheme(&QueryDisturb);
        setup_.values["Bad block handling type"] = kDisturbSchemeId;
        if (GetParam()) cfg_.fpga = sim::FpgaConfig::Accelerated(0xF111, 6);
    }
    // Leaves a single non-0xFF byte in the page. Its index 5 is the column that Addr adds, so the
    // two must change together. Needs the board, hence only after Start.
    void Dirty(int socket, uint32_t block, uint32_t page) {
        std::vector<uint8_t> data(kPage, 0xFF);
        data[5] = 0x12;
        board_->WritePage(socket, block, page, data.data());
    }
    // The state machine reports the page, the processor path the failing byte. Block 5, page 1 is
    // 0x5001 on the former and 0x5006 on the latter.
    uint32_t Addr(uint32_t block, uint32_t page) const {
        return (block << 12 | page) + (GetParam() ? 0u : 5u);
    }
};

// Five pages are dirtied but two reports are due. Both in block 3 and the one on socket 1 in block
// 5 must stay silent; socket 2 in block 5 (mask 0x04) and socket 1 in block 6 (mask 0x02) must be
// reported.
TEST_P(DisturbBlankCheck, ChecksOnlyTheSocketsEachBlockNames) {
    SelectOnly(0, 0, 8);
    SelectOnly(1, 0, 8);
    Start(PatternImage(0));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    Dirty(0, kNoSocketBlock, 0);
    Dirty(2, kNoSocketBlock, 9);
    Dirty(kLeftOut, kSomeSocketsBlock, 1);
    Dirty(2, kSomeSocketsBlock, 1);
    Dirty(kLeftOut, kSomeSocketsBlock + 1, 0);
    // Taken after Initialize and PowerUp, so pages read by them do not count. Socket 0 is dirty
    // only in the unread block, so it stays in the check to the end.
    const uint64_t readsBefore = board_->Counters(0).pageReads;
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0) << "sockets 0 and 3 remain";
    ASSERT_EQ(host_->failReports().size(), 2u);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_BLANKCHECK, 0x04, Addr(kSomeSocketsBlock, 1)));
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_BLANKCHECK, 0x02, Addr(kSomeSocketsBlock + 1, 0)))
        << "the socket left out of one block is back for the next";
    // Eight blocks are selected and one is skipped, which leaves 7 * 64 = 448 page reads.
    EXPECT_EQ(board_->Counters(0).pageReads - readsBefore, 7u * 64u) << "the block naming no socket is not read";
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, DisturbBlankCheck, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("StateMachine") : std::string("Standard");
                         });

}  // namespace
}  // namespace nandtest
