// nandprog as a user runs it: the built command with a job file and its
// options, its exit code, what it prints, the JSON report and the device
// files.  Under the sanitizer build the command runs sanitized as well, and
// a sanitizer report ends it with a crash instead of the exit code asked for.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ToolsFixture.h"

#ifndef NANDPROG_PATH
#error "the tool's tests need the path of nandprog (NANDPROG_PATH)"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define NANDPROG_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NANDPROG_UNDER_ASAN 1
#endif
#endif

namespace {

using json = nlohmann::json;

struct Outcome {
    int exit = -1;          // exit code; -1 when it did not exit
    int signal = 0;         // the signal that ended it
    bool timedOut = false;  // killed by the watchdog
    long maxRssKb = 0;      // peak resident memory
    std::string out, err;
};

class NandprogCommand : public ToolsFixture {
protected:
    // Runs nandprog with args in the scratch directory.  A command that has
    // not ended after timeoutS is killed: a job that runs away must fail
    // the test, not hold the machine.  Outside AddressSanitizer (which
    // reserves terabytes of address space) the command also gets an
    // address-space limit, so that one cannot take the machine's memory
    // either.
    Outcome Run(const std::vector<std::string>& args, int timeoutS = 120) {
        Outcome o;
        const std::string outPath = dir_ + "/.stdout", errPath = dir_ + "/.stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            const int fo = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int fe = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fo < 0 || fe < 0 || dup2(fo, 1) < 0 || dup2(fe, 2) < 0) _exit(127);
#ifndef NANDPROG_UNDER_ASAN
            const rlim_t limit = rlim_t(4) << 30;
            rlimit rl{limit, limit};
            setrlimit(RLIMIT_AS, &rl);
#endif
            std::vector<char*> argv;
            std::string bin = NANDPROG_PATH;
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        EXPECT_GT(pid, 0);
        if (pid <= 0) return o;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
        int status = 0;
        rusage ru{};
        for (;;) {
            const pid_t r = wait4(pid, &status, WNOHANG, &ru);
            if (r == pid) break;
            if (std::chrono::steady_clock::now() > end) {
                o.timedOut = true;
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &ru);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (WIFEXITED(status)) o.exit = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
        o.maxRssKb = ru.ru_maxrss;
        o.out = Text(outPath);
        o.err = Text(errPath);
        return o;
    }

    std::string Text(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    json Report(const std::string& path) {
        std::ifstream f(path);
        EXPECT_TRUE(f) << "no report " << path;
        return f ? json::parse(f) : json();
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
};

// --- Bad values that would cost memory or time out of proportion ----------

struct HugeCase {
    const char* name;
    std::string body;  // after `operations`
    const char* ops;
    const char* message;  // the whole message after "nandprog: "
};

std::vector<HugeCase> HugeCases() {
    const char* powerup = "operations = [\"powerup\"]\n";
    return {
        {"FactoryBadBlockRange", "[[socket]]\nindex = 1\nbad_blocks = [[0, 4294967295]]\n", powerup,
         "job.toml:4: socket[1].bad_blocks: block 4294967295 is beyond the device's last block 2047"},
        {"EraseFailRange", "[[socket]]\nindex = 2\nerase_fail = [7, [0, 4294967295]]\n", powerup,
         "job.toml:4: socket[2].erase_fail: block 4294967295 is beyond the device's last block 2047"},
        {"EraseDeselectedRange", "[host]\nerase_deselected = [[0, 4294967295]]\n", powerup,
         "job.toml: host.erase_deselected: block 4294967295 is beyond the device's last block 2047"},
        {"ProgramDeselectedRange", "[host]\nprogram_deselected = [[0, 4294967295]]\n", powerup,
         "job.toml: host.program_deselected: block 4294967295 is beyond the device's last block 2047"},
        {"GrownBadBlockWithHugeCount",
         "[[socket]]\nindex = 0\ngrown_bad_blocks = [{ block = 4294967295, count = 1099511627776 }]\n", powerup,
         "job.toml: socket[0].grown_bad_blocks: block 4294967295 is beyond the device's last block 2047"},
        {"BitFlipBlock", "[[socket]]\nindex = 3\nbit_flips = [{ block = 4294967295, page = 0, byte = 0, bits = 1 }]\n",
         powerup, "job.toml: socket[3].bit_flips: block 4294967295 is beyond the device's last block 2047"},
        {"PatternImageLargerThanTheDevice", "image_pattern = \"counter\"\nimage_blocks = 1048576\n",
         "operations = [\"program\"]\n", "job.toml: image_blocks: 1048576 blocks do not fit the device's 2048"},
        {"PatternImageBeyondTheKeysRange", "image_pattern = \"zeros\"\nimage_blocks = 4294967295\n",
         "operations = [\"program\"]\n", "job.toml:3: image_blocks: value 4294967295 is out of range 1..1048576"},
        {"ReadLargerThanTheDevice", "read_blocks = 1048576\n", "operations = [\"read\"]\n",
         "job.toml: read_blocks: 1048576 blocks do not fit the device's 2048"},
        {"NestingDeeperThanAnyJob", "x = " + std::string(200000, '[') + "\n", powerup,
         "job.toml:2: arrays, tables or dotted keys nested deeper than 64 levels"},
    };
}

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class HugeValues : public NandprogCommand, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeValues, EndAtOnceWithExitTwoAndOneLineNamingTheKey) {
    const HugeCase& c = GetParam();
    Write("job.toml", std::string(c.ops) + c.body);
    const Outcome o = Run({"run", "job.toml"}, 30);
    ASSERT_FALSE(o.timedOut) << "the job file was not refused at once";
    EXPECT_EQ(o.exit, 2) << "signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.err, std::string("nandprog: ") + c.message + "\n");
    EXPECT_EQ(o.out, "");
    // Expanding the range or building the image would take gigabytes.
    EXPECT_LT(o.maxRssKb, 512L * 1024) << "peak resident memory in KiB";
}

INSTANTIATE_TEST_SUITE_P(Table, HugeValues, ::testing::ValuesIn(HugeCases()),
                         [](const ::testing::TestParamInfo<HugeCase>& i) { return std::string(i.param.name); });

// --- The image beyond the scheme's program range ---------------------------

// Main byte i of page p of image block b in the counter pattern; spare 0xFF.
uint8_t CounterByte(uint32_t b, uint32_t p, uint32_t i) { return uint8_t(b * 7 + p * 3 + i); }

constexpr uint32_t kSmallMain = 512, kSmallPage = 528, kSmallPages = 32, kSmallBlock = kSmallPage * kSmallPages;

std::string BlockDiff(const std::vector<uint8_t>& dev, uint32_t physical, int imageBlock) {
    if (dev.size() < uint64_t(physical + 1) * kSmallBlock) return "the file ends before block " + std::to_string(physical);
    for (uint32_t p = 0; p < kSmallPages; ++p)
        for (uint32_t i = 0; i < kSmallPage; ++i) {
            const uint8_t want = imageBlock >= 0 && i < kSmallMain ? CounterByte(uint32_t(imageBlock), p, i) : 0xFF;
            const uint8_t got = dev[uint64_t(physical) * kSmallBlock + p * kSmallPage + i];
            if (got != want)
                return "block " + std::to_string(physical) + " page " + std::to_string(p) + " byte " +
                       std::to_string(i) + ": " + std::to_string(got) + ", not " + std::to_string(want);
        }
    return "";
}

// A whole-device image with Skip Bad Blocks: the scheme programs the device's
// blocks less "BB: max allowed" (20 on this device); the rest of the image
// reaches no socket.  The job passes, and says so.
TEST_F(NandprogCommand, ImageBeyondTheProgramRangeIsNamedInTheOutputAndTheReport) {
    Write("job.toml", R"(device = "small-page-3"
image_pattern = "counter"
image_blocks = 1024
operations = ["powerup", "erase", "program", "verify"]
[settings]
"Bad block handling type" = 1
[[socket]]
index = 2
in_job = false
[[socket]]
index = 3
bad_blocks = [7]
)");
    // The folder for the device files does not exist yet.
    const Outcome o = Run({"run", "job.toml", "--out", "dumps/fresh/run1", "--report", "r.json"});
    ASSERT_EQ(o.exit, 0) << "signal " << o.signal << "\n" << o.out << o.err;
    EXPECT_NE(o.out.find("\n  WARNING: the image has 1024 blocks, the scheme programs 1004 (logical blocks 0..1003): "
                         "image blocks 1004..1023 (20) reached no socket\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("==== PASS ====  passed: 4 3 1  failed: none"), std::string::npos) << o.out;

    const json r = Report(dir_ + "/r.json");
    EXPECT_EQ(r["image_not_programmed"], (json{{"program_range_blocks", 1004}, {"image_blocks", 1024},
                                               {"first", 1004}, {"last", 1023}, {"blocks", 20}}));
    const json cut{{"first", 1004}, {"last", 1023}, {"blocks", 20}};
    for (int s : {0, 1, 3}) EXPECT_EQ(r["sockets"][s]["image_not_programmed"], cut) << "socket index " << s;
    EXPECT_TRUE(r["sockets"][2]["image_not_programmed"].is_null()) << "a socket out of the job received nothing";

    // On the devices: the last programmed image block, then erased blocks.
    const std::vector<uint8_t> good = ReadBytes(dir_ + "/dumps/fresh/run1/socket0.bin");
    ASSERT_EQ(good.size(), uint64_t(1024) * kSmallBlock);
    EXPECT_EQ(BlockDiff(good, 1003, 1003), "");
    for (uint32_t b = 1004; b < 1024; ++b) ASSERT_EQ(BlockDiff(good, b, -1), "");
    // Socket index 3 skips its bad block 7: image block 1003 sits in block 1004.
    const std::vector<uint8_t> skipped = ReadBytes(dir_ + "/dumps/fresh/run1/socket3.bin");
    EXPECT_EQ(BlockDiff(skipped, 6, 6), "");
    EXPECT_EQ(BlockDiff(skipped, 8, 7), "");
    EXPECT_EQ(BlockDiff(skipped, 1004, 1003), "");
    for (uint32_t b = 1005; b < 1024; ++b) ASSERT_EQ(BlockDiff(skipped, b, -1), "");
}

TEST_F(NandprogCommand, AnImageInsideTheProgramRangeGivesNoWarning) {
    Write("job.toml", R"(device = "small-page-3"
image_pattern = "counter"
image_blocks = 1004
operations = ["powerup", "erase", "program"]
[settings]
"Bad block handling type" = 1
)");
    const Outcome o = Run({"run", "job.toml", "--report", "r.json"});
    ASSERT_EQ(o.exit, 0) << o.out << o.err;
    EXPECT_EQ(o.out.find("WARNING"), std::string::npos) << o.out;
    const json r = Report(dir_ + "/r.json");
    EXPECT_TRUE(r["image_not_programmed"].is_null());
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(r["sockets"][s]["image_not_programmed"].is_null());
}

// --- --out ----------------------------------------------------------------

TEST_F(NandprogCommand, OutThatCannotBeMadeIsABadCommandLine) {
    Write("job.toml", "operations = [\"powerup\"]\n");
    Write("plain-file", "x");
    const Outcome o = Run({"run", "job.toml", "--out", "plain-file/dumps"});
    EXPECT_EQ(o.exit, 2);
    EXPECT_EQ(o.err.rfind("nandprog: --out: cannot create \"plain-file/dumps\": ", 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
}

// --- The report: scheme, settings, bad blocks, logical and physical blocks --

// Each socket fails in its own way on a device whose bad blocks move the
// logical blocks: socket 3 (index 1) skips blocks 1 and 2, socket 1
// (index 3) block 1.  Socket 4 (index 0) grows a bad block at the first
// power-off, which the second power-up lists.
const char* const kFaultJob = R"(device = "small-page-3"
image_pattern = "counter"
image_blocks = 6
operations = ["powerup", "erase", "powerdown", "powerup", "program", "verify"]
after_failure = "next-operation"
[settings]
"Bad block handling type" = 1
"Verify Level" = 50
"Verify Levle" = 50
[[socket]]
index = 0
grown_bad_blocks = [{ block = 9, after = "power-off" }]
[[socket]]
index = 1
bad_blocks = [1, 2]
program_fail = [[4, 5]]
[[socket]]
index = 2
erase_fail = [3]
[[socket]]
index = 3
bad_blocks = [1]
bit_flips = [{ block = 5, page = 9, byte = 100, bits = 0x04 }]
)";

TEST_F(NandprogCommand, ReportCarriesSchemeSettingsPowerUpBadBlocksAndBothBlockNumbers) {
    Write("job.toml", kFaultJob);
    const Outcome o = Run({"run", "job.toml", "--report", "r.json"});
    ASSERT_EQ(o.exit, 1) << "signal " << o.signal << "\n" << o.out << o.err;
    const json r = Report(dir_ + "/r.json");

    EXPECT_EQ(r["scheme"], (json{{"number", 1}, {"name", "Skip Bad Blocks"}, {"setting", "Bad block handling type"}}));
    EXPECT_EQ(r["settings"], (json{{"Bad block handling type", 1}, {"Verify Level", 50}, {"Verify Levle", 50}}));

    // Factory and grown bad blocks per power-up; a socket already out of the
    // job is not scanned again.
    const json none{{"bad_blocks", json::array()}, {"grown", json::array()}, {"found", 0}};
    const json skip12{{"bad_blocks", json::array({1, 2})}, {"grown", json::array()}, {"found", 2}};
    const json skip1{{"bad_blocks", json::array({1})}, {"grown", json::array()}, {"found", 1}};
    EXPECT_EQ(r["sockets"][0]["bad_blocks_at_power_up"],
              json::array({none, json{{"bad_blocks", json::array({9})}, {"grown", json::array({9})}, {"found", 1}}}));
    EXPECT_EQ(r["sockets"][1]["bad_blocks_at_power_up"], json::array({skip12, skip12}));
    EXPECT_EQ(r["sockets"][2]["bad_blocks_at_power_up"], json::array({none, nullptr}));
    EXPECT_EQ(r["sockets"][3]["bad_blocks_at_power_up"], json::array({skip1, skip1}));

    // Every failure as the module reports it and where each socket's
    // translation put it.  The erase covers the whole device: its block is
    // a device block, not a logical one.
    struct Want {
        const char* op;
        json logical;
        int number, index, physical;
        uint32_t page;
    };
    const Want want[] = {
        {"erase", nullptr, 2, 2, 3, 0},
        {"program", 2, 3, 1, 4, 5},
        {"verify", 4, 1, 3, 5, 9},
    };
    ASSERT_EQ(r["failure_reports"].size(), std::size(want)) << r["failure_reports"].dump(1);
    for (size_t i = 0; i < std::size(want); ++i) {
        const json& f = r["failure_reports"][i];
        const Want& w = want[i];
        EXPECT_EQ(f["op_name"], w.op);
        EXPECT_EQ(f["logical_block"], w.logical) << w.op;
        EXPECT_EQ(f["physical_blocks"], json::array({{{"number", w.number}, {"index", w.index}, {"block", w.physical}}}))
            << w.op;
        EXPECT_EQ(r["sockets"][w.index]["block_failures"],
                  json::array({{{"report", i}, {"op_name", w.op}, {"logical_block", w.logical},
                                {"physical_block", w.physical}, {"page", w.page}}}))
            << w.op;
    }
    EXPECT_EQ(r["sockets"][0]["block_failures"], json::array());

    // The text labels the module's block as logical (or as a device block).
    for (const char* line : {
             "      program failed at logical block 2 page 5, physical block 4 (address 0x00002005, data 0x00C0)",
             "      verify failed at logical block 4 page 9, physical block 5 (address 0x00004009, data 0x00FF)",
             "      erase failed at device block 3 page 0 (address 0x00003000, data 0x00C0)",
             "  sockets 3: program failed at logical block 2 page 5, physical block 4 on socket 3 (address 0x00002005, "
             "data 0x00C0)",
         }) {
        const auto lines = Lines(o.out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << o.out;
    }
}

// A misspelt optional setting is listed once, a setting the module reads
// is not.
TEST_F(NandprogCommand, SettingsTheModuleNeverReadAreWarnedOnce) {
    Write("job.toml", kFaultJob);
    const Outcome o = Run({"run", "job.toml", "--report", "r.json"});
    ASSERT_EQ(o.exit, 1) << o.out << o.err;
    const auto lines = Lines(o.out);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("not read by the module") != std::string::npos; }),
              1)
        << o.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  WARNING: not read by the module: \"Verify Levle\""), lines.end())
        << o.out;
    EXPECT_EQ(Report(dir_ + "/r.json")["settings_not_read"], json::array({"Verify Levle"}));
}

// --- Clear words for the command line and board faults ---------------------

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // all of stderr; "$DIR" stands for the scratch directory
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandErrors : public NandprogCommand, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandErrors, ExitTwoWithWhatWasWrong) {
    const CommandCase& c = GetParam();
    ASSERT_EQ(mkdir((dir_ + "/jobs.toml").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir_ + "/fifo.toml").c_str(), 0644), 0);
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (a.find("$DIR") == 0) a = dir_ + a.substr(4);
        args.push_back(a);
    }
    // A FIFO with no writer would block a command that opened it.
    const Outcome o = Run(args, 30);
    ASSERT_FALSE(o.timedOut);
    EXPECT_EQ(o.exit, 2) << o.err;
    std::string want = c.err;
    if (want.find("$DIR") != std::string::npos) want.replace(want.find("$DIR"), 4, dir_);
    EXPECT_EQ(o.err, want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandErrors,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"MistypedCommand", {"runn", "job.toml"},
         "nandprog: \"runn\" is not a command; the commands are run, schemes and devices (nandprog --help)\n"},
        {"NoCommand", {}, "nandprog: a command is required: run, schemes or devices (nandprog --help)\n"},
        {"JobIsADirectory", {"run", "jobs.toml"}, "nandprog: jobs.toml: is not a regular file\n"},
        {"JobIsAFifo", {"run", "$DIR/fifo.toml"}, "nandprog: $DIR/fifo.toml: is not a regular file\n"},
        {"NoSuchJob", {"run", "missing.toml"}, "nandprog: missing.toml: no such job file\n"},
    }),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

// The module's error 553 has no text of its own; the image-stream loader
// error the job injected is named next to it.
TEST_F(NandprogCommand, InjectedBoardFaultIsNamedNextToTheTextless553) {
    Write("job.toml", R"(image_pattern = "counter"
image_blocks = 4
operations = ["powerup", "erase", "program"]
fpga = "hyper-rush"
page_mode = 4
[settings]
"Bad block handling type" = 1
[board]
loader_error_bits = 0x800
)");
    const Outcome o = Run({"run", "job.toml", "--report", "r.json"});
    ASSERT_EQ(o.exit, 1) << "signal " << o.signal << "\n" << o.out << o.err;
    bool named = false;
    for (const std::string& l : Lines(o.out))
        if (l.rfind("  program     EXCEPTION error 553 ", 0) == 0)
            named = l.find("  [the job injected board.loader_error_bits = 0x800 (at load 1)]") != std::string::npos;
    EXPECT_TRUE(named) << o.out;
    const json r = Report(dir_ + "/r.json");
    const json& program = r["operations"][3];
    ASSERT_EQ(program["name"], "program");
    EXPECT_EQ(program["exception"]["code"], 553);
    EXPECT_TRUE(program["exception"]["text"].is_null());
    EXPECT_EQ(program["injected_board_fault"], "board.loader_error_bits = 0x800 (at load 1)");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(r["operations"][i]["injected_board_fault"].is_null());
}

}  // namespace
