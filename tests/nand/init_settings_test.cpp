// The per-job initialisation: job settings with their defaults and refusals,
// the Hyper-Rush decision that outlives the job, host memory of the object,
// and the zero fill of initial bad blocks during the scan.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

// Runs the job initialisation under different settings and checks what it accepts, refuses, logs
// and keeps. Settings and board configuration go into setup_ and cfg_ before Start; after that a
// test edits them through the host. MustRun is used for steps that have to complete, while Run
// returns the abort for steps that should be refused. The later tests call operations without
// Initialize and take a device of two dies through a whole job, from scan to power-down.
class InitJob : public NandJob {};

struct Refused {
    const char* setting;
    uint32_t value;
    // The job type matters for the Fill00 case, which is refused under type 5 although its value 1
    // is accepted in a program job.
    int jobType;
    const char* text;
    // The name the abort reports as its source. The default fits the cases raised by the algorithm
    // itself; the unknown handling type is refused by BadBlockMgr and overrides it.
    const char* file = "stdnand";
};
class SettingRefused : public InitJob, public ::testing::WithParamInterface<Refused> {};

TEST_P(SettingRefused, StopsTheJobWithItsText) {
    setup_.values[GetParam().setting] = GetParam().value;
    setup_.jobType = GetParam().jobType;
    Start();
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, GetParam().file);
    EXPECT_EQ(e->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingRefused,
    ::testing::Values(Refused{"Verify Level", 30, 1, "Unexpected setting for Verify Level"},
                      Refused{"Verify After Programming", 2, 1, "Unexpected setting for Verify After Programming"},
                      Refused{"Fill00 to Initial BB", 1, 5, "\"Fill00 to Initial BB\" can only be used in Program Job"},
                      Refused{"Bad block handling type", 0x7777, 1, "Unsupported Bad block handling type ID=0x7777",
                              "BadBlockMgr"}));

TEST_F(InitJob, DefaultsOfThisDevice) {
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(alg_->BadBlkmarkOffset(), 0u);
    EXPECT_EQ(alg_->BBMarkCompMask(), 0xFF00);
    EXPECT_EQ(alg_->ReadyBitMask(), 0x40);
    EXPECT_EQ(alg_->SdelayBusyPoll(), 0u);
    EXPECT_EQ(alg_->VerifyStep(), 1);
    EXPECT_EQ(alg_->BlkBadMax(), 40u);
    EXPECT_EQ(alg_->AlgoTypeGet(), AlgorithmTypes::ALGO_STDNAND);
    EXPECT_TRUE(LogHas(*host_, "While an addressed error report, The address is formatted as:\n"));
    // An error address is thus (block << 12) | page: block 10, page 3 is reported as 0xA003.
    EXPECT_TRUE(LogHas(*host_, "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n"));
}

TEST_F(InitJob, VerifyLevelAndExtraIds) {
    setup_.values["Verify Level"] = 25;
    setup_.values["extra ID: check extra IDs"] = 2;
    setup_.values["extra ID: 1th ID value"] = 0x90;
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(alg_->VerifyStep(), 4);
    EXPECT_TRUE(LogHas(*host_, "Verify Level=25"));
    // Two IDs are asked for but only the first has a value, so the second reads 0xFFFF. Setting
    // names count from 1 while ExtraID counts from 0.
    ASSERT_EQ(alg_->NumExtraIDs(), 2u);
    EXPECT_EQ(alg_->ExtraID(0), 0x90);
    EXPECT_EQ(alg_->ExtraID(1), 0xFFFF);
}

TEST_F(InitJob, TooManyExtraIdsChecksNone) {
    // A count that is too high does not stop the job: the number of extra IDs becomes 0 and
    // nothing about them is logged.
    setup_.values["extra ID: check extra IDs"] = 11;
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(alg_->NumExtraIDs(), 0u);
    EXPECT_FALSE(LogContains(*host_, "extra IDs"));
}

TEST_F(InitJob, DisablingHyperRushLastsForTheModulesLife) {
    // This FPGA offers Hyper-Rush by itself, as the next test shows, so its absence here is due to
    // the setting.
    cfg_.fpga = sim::FpgaConfig::HyperRush(2);
    setup_.values["Disable Hyper-Rush"] = 1;
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_TRUE(LogHas(*host_, "Disable HR as special feature disabled it\n"));
    EXPECT_FALSE(alg_->IsSupported(AlgorithmTypes::ALG_SUPPORT_HYPER_RUSH, nullptr));
    // The host already exists, so the setting is removed there. The second Initialize no longer
    // sees it, yet Hyper-Rush stays off because the earlier decision is kept.
    host_->setup().values.erase("Disable Hyper-Rush");
    MustRun([&] { alg_->Initialize(); });
    EXPECT_FALSE(alg_->IsSupported(AlgorithmTypes::ALG_SUPPORT_HYPER_RUSH, nullptr));
}

TEST_F(InitJob, HyperRushOfferedWhenNothingStandsAgainstIt) {
    cfg_.fpga = sim::FpgaConfig::HyperRush(2);
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_TRUE(alg_->IsSupported(AlgorithmTypes::ALG_SUPPORT_HYPER_RUSH, nullptr));
    EXPECT_TRUE(LogHas(*host_, "WARNNING: Hyper-Rush can't fully support checking BB mark within data file\n"));
}

TEST_F(InitJob, MarkPageBufferIsTakenOnceAndItsLackStopsTheJob) {
    Start();
    MustRun([&] { alg_->Initialize(); });
    // Counted after the first Initialize, so the comparison shows that a second run on the same
    // object leaves no additional allocation behind.
    const size_t live = host_->liveAllocations();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(host_->liveAllocations(), live);
    Destroy();

    // A fresh module whose host has no memory for the page buffer.
    TearDown();
    // Running TearDown and SetUp by hand gives a fresh fixture inside one test; settings for the
    // second half must be made after this point.
    SetUp();
    // The number depends on the order of allocations. One more allocation ahead of the page buffer
    // would make the failure hit something else and change the expected text.
    setup_.failMemAllocAt = 3;  // the two bad-block arrays, then the page buffer
    Start();
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No enough memory m_MarkPageData");
}

TEST_F(InitJob, Fill00WritesZerosIntoTheMarkPagesOfInitialBadBlocks) {
    setup_.values["Fill00 to Initial BB"] = 1;
    cfg_.sockets[2].faults.factoryBadBlocks = {44};
    Start();
    MustRun([&] { alg_->Initialize(); });
    // The fill happens during this scan, with no program step. Only pages 0 and 1 of block 44 on
    // socket 2 are written; page 2 and the other sockets stay erased.
    MustRun([&] { alg_->PowerUp(); });
    const std::vector<uint8_t> zeros(2112, 0x00);
    EXPECT_EQ(board_->ReadPage(2, 44, 0), zeros);
    EXPECT_EQ(board_->ReadPage(2, 44, 1), zeros);
    EXPECT_TRUE(board_->PageErased(2, 44, 2));
    for (int s : {0, 1, 3}) EXPECT_TRUE(board_->PageErased(s, 44, 0)) << "socket " << s;
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[44], 0x04);
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

TEST_F(InitJob, OperationsBeforeInitializeAreRefused) {
    Start();
    // Each operation is wrapped on its own so that the abort of one does not keep the next from
    // being tried.
    for (auto op : std::vector<std::function<void()>>{[&] { alg_->PowerUp(); }, [&] { alg_->Erase(); },
                                                      [&] { alg_->IDCheck(); }, [&] { alg_->BlankCheck(); }}) {
        auto e = Run(op);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Initialization failed");
    }
}

// A device of two dies with one CE# each, block numbers sent relative to
// the die.
class TwoDies : public NandJob {
protected:
    void SetUp() override {
        NandJob::SetUp();
        // Works on copies, so the module's shared device definition stays as it is for the other
        // tests. They are members because CreateObj receives pointers to them.
        parms_ = devdef::_parms;
        parms_.DieOptions = 0x1100;  // two dies, die-relative blocks
        parms_.NumSectors = 64;
        np_ = devdef::alg_params;
        np_.NumBlocks = np_.NumUserBlocks = 64;
        np_.MaxBadBlocks = 4;
        // The third and fourth values are the first and last block of the die across the whole
        // device: 0 to 31 here, 32 to 63 for the second die.
        dies_[0] = NandDieInfo{0xAA, 8, 0, 31, {0, 0, 0, 0}};
        dies_[1] = NandDieInfo{0xAA, 4, 32, 63, {0, 0, 0, 0}};
        for (auto& s : cfg_.sockets) {
            // The board counts blocks per die, so 32 blocks on 2 dies match the 64 given to the
            // algorithm.
            s.geometry.blocks = 32;
            s.geometry.dies = 2;
        }
    }
    void Go(std::vector<uint8_t> image) {
        StartWith(
            [this] {
                return StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, nullptr, dies_, 0, 0, 0, 0, 0,
                                          false);
            },
            std::move(image));
    }
    DEVPARMS parms_;
    StdNandParamsPins np_;
    NandDieInfo dies_[2];
};

TEST_F(TwoDies, JobAcrossTheDieBoundary) {
    cfg_.sockets[1].faults.factoryBadBlocks = {33};  // die 1, its block 1
    // Blocks 30 to 33 straddle the die boundary at 32. The range is set for operation 1,
    // programming, so the erase below still covers the whole device. The image needs 34 blocks to
    // reach block 33.
    SelectOnly(1, 30, 4);
    Go(PatternImage(34));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[33], 0x02);
    bool id = false;
    MustRun([&] { id = alg_->IDCheck(); });
    EXPECT_TRUE(id);
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    // Socket 1 keeps its bad block 33 out of the erase, hence 63 instead of 64.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).erases, s == 1 ? 63u : 64u);
    int r = -1;
    MustRun([&] { r = ProgramAll(30, 4, 2); });
    EXPECT_EQ(r, 0);
    MustRun([&] { r = VerifyAll(30, 4, 2); });
    EXPECT_EQ(r, 0);
    // Socket 1 skips its bad block 33: logical 33 lands on block 34.
    const uint8_t* want = host_->image().data() + uint64_t(33) * BlockBytes();
    EXPECT_EQ(std::memcmp(board_->ReadPage(0, 33, 0).data(), want, 2112), 0);
    EXPECT_EQ(std::memcmp(board_->ReadPage(1, 34, 0).data(), want, 2112), 0);
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

}  // namespace
}  // namespace nandtest
