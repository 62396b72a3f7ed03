// Erase on the simulated programmer: the whole device around each socket's
// bad blocks, the scheme's logical blocks, the host's range, injected erase
// failures, and the writes into the blocks a scheme names bad.
#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;

class EraseJob : public NandJob {
protected:
    void Up() {
        Start(PatternImage(8));
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }
    int EraseNow() {
        int r = -1;
        MustRun([&] { r = alg_->Erase(); });
        return r;
    }
};

TEST_F(EraseJob, FullEraseLeavesEachSocketsBadBlocksAlone) {
    cfg_.sockets[1].faults.factoryBadBlocks = {5};
    cfg_.sockets[3].faults.factoryBadBlocks = {5, 9};
    Up();
    EXPECT_EQ(EraseNow(), 0);
    EXPECT_EQ(board_->Counters(0).erases, 2048u);
    EXPECT_EQ(board_->Counters(1).erases, 2047u);
    EXPECT_EQ(board_->Counters(3).erases, 2046u);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).badBlockErases, 0u) << "socket " << s;
    EXPECT_TRUE(host_->failReports().empty());
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty());
}

TEST_F(EraseJob, SchemeNoneErasesInitialBadBlocksToo) {
    setup_.values["Bad block handling type"] = 0;
    cfg_.sockets[1].faults.factoryBadBlocks = {5};
    Up();
    EXPECT_EQ(EraseNow(), 0);
    EXPECT_EQ(board_->Counters(1).erases, 2048u);
    EXPECT_EQ(board_->Counters(1).badBlockErases, 1u);
}

TEST_F(EraseJob, RangeLimitsOnlyTheSchemesBlocks) {
    // Skip with 40 allowed bad blocks programs 2008 blocks; the 40 beyond
    // are erased whatever the range says.
    SelectOnly(0, 100, 16);
    Up();
    EXPECT_EQ(EraseNow(), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).erases, 16u + 40u);
}

TEST_F(EraseJob, InjectedFailureIsReportedAtItsBlockOnItsSocket) {
    SelectOnly(0, 0, 32);
    cfg_.sockets[2].faults.eraseFails = {10};
    Up();
    EXPECT_EQ(EraseNow(), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    const sim::FailReport& f = host_->failReports()[0];
    EXPECT_EQ(f.op, Op::DEV_OP_ERASE);
    EXPECT_EQ(f.mask, 0x04);
    EXPECT_EQ(f.address, 10u << 12);
    EXPECT_EQ(f.data, 0xC0);
    // The failed socket left the job at block 10; the others went on.
    EXPECT_EQ(board_->Counters(2).erases, 11u);
    EXPECT_EQ(board_->Counters(2).eraseFails, 1u);
    EXPECT_EQ(board_->Counters(0).erases, 32u + 40u);
}

TEST_F(EraseJob, FailureOnEverySocketFailsThePass) {
    SelectOnly(0, 0, 32);
    for (auto& s : cfg_.sockets) s.faults.eraseFails = {3};
    Up();
    EXPECT_EQ(EraseNow(), OP_ERASE_FAILED);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].mask, 0x0F);
}

TEST_F(EraseJob, StopRequestEndsAfterTheCurrentBlock) {
    Up();
    // The third check of the erase loop asks to stop.
    host_->setup().stopAtSysEvtChk = host_->sysEvtChkCalls() + 3;
    EXPECT_EQ(EraseNow(), OP_STOPPED);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).erases, 2u);
}

TEST_F(EraseJob, ThroughTheSchemesLogicalBlocks) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.bbmErase = true;
    SelectOnly(0, 0, 12);
    cfg_.sockets[0].faults.factoryBadBlocks = {3};
    // Logical 10 lands on block 11 of socket index 0 (its block 3 is bad).
    cfg_.sockets[0].faults.eraseFails = {11};
    Up();
    EXPECT_EQ(EraseNow(), 0);
    // Logical blocks 0..11 only: 12 physical blocks on each socket, socket 0
    // skipping its bad block 3 and leaving the job at logical 10 (block 11).
    EXPECT_EQ(board_->Counters(1).erases, 12u);
    EXPECT_EQ(board_->Counters(0).erases, 11u);
    EXPECT_EQ(board_->Counters(0).eraseFails, 1u);
    EXPECT_EQ(board_->Counters(0).badBlockErases, 0u);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].mask, 0x01);
    EXPECT_EQ(host_->failReports()[0].address, 10u << 12);
}

TEST_F(EraseJob, SocketWithoutABlockIsLeftOutOfThatBlock) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.bbmErase = true;
    Rec().opt.noBlock = {{4, 2}};  // logical 4 has no block on socket index 2
    SelectOnly(0, 0, 8);
    Up();
    EXPECT_EQ(EraseNow(), 0);
    EXPECT_EQ(board_->Counters(2).erases, 7u);
    EXPECT_EQ(board_->Counters(1).erases, 8u);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
    EXPECT_EQ(host_->remainingMask(), 0x0F);
    EXPECT_EQ(host_->socketState(2), sim::kSocketOn);
}

// --- blocks the scheme names bad ---------------------------------------------

TEST_F(EraseJob, NewBadBlocksAreMarkedOnTheirSocketOnly) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.markNew = true;
    Rec().opt.markResult = 0;
    Rec().opt.toMark[1] = {20};
    Rec().opt.toMark[2] = {21, 5};  // 5 is already a factory bad block there
    cfg_.sockets[2].faults.factoryBadBlocks = {5};
    SelectOnly(1, 0, 2);
    Up();
    // The scheme sees the new blocks as bad right away.
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[20], 0x02);
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[21], 0x04);
    EXPECT_EQ(EraseNow(), 0);
    int r = -1;
    MustRun([&] { r = ProgramAll(0, 2); });
    EXPECT_EQ(r, 0);
    // Two pages of the mark page data, on that socket only.
    EXPECT_EQ(board_->ReadPage(1, 20, 0)[2048], 0x00);
    EXPECT_EQ(board_->ReadPage(1, 20, 1)[2048], 0x00);
    EXPECT_TRUE(board_->PageErased(1, 20, 2));
    EXPECT_TRUE(board_->PageErased(0, 20, 0));
    EXPECT_TRUE(board_->PageErased(2, 20, 0));
    EXPECT_EQ(board_->ReadPage(2, 21, 0)[2048], 0x00);
    EXPECT_EQ(board_->Counters(2).programs, 2u * 64u + 2u) << "block 5 was not written again";
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty()) << "the written marks are found again";
}

TEST_F(EraseJob, BadBlocksFilledWithZerosOnTheirSocketOnly) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    setup_.values["Fill bad block with zero"] = 1;
    cfg_.sockets[3].faults.factoryBadBlocks = {6};
    SelectOnly(1, 0, 1);
    Up();
    EXPECT_EQ(EraseNow(), 0);
    int r = -1;
    MustRun([&] { r = ProgramAll(0, 1); });
    EXPECT_EQ(r, 0);
    std::vector<uint8_t> zeros(2112, 0x00);
    EXPECT_EQ(board_->ReadPage(3, 6, 0), zeros);
    EXPECT_EQ(board_->ReadPage(3, 6, 1), zeros);
    EXPECT_TRUE(board_->PageErased(3, 6, 2));
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(board_->PageErased(s, 6, 0)) << "socket " << s;
}

TEST_F(EraseJob, FillEraseTouchesOnlyTheBadSockets) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.fillZeros = true;
    Rec().opt.eraseBeforeFill = true;
    cfg_.sockets[0].faults.factoryBadBlocks = {6};
    SelectOnly(1, 0, 1);
    Up();
    // Good data in block 6 of the other sockets must survive the fill.
    std::vector<uint8_t> page(2112, 0x5A);
    for (int s = 1; s < 4; ++s) board_->WritePage(s, 6, 0, page.data());
    int r = -1;
    MustRun([&] { r = ProgramAll(0, 1); });
    EXPECT_EQ(r, 0);
    for (int s = 1; s < 4; ++s) {
        EXPECT_EQ(board_->ReadPage(s, 6, 0), page) << "socket " << s;
        EXPECT_EQ(board_->Counters(s).erases, 0u);
    }
    EXPECT_EQ(board_->Counters(0).badBlockErases, 1u);
    EXPECT_EQ(board_->ReadPage(0, 6, 1), std::vector<uint8_t>(2112, 0x00));
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

}  // namespace
}  // namespace nandtest
