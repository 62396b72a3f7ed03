// Jobs of power-up, identity check, erase and power-down on the simulated
// programmer: the FPGA found, the factory marks per socket, what the scheme
// is told and in which order, the sockets that fail on their own, and the
// power-down re-scan.
#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;

// Fixture whose one helper runs a whole job on an algorithm already started. Tests that must act
// between two phases, such as adding a mark before power-down, call the phases themselves instead.
class PowerUpJob : public NandJob {
protected:
    // Initialize, PowerUp, IDCheck, Erase, PowerDown; the erase result.
    int BasicJob(bool* idOk = nullptr) {
        // Starts at -1 so that an erase that never returns a result cannot pass for the 0 that
        // callers expect.
        int erase = -1;
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] {
            // A false result is only handed to the caller and does not stop the job: the erase and
            // the power-down still run.
            const bool ok = alg_->IDCheck();
            if (idOk) *idOk = ok;
        });
        MustRun([&] { erase = alg_->Erase(); });
        MustRun([&] { alg_->PowerDown(); });
        return erase;
    }
};

TEST_F(PowerUpJob, FourGoodDevicesOnTheStandardFpga) {
    Start();
    bool id = false;
    EXPECT_EQ(BasicJob(&id), 0);
    EXPECT_TRUE(id);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(LogHas(*host_, "Using standard FPGA (0x8)\n"));
    EXPECT_TRUE(LogHas(*host_, "Bad blocking scheme = Skip Bad Blocks"));
    // The log numbers sockets from 1 and in reverse to the board index: printed number = 4 -
    // index. Index 3 is Skt1 and index 0 is Skt4, as the expected lines of the later tests show.
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(LogContains(*host_, "Skt" + std::to_string(n) + " bad blocks= "));
    for (int s = 0; s < 4; ++s) {
        // One erase for each of the 2048 blocks, so none was skipped as bad. The next check looks
        // at the very last page, block 2047 page 63.
        EXPECT_EQ(board_->Counters(s).erases, 2048u) << "socket " << s;
        EXPECT_TRUE(board_->PageErased(s, 2047, 63));
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
    EXPECT_FALSE(board_->Powered());
}

TEST_F(PowerUpJob, FourGoodDevicesOnAnAcceleratedFpga) {
    cfg_.fpga = sim::FpgaConfig::Accelerated(0xF111, 6);
    Start();
    bool id = false;
    EXPECT_EQ(BasicJob(&id), 0);
    EXPECT_TRUE(id);
    EXPECT_TRUE(alg_->Bus()->SpeedUpInstalled());
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(LogHas(*host_, "Using Nand accelerated FPGA (0xF111; revision 6)\n"));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).erases, 2048u);
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_F(PowerUpJob, HyperRushFpgaOfRevisionTwo) {
    cfg_.fpga = sim::FpgaConfig::HyperRush(2);
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_TRUE(alg_->Bus()->IsHRSupported());
    // The bus layer gives 0 here although the configured revision is 2; the 2 appears only in the
    // log line.
    EXPECT_EQ(alg_->Bus()->FpgaRevision(), 0);
    EXPECT_EQ(alg_->Bus()->PageRam(), sim::addr::kHrPageRam);
    EXPECT_TRUE(LogHas(*host_, "Using Nand-HR FPGA (0xF112; revision 2)\n"));
}

// One FPGA that Initialize must refuse, with the exact error code and text. The cases below use
// 553 for an identity that is not accepted and 32 for a revision that is too old.
struct VersionCase {
    sim::FpgaConfig fpga;
    uint32_t code;
    const char* text;
};
class FpgaVersionJob : public NandJob, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FpgaVersionJob, InitializeRefuses) {
    cfg_.fpga = GetParam().fpga;
    Start();
    // Run hands the raised error back for inspection. The assertion after it stops the test before
    // an empty result is dereferenced.
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, GetParam().code);
    EXPECT_EQ(e->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Refused, FpgaVersionJob,
                         ::testing::Values(VersionCase{sim::FpgaConfig::Standard(0x0007), 553, "wrong FPGA version"},
                                           VersionCase{sim::FpgaConfig::Accelerated(0xF110, 2), 32,
                                                       "obsolete FPGA revision 0x2"},
                                           VersionCase{sim::FpgaConfig::HyperRush(1), 32,
                                                       "obsolete FPGA revision 0x1"}));

// --- the scan and what the scheme is told ---------------------------------

TEST_F(PowerUpJob, FactoryMarksReachTheSchemeInTheSpecifiedOrder) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    cfg_.sockets[2].faults.factoryBadBlocks = {7, 300};
    cfg_.sockets[0].faults.factoryBadBlocks = {300};
    cfg_.sockets[1].faults.factoryBadBlocks = {300, 2047};
    cfg_.sockets[3].faults.factoryBadBlocks = {300};
    Start();
    MustRun([&] { alg_->Initialize(); });
    // Drops what Initialize recorded, so that the comparison below sees the calls of PowerUp
    // alone.
    Rec().calls.clear();
    MustRun([&] { alg_->PowerUp(); });

    // ReportBadBlock comes once per block and not once per socket: the six marks set above lie on
    // three different blocks, hence three calls.
    const std::vector<std::string> order = {"BB_InitialHandleBBMark", "GetBlocksToMarkBad", "NewDevicesNotify",
                                            "ReportBadBlock",         "ReportBadBlock",     "ReportBadBlock",
                                            "ReportBackBadBlock",     "PostBadBlockInfo",   "BadBlocksReadNotify"};
    EXPECT_EQ(Rec().calls, order);
    // Bit n of the mask stands for socket index n, and blocks come in ascending order. Block 7 is
    // bad on index 2 only, 1 << 2 = 0x04; block 300 on all four, 0x0F; block 2047 on index 1,
    // 0x02.
    const std::vector<std::pair<uint16_t, uint32_t>> reports = {{0x04, 7}, {0x0F, 300}, {0x02, 2047}};
    EXPECT_EQ(Rec().reports, reports);
    // One mask byte per block. The size is asserted first because the lines below index up to 300.
    ASSERT_EQ(Rec().backInfo.size(), 2048u);
    EXPECT_EQ(Rec().backInfo[7], 0x04);
    EXPECT_EQ(Rec().backInfo[300], 0x0F);
    EXPECT_EQ(Rec().backInfo[8], 0x00);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(LogContains(*host_, "Skt2 bad blocks= < 2> 7, 300,"));
    EXPECT_TRUE(LogContains(*host_, "Skt3 bad blocks= < 2> 300, 2047,"));
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty()) << "the re-scan found the same marks";
    EXPECT_EQ(Rec().calls.back(), "CleanUpGetBlocksToMarkBad");
}

// One defect that must cost a single socket: how to set it up, and the fail report and log line it
// must lead to.
struct SocketFailCase {
    const char* name;
    std::function<void(sim::ProgrammerConfig&, sim::JobSetup&)> set;
    Op op;
    uint8_t mask;
    uint16_t data;
    const char* logLine;  // the line the job shows for it
};

class SocketFailsAlone : public PowerUpJob, public ::testing::WithParamInterface<SocketFailCase> {};

TEST_P(SocketFailsAlone, OthersGoOn) {
    GetParam().set(cfg_, setup_);
    Start();
    bool id = false;
    // The job as a whole still succeeds, and the identity check passes too, even in the case where
    // one device answers wrongly.
    EXPECT_EQ(BasicJob(&id), 0);
    EXPECT_TRUE(id);
    ASSERT_FALSE(host_->failReports().empty());
    const sim::FailReport& f = host_->failReports().front();
    EXPECT_EQ(f.op, GetParam().op);
    EXPECT_EQ(f.mask, GetParam().mask);
    EXPECT_EQ(f.address, 0u);
    EXPECT_EQ(f.data, GetParam().data);
    EXPECT_TRUE(LogContains(*host_, GetParam().logLine));
    // With mask 0x02, for example, 0x0F & ~0x02 leaves 0x0D: indexes 0, 2 and 3 go on.
    EXPECT_EQ(host_->remainingMask(), uint8_t(0x0F & ~GetParam().mask));
    // The sockets that remain were erased in full; the failed one was left.
    for (int s = 0; s < 4; ++s) {
        const bool failed = GetParam().mask & (1u << s);
        if (!failed) EXPECT_EQ(board_->Counters(s).erases, 2048u) << "socket " << s;
        // Zero erases shows that the socket was dropped before the erase began, not during it.
        if (failed) EXPECT_EQ(board_->Counters(s).erases, 0u) << "socket " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketFailsAlone,
    ::testing::Values(
        SocketFailCase{"TooManyBadBlocks",
                       [](sim::ProgrammerConfig& c, sim::JobSetup& j) {
                           // Four bad blocks against a limit of 2. The log names the number found,
                           // 4, and index 1 as Skt3.
                           j.values["BB: max allowed"] = 2;
                           c.sockets[1].faults.factoryBadBlocks = {10, 20, 30, 40};
                       },
                       Op::DEV_OP_OTHER, 0x02, 1, "To many bad blocks on Skt3, need:4 blocks"},
        SocketFailCase{"BadBlockZero",
                       [](sim::ProgrammerConfig& c, sim::JobSetup&) { c.sockets[3].faults.factoryBadBlocks = {0}; },
                       Op::DEV_OP_OTHER, 0x08, 1, "Block 0 is bad on Skt1"},
        SocketFailCase{"WrongDeviceByte",
                       [](sim::ProgrammerConfig& c, sim::JobSetup&) {
                           // Byte 1 of the identity is answered as 0xDA; the data of the fail
                           // report is 0xAA, not the wrong answer.
                           c.sockets[2].faults.idFaults = {sim::IdFault{1, 0xDA, 0}};
                       },
                       Op::DEV_OP_IDCHECK, 0x04, 0xAA, "StdNand::IDCheckLoop(): failed on socket(s): 2, "}),
    [](const ::testing::TestParamInfo<SocketFailCase>& i) { return std::string(i.param.name); });

TEST_F(PowerUpJob, NoSocketLeftStopsThePowerUp) {
    for (auto& s : cfg_.sockets) s.faults.factoryBadBlocks = {0};
    Start();
    MustRun([&] { alg_->Initialize(); });
    // A bad block 0 normally costs only its own socket. Here it takes all four, so PowerUp raises
    // an error after one fail report per socket.
    auto e = Run([&] { alg_->PowerUp(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, "stdnand");
    EXPECT_EQ(e->text, "unexpected number or position of bad blocks see eventlog");
    EXPECT_EQ(host_->failReports().size(), 4u);
}

TEST_F(PowerUpJob, IdentityFailureOnceDuringTheSafetyLoop) {
    // The device answers wrongly only to its 100th identity command.
    cfg_.sockets[0].faults.idFaults = {sim::IdFault{0, 0x00, 100}};
    Start();
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    int lines = 0;
    for (const auto& l : host_->eventLog())
        if (l.find("failed on socket(s): 4, ") != std::string::npos) ++lines;
    // Exactly one line: a socket that has failed is not reported again by the rest of the loop.
    EXPECT_EQ(lines, 1);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].data, 0xAD);
    EXPECT_EQ(host_->remainingMask(), 0x0E);
    MustRun([&] { alg_->PowerDown(); });
}

TEST_F(PowerUpJob, ExtraIdentityByteNamesItsIndex) {
    setup_.values["extra ID: check extra IDs"] = 2;
    setup_.values["extra ID: 1th ID value"] = 0x90;
    setup_.values["extra ID: 2th ID value"] = 0x16;  // the devices answer 0x15
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_TRUE(LogHas(*host_, "check #2 extra IDs: _0x90_0x16"));
    MustRun([&] { alg_->PowerUp(); });
    // Starts at true so that the false expected below must come from IDCheck itself.
    bool id = true;
    MustRun([&] { id = alg_->IDCheck(); });
    EXPECT_FALSE(id);
    // The low byte of 0xED01 is the index of the differing byte, counted from 0: the first value,
    // 0x90, matches and the second does not.
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_IDCHECK, 0x0F, 0xED01));
}

TEST_F(PowerUpJob, SafetyIdCheckCanBeSwitchedOff) {
    setup_.values["forcely close safety ID check"] = 1;
    Start();
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_FALSE(LogContains(*host_, "StdNand::IDCheckLoop: count"));
    // IDCheck is not called here, so zero reads means that PowerUp alone no longer asks for the
    // identity at all.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).idReads, 0u);
    MustRun([&] { alg_->PowerDown(); });
}

// --- power-down re-scan -----------------------------------------------------

TEST_F(PowerUpJob, PowerDownFindsAMarkThatAppearedDuringTheJob) {
    Start();
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    // Set after the power-up scan, which therefore recorded 0x0 for block 7. The re-scan sees
    // index 1, 1 << 1 = 0x2, and fails that socket only.
    board_->MarkBlockBad(1, 7);
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(LogHas(*host_, "Inconsistent Bad Block Info: Block 7 was 0x0, now it's 0x2\n"));
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].op, Op::DEV_OP_OTHER);
    EXPECT_EQ(host_->failReports()[0].mask, 0x02);
}

TEST_F(PowerUpJob, MarkedButNeverWrittenBlocksDoNotFailThePowerDown) {
    // The scheme wants blocks marked at the first program window; this job
    // programs nothing, so the devices never carry those marks.
    setup_.values["Bad block handling type"] = kRecSchemeId;
    // Asks for block 12 on index 0 and block 13 on index 3. The re-scan will not find these marks
    // on the devices, and that difference must not count as inconsistent.
    Rec().opt.markNew = true;
    Rec().opt.markResult = 0;
    Rec().opt.toMark[0] = {12};
    Rec().opt.toMark[3] = {13};
    Start();
    EXPECT_EQ(BasicJob(), 0);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_FALSE(LogContains(*host_, "Inconsistent Bad Block Info"));
}

TEST_F(PowerUpJob, RepeatedJobsKeepHostMemoryFlat) {
    Start();
    EXPECT_EQ(BasicJob(), 0);
    // The baseline is taken after the first job, so buffers that stay allocated between jobs are
    // not counted as growth. The second job reuses the same algorithm object without another
    // Start.
    const size_t afterFirst = host_->liveAllocations();
    EXPECT_EQ(BasicJob(), 0);
    EXPECT_EQ(host_->liveAllocations(), afterFirst);
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 3);  // algorithm, bus layer, scheme
}

}  // namespace
}  // namespace nandtest
