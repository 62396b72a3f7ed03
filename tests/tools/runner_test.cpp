// The job runner against the module on the simulated programmer.
#include <algorithm>
#include <tuple>

#include "JobReport.h"
#include "ToolsFixture.h"
#include "hw/Programmer.h"

namespace {

class Runner : public ToolsFixture {
protected:
    sim::JobResult Run(const std::string& text, sim::RunOptions opt = {}) {
        prepared_ = sim::PrepareJob(Parse(text));
        return sim::RunJob(prepared_, opt);
    }

    static const sim::OperationResult* Find(const sim::JobResult& r, const std::string& name, int nth = 0) {
        for (auto& o : r.operations)
            if (o.name == name && nth-- == 0) return &o;
        return nullptr;
    }

    static void ExpectClean(const sim::JobResult& r) {
        EXPECT_TRUE(r.fatal.empty()) << r.fatal;
        EXPECT_TRUE(r.objectCreated);
        EXPECT_TRUE(r.objectDestroyed);
        EXPECT_EQ(r.arenaBlocksLive, 0);
        EXPECT_TRUE(r.memoryErrors.empty());
        EXPECT_FALSE(r.leaked());
    }

    sim::PreparedJob prepared_;
};

const char* const kSkip = "[settings]\n\"Bad block handling type\" = 1\n";

const char* const kAllOps =
    "operations = [\"powerup\", \"idcheck\", \"erase\", \"blankcheck\", \"program\", \"verify\", \"read\", "
    "\"powerdown\"]\nimage_pattern = \"counter\"\nimage_blocks = 2\nwindow_blocks = 1\n";

TEST_F(Runner, NextOperationRunsPastAnException) {
    // Devices that never become ready stop the power-up with an exception.
    std::string faults;
    for (int i = 0; i < 4; ++i) faults += "[[socket]]\nindex = " + std::to_string(i) + "\nnever_ready = true\n";
    sim::JobResult r = Run(std::string(kAllOps) + "after_failure = \"next-operation\"\n" + kSkip + faults);
    ExpectClean(r);
    const auto* up = Find(r, "powerup");
    ASSERT_NE(up, nullptr);
    ASSERT_TRUE(up->exception) << "power-up of devices that are never ready raised nothing";
    for (auto& o : r.operations) EXPECT_TRUE(o.ran) << o.name;
    EXPECT_EQ(r.exceptions.size(), size_t(std::count_if(r.operations.begin(), r.operations.end(),
                                                         [](auto& o) { return o.exception.has_value(); })));
    EXPECT_TRUE(r.endedByException);
    EXPECT_FALSE(r.passed());
}

TEST_F(Runner, AStopRequestEndsTheJob) {
    sim::JobResult r = Run("operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
                           "image_pattern = \"counter\"\nimage_blocks = 2\n[host]\nstop_at_sysevtchk = 1\n" +
                           std::string(kSkip));
    ExpectClean(r);
    auto first = std::find_if(r.operations.begin(), r.operations.end(),
                              [](const sim::OperationResult& o) { return !o.ok; });
    ASSERT_NE(first, r.operations.end()) << "the stop request stopped nothing";
    EXPECT_EQ(first->result, 1) << first->name;
    EXPECT_FALSE(first->exception);
    for (auto it = first + 1; it != r.operations.end(); ++it) EXPECT_FALSE(it->ran) << it->name;
    EXPECT_TRUE(r.endedEarly);
    EXPECT_FALSE(r.endedByException);
    for (auto& s : r.sockets) EXPECT_FALSE(s.passed);
    EXPECT_FALSE(r.passed());
}

TEST_F(Runner, NoSocketLeftEndsTheJob) {
    std::string faults;
    for (int i = 0; i < 4; ++i)
        faults += "[[socket]]\nindex = " + std::to_string(i) + "\nprogram_fail = [[0, 3]]\n";
    sim::JobResult r = Run("operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
                           "image_pattern = \"counter\"\nimage_blocks = 2\n" + std::string(kSkip) + faults);
    ExpectClean(r);
    const auto* prog = Find(r, "program");
    ASSERT_TRUE(prog && prog->ran);
    EXPECT_EQ(prog->result, 6);
    EXPECT_FALSE(Find(r, "verify")->ran);
    EXPECT_FALSE(Find(r, "powerdown")->ran);
    for (auto& s : r.sockets) EXPECT_TRUE(s.failed) << "socket " << s.number;
}

TEST_F(Runner, NothingRunsAfterAFailedInitialize) {
    sim::JobResult r = Run(std::string(kAllOps) + "after_failure = \"next-operation\"\n" +
                           "[settings]\n\"Bad block handling type\" = 0x7FF\n");
    ExpectClean(r);
    ASSERT_TRUE(r.operations[0].exception);
    EXPECT_EQ(r.operations[0].exception->code, 553u);
    for (size_t i = 1; i < r.operations.size(); ++i) EXPECT_FALSE(r.operations[i].ran) << r.operations[i].name;
}

TEST_F(Runner, AnExceptionEndsTheJob) {
    // Devices that are never ready: power-up raises, nothing after it runs.
    std::string faults;
    for (int i = 0; i < 4; ++i) faults += "[[socket]]\nindex = " + std::to_string(i) + "\nnever_ready = true\n";
    sim::JobResult r = Run(std::string(kAllOps) + kSkip + faults);
    ExpectClean(r);
    auto first = std::find_if(r.operations.begin(), r.operations.end(),
                              [](const sim::OperationResult& o) { return o.exception.has_value(); });
    ASSERT_NE(first, r.operations.end()) << "no exception at all";
    for (auto it = r.operations.begin(); it != first; ++it) EXPECT_TRUE(it->ran) << it->name;
    for (auto it = first + 1; it != r.operations.end(); ++it) EXPECT_FALSE(it->ran) << it->name;
    EXPECT_EQ(first->name, "powerup");
    EXPECT_EQ(r.exceptions.size(), 1u);
    EXPECT_TRUE(r.endedByException);
    EXPECT_FALSE(r.passed());
    for (auto& s : r.sockets) EXPECT_FALSE(s.passed);
}

TEST_F(Runner, CurDevOpPerOperation) {
    sim::JobResult r = Run(
        "operations = [\"verify\", \"program\", \"erase\", \"verify\", \"read\", \"blankcheck\", \"verify\", "
        "\"idcheck\", \"powerup\"]\nimage_pattern = \"erased\"\nimage_blocks = 1\n"
        "after_failure = \"next-operation\"\n" +
        std::string(kSkip));
    const int expected[] = {6, 5, 3, 2, 10, 4, 1, 13, 0, 6};  // initialize first
    ASSERT_EQ(r.operations.size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(r.operations[i].curDevOp, expected[i]) << r.operations[i].name;
}

TEST_F(Runner, CurDevOpOverrides) {
    sim::JobResult r = Run(
        "operations = [\"program\", \"verify\"]\nimage_pattern = \"erased\"\nimage_blocks = 1\n"
        "after_failure = \"next-operation\"\n[cur_dev_op]\nverify = 13\ninitialize = 0\n" +
        std::string(kSkip));
    EXPECT_EQ(r.operations[0].curDevOp, 0);
    EXPECT_EQ(r.operations[1].curDevOp, 3);
    EXPECT_EQ(r.operations[2].curDevOp, 13);
}

TEST_F(Runner, SocketsOutOfTheJobDoNotTakePart) {
    sim::JobResult r = Run(
        "operations = [\"powerup\", \"idcheck\", \"powerdown\"]\n" + std::string(kSkip) +
        "[[socket]]\nindex = 1\nin_job = false\n[[socket]]\nindex = 2\npresent = false\n");
    ExpectClean(r);
    EXPECT_FALSE(r.sockets[1].inJob);
    EXPECT_TRUE(r.sockets[1].present);
    EXPECT_FALSE(r.sockets[2].inJob);
    EXPECT_FALSE(r.sockets[2].present);
    EXPECT_EQ(r.sockets[1].state, sim::kSocketOut);
    EXPECT_FALSE(r.sockets[1].passed);
    EXPECT_EQ(r.sockets[1].number, 3);
    EXPECT_EQ(r.sockets[1].counters.idReads, 0u) << "a socket out of the job sees no bus cycle";
    EXPECT_TRUE(r.failures.empty());
    EXPECT_TRUE(r.sockets[0].passed);
    EXPECT_TRUE(r.sockets[3].passed);
    EXPECT_TRUE(r.passed()) << "the sockets in the job passed";
}

TEST_F(Runner, DumpsEverySocketWithADevice) {
    // One device only: a dump is the whole device (2048 blocks).
    sim::RunOptions opt;
    opt.outDir = dir_;
    sim::JobResult r = Run("operations = [\"powerup\"]\n" + std::string(kSkip) +
                           "[[socket]]\nindex = 0\npresent = false\n[[socket]]\nindex = 2\npresent = false\n"
                           "[[socket]]\nindex = 3\npresent = false\n"
                           "[[socket]]\nindex = 1\nbad_blocks = [2]\n",
                           opt);
    EXPECT_TRUE(r.outputErrors.empty());
    ASSERT_EQ(r.outputFiles.size(), 1u);
    EXPECT_EQ(r.outputFiles[0], dir_ + "/socket1.bin");
    std::ifstream f(dir_ + "/socket1.bin", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(f);
    EXPECT_EQ(uint64_t(f.tellg()), 2048 * kBlock);
    auto at = [&](uint64_t offset) {
        f.seekg(std::streamoff(offset));
        return uint8_t(f.get());
    };
    // Nothing was programmed: every page erased but the factory mark of
    // block 2 (page 0, first spare byte).
    EXPECT_EQ(at(0), 0xFF);
    EXPECT_EQ(at(kBlock + 2048), 0xFF);
    EXPECT_EQ(at(2 * kBlock + 2048), 0x00);
    EXPECT_EQ(at(2048 * kBlock - 1), 0xFF);
    for (int s : {0, 2, 3}) EXPECT_TRUE(ReadBytes(dir_ + "/socket" + std::to_string(s) + ".bin").empty());
}

TEST_F(Runner, ReadIsWrittenPerSocket) {
    sim::RunOptions opt;
    opt.outDir = dir_;
    opt.keepReadData = false;
    sim::JobResult r = Run("operations = [\"powerup\", \"erase\", \"program\", \"read\"]\n"
                           "image_pattern = \"counter\"\nimage_blocks = 3\nwindow_blocks = 2\n" +
                               std::string(kSkip) +
                               "[[socket]]\nindex = 0\npresent = false\n[[socket]]\nindex = 1\npresent = false\n"
                               "[[socket]]\nindex = 3\npresent = false\n",
                           opt);
    ExpectClean(r);
    EXPECT_TRUE(r.outputErrors.empty());
    EXPECT_TRUE(r.sockets[2].hasRead);
    EXPECT_TRUE(r.sockets[2].readData.empty()) << "not kept when not asked for";
    EXPECT_EQ(ReadBytes(dir_ + "/read2.bin"), prepared_.image);
    EXPECT_TRUE(ReadBytes(dir_ + "/read0.bin").empty());
}

TEST_F(Runner, ReportsProgressPerWindow) {
    std::vector<std::string> seen;
    sim::RunOptions opt;
    opt.progress = [&](const std::string& op, uint32_t w, uint32_t n) {
        seen.push_back(op + " " + std::to_string(w) + "/" + std::to_string(n));
    };
    Run("operations = [\"powerup\", \"program\"]\nimage_pattern = \"zeros\"\nimage_blocks = 3\n"
        "window_blocks = 2\n" + std::string(kSkip),
        opt);
    EXPECT_EQ(seen, (std::vector<std::string>{"initialize 0/0", "powerup 0/0", "program 0/2", "program 1/2"}));
}

// An image the host streams (a file read window by window, the erased
// pattern made where it is read) gives the job of the image held in memory:
// the same devices, event log, failures and simulated time, on the
// processor path and through the Hyper-Rush loader.
TEST_F(Runner, AStreamedImageRunsAsTheImageInMemory) {
    std::vector<uint8_t> bytes(5 * kBlock);
    uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    for (uint64_t at = 2048; at < bytes.size(); at += kPage) bytes[at] = 0xFF;  // no bad-block marks
    const std::string file = dir_ + "/image.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string ops = "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
                            "window_blocks = 2\n";
    const std::string sockets = std::string(kSkip) + "[[socket]]\nindex = 1\nbad_blocks = [1]\n";
    for (const std::string fpga : {"standard", "hyper-rush"})
        for (const std::string image : {"image = \"image.bin\"\n", "image_pattern = \"erased\"\nimage_blocks = 5\n"}) {
            const std::string text = ops + image + "fpga = \"" + fpga + "\"\n" + sockets;
            sim::JobResult r[2];
            std::vector<uint8_t> dumps[2][4];
            for (int k = 0; k < 2; ++k) {
                sim::PreparedJob job =
                    sim::PrepareJob(Parse(text), k ? sim::ImageHolding::Stream : sim::ImageHolding::Memory);
                EXPECT_EQ(job.image.empty(), k == 1) << fpga << " " << image;
                sim::RunOptions opt;
                opt.inspect = [&](const sim::Programmer& p) {
                    // The blocks the image reaches, and a few beyond.
                    for (int s = 0; s < 4; ++s)
                        for (uint32_t b = 0; b < 8; ++b)
                            for (uint32_t pg = 0; pg < 64; ++pg) {
                                const auto page = p.ReadPage(s, b, pg);
                                dumps[k][s].insert(dumps[k][s].end(), page.begin(), page.end());
                            }
                };
                r[k] = sim::RunJob(job, opt);
            }
            ExpectClean(r[1]);
            EXPECT_TRUE(r[1].passed()) << fpga << " " << image;
            EXPECT_EQ(r[0].imageBytes, r[1].imageBytes);
            EXPECT_EQ(r[0].eventLog, r[1].eventLog) << fpga << " " << image;
            EXPECT_EQ(r[0].failures.size(), r[1].failures.size());
            EXPECT_EQ(r[0].simulatedNs, r[1].simulatedNs) << fpga << " " << image;
            for (int s = 0; s < 4; ++s) EXPECT_TRUE(dumps[0][s] == dumps[1][s]) << fpga << " " << image << " socket " << s;
        }
    // The file's bytes did reach the devices (socket 1 skips its bad block 1).
    sim::PreparedJob job = sim::PrepareJob(Parse(ops + "image = \"image.bin\"\n" + sockets), sim::ImageHolding::Stream);
    std::vector<uint8_t> page;
    sim::RunOptions opt;
    opt.inspect = [&](const sim::Programmer& p) { page = p.ReadPage(1, 2, 3); };
    sim::RunJob(job, opt);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), bytes.begin() + (64 + 3) * kPage));
}

// ---------------------------------------------------------------------------
// Whole jobs: what the devices hold afterwards.

using EndToEnd = Runner;

TEST_F(EndToEnd, ExampleJobPassesOnEverySocket) {
    // Skip Bad Blocks: logical block l lands on the l-th good block of each
    // socket.
    prepared_ = sim::PrepareJob(sim::ParseJobFile(SourceDir() + "/examples/skip4.toml"));
    std::vector<std::string> misplaced;
    sim::RunOptions opt;
    opt.inspect = [&](const sim::Programmer& p) {
        const auto& img = prepared_.image;
        for (int s = 0; s < 4; ++s) {
            const auto& bad = prepared_.spec.sockets[s].faults.factoryBadBlocks;
            uint32_t phys = 0;
            for (uint32_t l = 0; l < prepared_.imageBlocks; ++l, ++phys) {
                while (std::find(bad.begin(), bad.end(), phys) != bad.end()) ++phys;
                for (uint32_t pg = 0; pg < 64; ++pg) {
                    auto page = p.ReadPage(s, phys, pg);
                    if (!std::equal(page.begin(), page.end(), img.begin() + (l * 64 + pg) * kPage))
                        misplaced.push_back("socket index " + std::to_string(s) + " logical block " +
                                            std::to_string(l) + " page " + std::to_string(pg));
                }
            }
        }
    };
    sim::JobResult r = sim::RunJob(prepared_, opt);
    ExpectClean(r);
    for (auto& o : r.operations)
        EXPECT_TRUE(o.ok) << o.name << (o.exception ? " raised " + std::to_string(o.exception->code) : "");
    EXPECT_TRUE(r.failures.empty());
    for (auto& s : r.sockets) {
        EXPECT_TRUE(s.passed) << "socket " << s.number;
        EXPECT_EQ(s.violations, 0u) << "socket " << s.number;
    }
    EXPECT_TRUE(r.passed());
    EXPECT_EQ(r.hostAllocationsLive, 0u);
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " pages misplaced, first: " << misplaced[0];
}

TEST_F(EndToEnd, FaultExampleFailsTheFaultySockets) {
    prepared_ = sim::PrepareJob(sim::ParseJobFile(SourceDir() + "/examples/faults.toml"));
    sim::JobResult r = sim::RunJob(prepared_);
    ExpectClean(r);
    EXPECT_FALSE(r.endedByException);
    EXPECT_TRUE(r.sockets[0].passed);
    auto only = [&](int s) -> const sim::FailReport* {
        if (r.sockets[s].failures.size() != 1) return nullptr;
        return &r.failures[r.sockets[s].failures[0]];
    };
    const sim::FailReport* prog = only(1);
    const sim::FailReport* id = only(2);
    const sim::FailReport* verify = only(3);
    ASSERT_TRUE(prog && id && verify);
    EXPECT_EQ(int(prog->op), 3);
    EXPECT_EQ(prog->mask, 0x02);
    EXPECT_EQ(prog->address >> 12, 2u);
    EXPECT_EQ(int(id->op), 0);
    EXPECT_EQ(id->mask, 0x04);
    // The flipped bit sits on device block 3, where logical block 2 of the
    // socket with bad block 1 lands; the verify names the logical block.
    EXPECT_EQ(int(verify->op), 5);
    EXPECT_EQ(verify->mask, 0x08);
    EXPECT_EQ(verify->address, (2u << 12) | 9);
    for (int s = 1; s < 4; ++s) {
        EXPECT_TRUE(r.sockets[s].failed);
        EXPECT_EQ(r.sockets[s].state, sim::kSocketOut);
    }
    EXPECT_FALSE(r.passed());
    EXPECT_EQ(sim::ExitCodeFor(r), 1);

    // The report tells the same story.
    auto j = sim::ReportJson(r);
    ASSERT_EQ(j["failure_reports"].size(), r.failures.size());
    EXPECT_EQ(j["failure_reports"][r.sockets[3].failures[0]]["sockets"], nlohmann::ordered_json::array({1}));
    EXPECT_EQ(j["failure_reports"][r.sockets[3].failures[0]]["page"], 9);
    EXPECT_TRUE(j["sockets"][0]["passed"].get<bool>());
    EXPECT_FALSE(j["sockets"][2]["passed"].get<bool>());
    EXPECT_EQ(j["sockets"][2]["state"], "out");
    EXPECT_EQ(j["event_log"].size(), r.eventLog.size());
}

TEST_F(EndToEnd, ReadDeliversEachSocket) {
    sim::JobResult r = Run(
        "operations = [\"powerup\", \"erase\", \"program\", \"read\", \"verify\", \"powerdown\"]\n"
        "image_pattern = \"random\"\nimage_blocks = 3\nwindow_blocks = 2\n"
        "[settings]\n\"Bad block handling type\" = 1\n"
        "[[socket]]\nindex = 2\nbad_blocks = [1]\n");
    ExpectClean(r);
    const auto* read = Find(r, "read");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->ok);
    ASSERT_EQ(read->readSockets.size(), 4u);
    EXPECT_EQ(Find(r, "verify")->curDevOp, 13);
    for (int s = 0; s < 4; ++s) {
        ASSERT_TRUE(r.sockets[s].hasRead);
        EXPECT_EQ(r.sockets[s].readData, prepared_.image) << "socket index " << s;
    }
}

TEST_F(EndToEnd, ProgramFailureFailsOnlyThatSocket) {
    sim::JobResult r = Run(
        "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
        "image_pattern = \"counter\"\nimage_blocks = 2\n"
        "[settings]\n\"Bad block handling type\" = 1\n"
        "[[socket]]\nindex = 1\nprogram_fail = [[1, 7]]\n");
    ExpectClean(r);
    ASSERT_FALSE(r.failures.empty());
    EXPECT_EQ(int(r.failures[0].op), 3);
    EXPECT_EQ(r.failures[0].mask, 0x02);
    EXPECT_TRUE(r.sockets[1].failed);
    EXPECT_FALSE(r.sockets[1].passed);
    for (int s : {0, 2, 3}) EXPECT_TRUE(r.sockets[s].passed) << "socket index " << s;
    EXPECT_FALSE(r.passed());
}

// The host's own questions to the scheme (where a failure lies, what a
// socket showed at power-up, how far the program reaches) are answered
// beside the job: with and without them, the same failing jobs leave the
// same devices, the same bus accesses and the same simulated time, and the
// module reports the same.  One job erases the whole device, the other
// erases through its scheme.
TEST_F(Runner, QuestionsToTheSchemeMoveNothing) {
    struct Case {
        const char* name;
        std::string job;
        std::vector<std::pair<int, uint32_t>> physical;  // per failure report: socket index, physical block
    };
    const Case cases[] = {
        {"skip, whole-device erase",
         "device = \"small-page-3\"\nimage_pattern = \"counter\"\nimage_blocks = 6\n"
         "operations = [\"powerup\", \"erase\", \"program\", \"verify\"]\nafter_failure = \"next-operation\"\n" +
             std::string(kSkip) +
             "[[socket]]\nindex = 1\nbad_blocks = [1, 2]\nprogram_fail = [[4, 5]]\n"
             "[[socket]]\nindex = 2\nerase_fail = [3]\n"
             "[[socket]]\nindex = 3\nbad_blocks = [1]\nbit_flips = [{ block = 5, page = 9, byte = 100, bits = 4 }]\n",
         {{2, 3}, {1, 4}, {3, 5}}},
        {"erase through the scheme",
         "device = \"small-page-3\"\nimage_pattern = \"erased\"\nimage_blocks = 6\n"
         "operations = [\"powerup\", \"erase\", \"program\", \"verify\"]\nafter_failure = \"next-operation\"\n"
         "[settings]\n\"Bad block handling type\" = 0xFE\n"
         "[[socket]]\nindex = 1\nbad_blocks = [1]\nerase_fail = [3]\n"
         "[[socket]]\nindex = 3\nbad_blocks = [2]\nprogram_fail = [[4, 1]]\n",
         {{1, 3}, {3, 4}}},
    };
    struct Seen {
        sim::JobResult r;
        uint64_t accesses = 0;
        std::vector<std::vector<uint8_t>> devices;
    };
    for (const Case& c : cases) {
        Seen seen[2];
        for (int ask = 0; ask < 2; ++ask) {
            sim::RunOptions opt;
            opt.askScheme = ask == 1;
            opt.inspect = [&](const sim::Programmer& p) {
                seen[ask].accesses = p.RegisterAccesses();
                for (int s = 0; s < 4; ++s) seen[ask].devices.push_back(p.DumpDevice(s));
            };
            seen[ask].r = Run(c.job, opt);
        }
        const sim::JobResult &without = seen[0].r, &with = seen[1].r;
        EXPECT_EQ(with.simulatedNs, without.simulatedNs) << c.name;
        EXPECT_EQ(seen[1].accesses, seen[0].accesses) << c.name;
        EXPECT_TRUE(seen[1].devices == seen[0].devices) << c.name;
        EXPECT_EQ(with.eventLog, without.eventLog) << c.name;
        // The module's process prints beside the host's thread: the order
        // of a few lines differs from run to run, their set does not.
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(with.debugLines), sorted(without.debugLines)) << c.name;
        EXPECT_EQ(with.exceptions.size(), without.exceptions.size()) << c.name;
        ASSERT_EQ(with.failures.size(), c.physical.size()) << c.name;
        ASSERT_EQ(without.failures.size(), c.physical.size()) << c.name;
        for (size_t i = 0; i < c.physical.size(); ++i) {
            const sim::FailReport &a = with.failures[i], &b = without.failures[i];
            EXPECT_EQ(std::make_tuple(int(a.op), a.mask, a.address, a.data),
                      std::make_tuple(int(b.op), b.mask, b.address, b.data))
                << c.name << " report " << i;
            const auto [socket, block] = c.physical[i];
            EXPECT_EQ(a.mask, 1u << socket) << c.name << " report " << i;
            EXPECT_EQ(a.physical[socket], block) << c.name << " report " << i;
            EXPECT_EQ(b.physical[socket], sim::FailReport::kNoPhysical) << "asked nothing: " << c.name;
        }
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(with.sockets[s].failed, without.sockets[s].failed) << c.name << " socket index " << s;
            EXPECT_TRUE(without.sockets[s].powerUps.empty()) << "asked nothing: " << c.name;
            EXPECT_EQ(with.sockets[s].powerUps.size(), 1u) << c.name;
        }
    }
}

}  // namespace
