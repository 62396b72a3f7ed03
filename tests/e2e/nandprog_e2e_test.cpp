// The command-line host end to end: `nandprog run examples/skip4.toml
// --out DIR --report FILE`, its exit code, its JSON report and the device
// files it writes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "E2eFixture.h"

namespace e2e {
namespace {

using json = nlohmann::ordered_json;

// Finds the directory of the running test program through /proc/self/exe, so the result does not
// depend on the working directory. readlink adds no terminating zero, so the string is built from
// the returned length; a failed call falls back to ".".
std::string SelfDir() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, size_t(n));
    return p.substr(0, p.rfind('/'));
}

// Lists an object's keys in stored order. The ordered json type keeps them as they stand in the
// report, so comparing with a list checks their order as well as their names, and a key added to
// the report fails the test too.
std::vector<std::string> Keys(const json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
}

// A file that cannot be opened reads as an empty string, so a failure message can print it without
// a check first.
std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A socket file against the layout Skip Bad Blocks gives the example's
// image (8 blocks of the counter pattern): block by block, each page main
// then spare.
std::string SocketFileDiff(const std::string& path, const std::vector<uint32_t>& bad) {
    // Answers "" when the whole file matches, otherwise a text naming the first problem found;
    // blocks are read one at a time, so the whole device is never held in memory.
    std::ifstream f(path, std::ios::binary);
    if (!f) return "cannot open " + path;
    std::vector<std::vector<uint8_t>> image(8, std::vector<uint8_t>(kBlock));
    for (uint32_t l = 0; l < 8; ++l)
        for (uint32_t p = 0; p < kPages; ++p)
            for (uint32_t i = 0; i < kPage; ++i) image[l][p * kPage + i] = CounterByte(l, p, i);
    const std::vector<uint8_t> erased(kBlock, 0xFF);
    std::vector<uint8_t> marked(kBlock, 0xFF);
    // Offset kMain is spare byte 0 of page 0, the place of the factory mark; the rest of a bad
    // block stays 0xFF.
    marked[kMain] = 0x00;
    std::vector<uint8_t> got(kBlock);
    // Counts the good blocks passed so far, which is also the logical block due at the next good
    // one. With bad block 3, physical block 4 holds logical block 3, block 8 holds logical block
    // 7, and from block 9 on the device must be erased.
    uint32_t good = 0;
    for (uint32_t b = 0; b < kBlocks; ++b) {
        const bool isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
        const std::vector<uint8_t>& want = isBad ? marked : good < 8 ? image[good] : erased;
        if (!isBad) ++good;
        if (!f.read(reinterpret_cast<char*>(got.data()), std::streamsize(kBlock)))
            return "ends before block " + std::to_string(b);
        if (got != want) {
            // The blocks differ and have equal size, so this search stops inside them. Offset
            // 6272, for example, is reported as page 2, byte 2048: the first spare byte of that
            // page.
            size_t i = 0;
            while (got[i] == want[i]) ++i;
            return "block " + std::to_string(b) + " page " + std::to_string(i / kPage) + " differs at byte " +
                   std::to_string(i % kPage);
        }
    }
    // Reading exactly the last byte does not yet set end of file, so one more byte is peeked to
    // catch a file with data after the last block.
    if (f.peek() != EOF) return "longer than the device";
    return "";
}

using Nandprog = JobTest;

TEST_F(Nandprog, Skip4ExampleWithReportAndDeviceFiles) {
    // The host program is expected beside the test program; it is a build target of its own, so
    // its absence skips the test instead of failing it.
    const std::string bin = SelfDir() + "/nandprog";
    if (access(bin.c_str(), X_OK) != 0) GTEST_SKIP() << bin << " is not built (cmake --build ... --target nandprog)";
    // Four whole-device dumps take about 1.1 GB.
    std::error_code ec;
    // The error_code form does not throw; when the free space cannot be determined, the test runs
    // anyway.
    auto space = std::filesystem::space(dir_, ec);
    if (!ec && space.available < (3ull << 30)) GTEST_SKIP() << "less than 3 GB free for the device dumps";
    const std::string out = dir_ + "/out", report = dir_ + "/report.json", job = RepoDir() + "/examples/skip4.toml";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // The quotes keep paths with spaces whole in the shell. The two output streams go to separate
    // files, so the text checks below see standard output alone.
    const std::string cmd = "'" + bin + "' run '" + job + "' --out '" + out + "' --report '" + report + "' > '" +
                            dir_ + "/stdout.txt' 2> '" + dir_ + "/stderr.txt'";
    // system answers a wait status, not the exit code, so it must be taken apart with WIFEXITED
    // and WEXITSTATUS.
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(dir_ + "/stdout.txt") << ReadText(dir_ + "/stderr.txt");
    const std::string text = ReadText(dir_ + "/stdout.txt");
    EXPECT_NE(text.find("==== PASS ====  passed: 4 3 2 1  failed: none"), std::string::npos) << text;
    for (int s = 0; s < 4; ++s)
        EXPECT_NE(text.find("wrote " + out + "/socket" + std::to_string(s) + ".bin"), std::string::npos);

    // --- the report ---
    std::ifstream rf(report);
    // Stops here when the report is missing, since parsing an empty stream would throw.
    ASSERT_TRUE(rf) << "no report";
    json j = json::parse(rf);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"job", "device", "fpga", "image", "scheme", "settings",
                                                 "settings_not_read", "image_not_programmed", "passed", "fatal",
                                                 "ended_by_exception", "ended_early", "operations", "exceptions",
                                                 "failure_reports", "event_log", "debug", "sockets",
                                                 "fpga_violations", "first_fpga_violations", "simulated_ns",
                                                 "module"}));
    EXPECT_EQ(j["job"], job);
    EXPECT_EQ(j["device"], "H9DA2GG1GJMMMR");
    EXPECT_EQ(j["fpga"], "standard");
    EXPECT_EQ(j["image"], (json{{"bytes", 8 * kBlock}, {"blocks", 8}}));
    EXPECT_EQ(j["passed"], true);
    EXPECT_TRUE(j["fatal"].is_null());
    EXPECT_EQ(j["ended_by_exception"], false);
    EXPECT_EQ(j["ended_early"], false);
    EXPECT_EQ(j["exceptions"], json::array());
    EXPECT_EQ(j["failure_reports"], json::array());
    EXPECT_EQ(j["fpga_violations"], 0);
    EXPECT_EQ(j["scheme"], (json{{"number", 1}, {"name", "Skip Bad Blocks"}, {"setting", "Bad block handling type"}}));
    EXPECT_EQ(j["settings"], (json{{"Bad block handling type", 1}}));
    EXPECT_EQ(j["settings_not_read"], json::array());
    EXPECT_TRUE(j["image_not_programmed"].is_null());

    struct OpWant {
        const char* name;
        int curDevOp, result, windows;
    };
    // A result of 0 is not the general sign of success: idcheck answers 1, yet its "ok" must be
    // true like the others. Only program and verify go through the image in windows, two each for
    // its eight blocks.
    const OpWant ops[] = {{"initialize", 6, 0, 0}, {"powerup", 6, 0, 0}, {"idcheck", 0, 1, 0}, {"erase", 2, 0, 0},
                          {"program", 3, 0, 2},    {"verify", 10, 0, 2}, {"powerdown", 6, 0, 0}};
    ASSERT_EQ(j["operations"].size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const json& o = j["operations"][i];
        EXPECT_EQ(Keys(o), (std::vector<std::string>{"name", "cur_dev_op", "ran", "result", "ok", "windows",
                                                     "windows_done", "exception", "internal_error",
                                                     "injected_board_fault"}));
        EXPECT_EQ(o["name"], ops[i].name);
        EXPECT_EQ(o["cur_dev_op"], ops[i].curDevOp) << ops[i].name;
        EXPECT_EQ(o["ran"], true) << ops[i].name;
        EXPECT_EQ(o["ok"], true) << ops[i].name;
        EXPECT_EQ(o["result"], ops[i].result) << ops[i].name;
        EXPECT_EQ(o["windows"], ops[i].windows) << ops[i].name;
        EXPECT_EQ(o["windows_done"], ops[i].windows) << ops[i].name;
        EXPECT_TRUE(o["exception"].is_null()) << ops[i].name;
        EXPECT_TRUE(o["internal_error"].is_null()) << ops[i].name;
        EXPECT_TRUE(o["injected_board_fault"].is_null()) << ops[i].name;
    }

    const std::vector<std::string> log = j["event_log"].get<std::vector<std::string>>();
    for (const char* l : {"FPGA version (0x8; revision 0)\n", "Using standard FPGA (0x8)\n", "Skt4 bad blocks= < 1> 3,",
                          "Skt3 bad blocks= < 2> 16, 17,", "Skt2 bad blocks= < 0>",
                          "Skt1 bad blocks= < 5> 1, 5, 100, 101, 102,"})
        EXPECT_TRUE(LogHas(log, l)) << l;

    // Ordered by socket index, while the log names sockets the other way round: index 0 is Skt4
    // and index 3 is Skt1, that is, number = 4 - index.
    const std::vector<std::vector<uint32_t>> bad = {{3}, {16, 17}, {}, {1, 5, 100, 101, 102}};
    ASSERT_EQ(j["sockets"].size(), 4u);
    for (int s = 0; s < 4; ++s) {
        const json& k = j["sockets"][s];
        EXPECT_EQ(Keys(k), (std::vector<std::string>{"index", "number", "present", "in_job", "state", "failed",
                                                     "passed", "failure_reports", "device", "protocol_violations",
                                                     "first_protocol_violations", "bad_blocks_at_power_up",
                                                     "block_failures", "image_not_programmed"}));
        EXPECT_EQ(k["index"], s);
        EXPECT_EQ(k["number"], 4 - s);
        EXPECT_EQ(k["present"], true);
        EXPECT_EQ(k["in_job"], true);
        EXPECT_EQ(k["state"], "on");
        EXPECT_EQ(k["failed"], false);
        EXPECT_EQ(k["passed"], true);
        EXPECT_EQ(k["failure_reports"], json::array());
        EXPECT_EQ(k["protocol_violations"], 0);
        // One entry, because the job powers up once; "grown" stays empty as only the factory bad
        // blocks are found.
        EXPECT_EQ(k["bad_blocks_at_power_up"],
                  (json::array({{{"bad_blocks", bad[s]}, {"grown", json::array()}, {"found", bad[s].size()}}})))
            << "socket index " << s;
        EXPECT_EQ(k["block_failures"], json::array());
        EXPECT_TRUE(k["image_not_programmed"].is_null());
        const json& d = k["device"];
        EXPECT_EQ(Keys(d), (std::vector<std::string>{"programs", "erases", "page_reads", "program_fails", "erase_fails",
                                                     "refused_by_write_protect", "bad_block_erases"}));
        // Only the eight image blocks are programmed, 512 pages on each socket however many bad
        // blocks it has.
        EXPECT_EQ(d["programs"], 8 * 64) << "socket index " << s;
        // Bad blocks are left out of the erase: index 3 with five of them counts 2043 erases,
        // index 2 with none counts 2048.
        EXPECT_EQ(d["erases"], 2048 - bad[s].size()) << "socket index " << s;
        EXPECT_EQ(d["program_fails"], 0);
        EXPECT_EQ(d["erase_fails"], 0);
        EXPECT_EQ(d["bad_block_erases"], 0);
    }
    const json& m = j["module"];
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"object_created", "object_destroyed", "arena_blocks_live",
                                                 "host_allocations_live", "host_bytes_live", "memory_errors",
                                                 "leaked"}));
    EXPECT_EQ(m["object_created"], true);
    // The object must be gone and nothing it allocated still live once the job has ended.
    EXPECT_EQ(m["object_destroyed"], true);
    EXPECT_EQ(m["arena_blocks_live"], 0);
    EXPECT_EQ(m["host_allocations_live"], 0);
    EXPECT_EQ(m["memory_errors"], json::array());
    EXPECT_EQ(m["leaked"], false);

    // --- the device files: one per socket, no read files (no read ran) ---
    for (int s = 0; s < 4; ++s) {
        const std::string path = out + "/socket" + std::to_string(s) + ".bin";
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(uint64_t(st.st_size), uint64_t(kBlocks) * kBlock) << path;
        EXPECT_EQ(SocketFileDiff(path, bad[s]), "") << path;
        // Each dump is about 277 MB, so it is deleted as soon as it has been compared, even when
        // the comparison failed.
        std::remove(path.c_str());
        EXPECT_NE(access((out + "/read" + std::to_string(s) + ".bin").c_str(), F_OK), 0);
    }
}

}  // namespace
}  // namespace e2e
