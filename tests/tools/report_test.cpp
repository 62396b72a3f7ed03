// The JSON report: its shape, and that it tells the same story as the result.
#include <gtest/gtest.h>

#include "JobReport.h"

namespace {

// Fills a job result by hand and checks the JSON made from it, as well as the pass, leak and
// exit-code rules of the result itself. The sample is a failed job whose operations, exceptions,
// failure reports and sockets refer to one another by position, so a change here has to keep those
// links and the tests' expected values in step. The first four tests each convert a fresh sample.
// The last three start from a default result and set only the fields the verdict is taken from.
sim::JobResult SampleResult() {
    sim::JobResult r;
    r.jobName = "examples/x.toml";
    r.fpga = "standard";
    r.device = "H9DA2GG1GJMMMR";
    r.imageBytes = 2 * 135168;
    r.imageBlocks = 2;
    r.objectCreated = r.objectDestroyed = true;

    sim::OperationResult init;
    init.name = "initialize";
    init.ran = init.ok = true;
    init.curDevOp = 6;
    sim::OperationResult prog;
    prog.name = "program";
    prog.ran = true;
    prog.curDevOp = 3;
    prog.result = 0;
    prog.ok = true;
    prog.windows = prog.windowsDone = 2;
    sim::OperationResult verify;
    verify.name = "verify";
    verify.ran = true;
    verify.curDevOp = 10;
    verify.exception = sim::HostJobAbort{553, 1234, "stdnand", "Initialization failed", true};
    // ran stays at its default, which makes this the operation that was never reached.
    sim::OperationResult down;
    down.name = "powerdown";
    down.curDevOp = 6;
    r.operations = {init, prog, verify, down};
    // The first entry repeats the verify exception; the second belongs to no operation and has an
    // empty text, for the null check on "text".
    r.exceptions = {*verify.exception, sim::HostJobAbort{33, 60, "FlashAlg64", "", false}};
    r.endedByException = true;

    // Bit n of the mask is socket index n, so 0x02 is index 1 and 0x09 is indexes 0 and 3. The
    // sockets' failures lists below hold positions in this list and must match these masks.
    r.failures = {{AlgorithmTypes::DEV_OP_E(3), 0x02, (17u << 12) | 5, 0x00FF},
                  {AlgorithmTypes::DEV_OP_E(5), 0x09, 0, 0}};
    r.eventLog = {"line one", "line two"};
    for (int s = 0; s < 4; ++s) {
        r.sockets[s].index = s;
        r.sockets[s].number = 4 - s;
    }
    r.sockets[1].failed = true;
    r.sockets[1].failures = {0};
    r.sockets[0].failures = {1};
    r.sockets[3].failures = {1};
    r.sockets[0].failed = r.sockets[3].failed = true;
    r.sockets[2].inJob = false;
    r.sockets[2].present = false;
    return r;
}

TEST(Report, TopLevelShape) {
    auto j = sim::ReportJson(SampleResult());
    // operator[] on a non-const json adds a missing key as null, so is_null() alone would also
    // accept a report without "fatal". contains() has to come first.
    for (const char* key : {"job", "device", "fpga", "image", "passed", "fatal", "ended_by_exception",
                            "operations", "exceptions", "failure_reports", "event_log", "debug", "sockets",
                            "module"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_FALSE(j["passed"].get<bool>());
    EXPECT_TRUE(j["fatal"].is_null());
    EXPECT_EQ(j["image"]["blocks"], 2);
    EXPECT_EQ(j["event_log"], nlohmann::ordered_json::array({"line one", "line two"}));
}

TEST(Report, OperationsInOrderWithExceptions) {
    auto j = sim::ReportJson(SampleResult());
    auto& ops = j["operations"];
    // Indexing a non-const json array past its end grows it with nulls, so a wrong size must stop
    // the test here.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0]["name"], "initialize");
    EXPECT_EQ(ops[1]["name"], "program");
    EXPECT_EQ(ops[1]["result"], 0);
    EXPECT_EQ(ops[1]["cur_dev_op"], 3);
    EXPECT_EQ(ops[1]["windows"], 2);
    EXPECT_TRUE(ops[1]["exception"].is_null());
    EXPECT_EQ(ops[2]["exception"]["code"], 553);
    EXPECT_EQ(ops[2]["exception"]["line"], 1234);
    EXPECT_EQ(ops[2]["exception"]["file"], "stdnand");
    EXPECT_EQ(ops[2]["exception"]["text"], "Initialization failed");
    // An operation that did not run still keeps its place in the array.
    EXPECT_FALSE(ops[3]["ran"].get<bool>());

    auto& ex = j["exceptions"];
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_TRUE(ex[1]["text"].is_null()) << "an exception without text has text null, not \"\"";
}

TEST(Report, FailureReportsInOrderWithSocketNumbers) {
    auto j = sim::ReportJson(SampleResult());
    auto& f = j["failure_reports"];
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0]["op"], 3);
    EXPECT_EQ(f[0]["op_name"], "program");
    EXPECT_EQ(f[0]["socket_mask"], 2);
    // Mask 2 is bit 1, socket index 1, and its number is 4 - 1 = 3.
    EXPECT_EQ(f[0]["sockets"], nlohmann::ordered_json::array({3}));
    // The address is 17 * 4096 + 5 = 69637, which the report also gives split into block 17 and
    // page 5.
    EXPECT_EQ(f[0]["address"], (17 << 12) | 5);
    EXPECT_EQ(f[0]["block"], 17);
    EXPECT_EQ(f[0]["page"], 5);
    EXPECT_EQ(f[0]["data"], 0xFF);
    // mask 0x9: indexes 0 and 3 are the operator's sockets 4 and 1.
    EXPECT_EQ(f[1]["sockets"], nlohmann::ordered_json::array({4, 1}));
}

TEST(Report, SocketsByIndexWithOperatorNumbers) {
    auto j = sim::ReportJson(SampleResult());
    auto& s = j["sockets"];
    ASSERT_EQ(s.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i]["index"], i);
        EXPECT_EQ(s[i]["number"], 4 - i);
        for (const char* key : {"present", "in_job", "state", "failed", "passed", "failure_reports", "device",
                                "protocol_violations"})
            EXPECT_TRUE(s[i].contains(key)) << key;
    }
    // The 0 is a position in the top-level failure_reports, not a count or a socket.
    EXPECT_EQ(s[1]["failure_reports"], nlohmann::ordered_json::array({0}));
    EXPECT_FALSE(s[2]["in_job"].get<bool>());
    EXPECT_TRUE(s[1]["failed"].get<bool>());
}

TEST(Report, PassesOnlyWhenEverySocketInTheJobPassed) {
    sim::JobResult r;
    r.objectCreated = r.objectDestroyed = true;
    for (int s = 0; s < 4; ++s) {
        r.sockets[s].index = s;
        r.sockets[s].passed = true;
    }
    r.sockets[3].inJob = false;
    r.sockets[3].passed = false;  // not in the job: does not count
    EXPECT_TRUE(r.passed());
    EXPECT_EQ(sim::ExitCodeFor(r), 0);
    EXPECT_TRUE(sim::ReportJson(r)["passed"].get<bool>());

    // One failing socket that is in the job is enough to turn the verdict and the exit code.
    r.sockets[0].passed = false;
    EXPECT_FALSE(r.passed());
    EXPECT_NE(sim::ExitCodeFor(r), 0);
}

TEST(Report, LeaksFailTheJob) {
    sim::JobResult r;
    r.objectCreated = r.objectDestroyed = true;
    // With every socket passed, the live host memory is what makes passed() false.
    for (int s = 0; s < 4; ++s) r.sockets[s].passed = true;
    r.hostAllocationsLive = 1;
    r.hostBytesLive = 100;
    EXPECT_TRUE(r.leaked());
    EXPECT_FALSE(r.passed());
    EXPECT_TRUE(sim::ReportJson(r)["module"]["leaked"].get<bool>());
    // Host memory still held after an exception cut an operation short is
    // the host's to reclaim; arena blocks never are.
    r.leakCheckApplies = false;
    // The host counters still hold 1 and 100; only the flag has changed.
    EXPECT_FALSE(r.leaked());
    r.arenaBlocksLive = 1;
    EXPECT_TRUE(r.leaked());
}

// "Every socket in the job passed" would hold trivially for an empty job, so that case has to be
// refused separately.
TEST(Report, NoSocketInTheJobIsNoPass) {
    sim::JobResult r;
    r.objectCreated = r.objectDestroyed = true;
    for (auto& s : r.sockets) s.inJob = false;
    EXPECT_FALSE(r.passed());
}

}  // namespace
