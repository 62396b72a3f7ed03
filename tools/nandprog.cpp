// nandprog: plays the programmer's host firmware on the simulated board.
//
//   nandprog run JOB.toml [--out DIR] [--report FILE.json] [--debug]
//   nandprog schemes
//   nandprog devices
//
// `run` prints warnings (settings the module never read, image blocks
// beyond the scheme's program range), each operation with its answer, each
// socket (operator number and index) with pass or fail and its failure
// reports (logical and physical block), the event log, and a summary line.  Exit code: 0 when every socket in the job passed, 1 when
// one did not (or the module left memory behind), 2 for a bad command line
// or job file.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "BadBlockMgr.h"
#include "JobReport.h"
#include "JobRunner.h"
#include "JobSpec.h"
#include "LoadModule.h"
#include "TestDevices.h"

namespace {

// The texts are string literals, so the caller may keep the pointer and frees nothing. A code
// without a case gets the default text. ExceptionText prints the number beside it, so an unlisted
// code can still be told apart.
const char* ErrorMeaning(uint32_t code) {
    switch (code) {
        case 31: return "object arena exhausted";
        case 32: return "internal check failed";
        case 33: return "operation not implemented by this algorithm";
        case 37: return "controller board not recognised";
        case 39: return "argument out of range";
        case 40: return "block translation or page placement impossible";
        case 41: return "user data larger than the scheme allows";
        case 545: return "host work buffer too small or a required value missing";
        case 552: return "unsupported configuration";
        case 553: return "configuration, resource or data error";
        case 689: return "image stream seek failed";
        default: return "module error";
    }
}

// width is a minimum, filled with zeros, and longer values are not cut: Hex(0x1F, 4) gives 0x001F
// and Hex(0x12345, 4) gives 0x12345. The cast makes the argument match %llX wherever uint64_t is a
// different type.
std::string Hex(uint64_t v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%0*llX", width, static_cast<unsigned long long>(v));
    return b;
}

// Builds one line such as: error 39 (argument out of range) at file:120: "text". An empty file
// name becomes "?", and the quoted part depends on hasText, so a text that is present but empty
// still shows as "".
std::string ExceptionText(const sim::HostJobAbort& e) {
    std::ostringstream os;
    os << "error " << e.code << " (" << ErrorMeaning(e.code) << ") at " << (e.file.empty() ? "?" : e.file)
       << ":" << e.line;
    if (e.hasText) os << ": \"" << e.text << "\"";
    return os.str();
}

// A failure as the operator reads it.  The module reports a logical block
// (an erase of the whole device: a device block); where the socket's
// translation put it follows as the physical block.  socket >= 0: the line
// of that socket; -1: the report as a whole, with every socket's block.
std::string FailureText(const sim::FailReport& f, int socket = -1) {
    std::ostringstream os;
    const int op = int(f.op);
    os << sim::DevOpName(op) << " failed";
    // Program, verify, erase and blank-check failures carry a block and page.
    if (op == 1 || op == 2 || op == 3 || op == 5) {
        // For these operations the address packs two numbers: the block above bit 12 and the page
        // in the low 12 bits. Address 0x00005003 is therefore block 5, page 3. For other
        // operations only the raw address is printed at the end.
        const uint32_t block = f.address >> 12;
        os << " at " << (f.logicalBlock ? "logical" : "device") << " block " << block << " page "
           << (f.address & 0xFFF);
        // Only a logical block has a translation to show. A device block is already the physical
        // one, so nothing is added for it.
        if (f.logicalBlock) {
            std::string phys;
            for (int s = 0; s < 4; ++s) {
                // Bit s of the mask stands for socket index s. With a socket given, the other
                // indexes are skipped, and a socket whose bit is clear adds nothing, which can
                // leave phys empty and the physical part out.
                if (!(f.mask & (1u << s)) || (socket >= 0 && s != socket)) continue;
                if (!phys.empty()) phys += ", ";
                phys += f.physical[s] == sim::FailReport::kNoPhysical ? std::string("unknown")
                                                                       : std::to_string(f.physical[s]);
                // Operator numbers run against the index: index 0 is socket 4 and index 3 is
                // socket 1. In the form for one socket the number is left out, because PrintResult
                // has already printed it in the heading above.
                if (socket < 0) phys += " on socket " + std::to_string(4 - s);
            }
            if (!phys.empty()) os << ", physical block " << phys;
        }
    }
    os << " (address " << Hex(f.address, 8) << ", data " << Hex(f.data, 4) << ")";
    return os.str();
}

// The tests run from the strongest outcome to the weakest: not run, exception, simulation fault,
// then the answer itself. ok and result are looked at only once the earlier cases are ruled out,
// so a new outcome has to be placed with that order in mind.
std::string OperationLine(const sim::OperationResult& o) {
    std::ostringstream os;
    char name[16];
    // The name is padded to 11 columns so that the answers line up. The buffer holds 15 characters
    // and the terminator, and snprintf cuts a longer name instead of overrunning it.
    std::snprintf(name, sizeof name, "%-11s", o.name.c_str());
    os << "  " << name;
    if (!o.ran) {
        os << " not run (the job had ended)";
        return os.str();
    }
    if (o.exception) {
        os << " EXCEPTION " << ExceptionText(*o.exception);
        if (!o.injectedFault.empty()) os << "  [the job injected " << o.injectedFault << "]";
    } else if (!o.internalError.empty()) {
        os << " SIMULATION FAULT " << o.internalError;
    } else if (o.name == "idcheck") {
        // The comparisons use the exact operation names. A renamed operation would fall through to
        // the general case and print its numeric result.
        os << (o.ok ? " ok     (identity matches)" : " FAILED (identity check answered false)");
    } else if (o.name == "initialize" || o.name == "powerup" || o.name == "powerdown") {
        os << " ok";
    } else {
        os << (o.ok ? " ok    " : " FAILED") << " result " << o.result;
    }
    // Printed after any outcome except "not run", so an operation that ended in an exception also
    // shows how far it came, for example [3/8 windows]. A total of zero means there is nothing to
    // count.
    if (o.windows) os << "  [" << o.windowsDone << "/" << o.windows << " windows]";
    for (auto& [s, a] : o.readSockets) os << "  socket " << 4 - s << ": " << a;
    return os.str();
}

// Writes everything to stdout, while progress goes to stderr, so redirected output holds only the
// results. The sections are printed even when the job did not run. The summary comes last and
// repeats the verdict with a single reason.
void PrintResult(const sim::JobResult& r, const sim::PreparedJob& job, bool debug) {
    const auto& g = r.geometry;
    std::printf("Job %s\n", r.jobName.c_str());
    // A layout with sectors behind the blocks (OTP) counts the image in sectors.
    const char* units = g.extraSectors.empty() ? "blocks" : "sectors";
    std::string extra;
    if (!g.extraSectors.empty()) extra = ", then " + std::to_string(g.extraSectors.size()) + " OTP sectors";
    std::printf("  device %s: %u blocks of %u pages of %u + %u bytes%s; FPGA %s\n", r.device.c_str(), g.blocks,
                g.pagesPerBlock, g.mainBytes, g.spareBytes, extra.c_str(), r.fpga.c_str());
    // Zero image bytes means no image line at all. Otherwise the source shown is the file path
    // when no pattern is set, and the pattern's name when one is.
    if (r.imageBytes)
        std::printf("  image %llu bytes (%u %s, %s), windows of %u %s\n",
                    static_cast<unsigned long long>(r.imageBytes), r.imageBlocks, units,
                    job.spec.pattern == sim::ImagePattern::None ? job.spec.imagePath.c_str()
                                                                : sim::ImagePatternName(job.spec.pattern),
                    job.spec.windowBlocks, units);
    std::string inJob;
    for (auto& s : r.sockets)
        if (s.inJob) inJob += " " + std::to_string(s.number);
    std::printf("  sockets in the job:%s\n", inJob.empty() ? " none" : inJob.c_str());
    if (!r.settingsNotRead.empty()) {
        std::string names;
        for (auto& n : r.settingsNotRead) names += std::string(names.empty() ? "" : ", ") + "\"" + n + "\"";
        std::printf("  WARNING: not read by the module: %s\n", names.c_str());
    }
    // The range is a count, so the last logical block is one less: a range of 1000 prints as
    // 0..999.
    if (r.imageCut)
        std::printf("  WARNING: the image has %u blocks, the scheme programs %u (logical blocks 0..%u): image blocks "
                    "%u..%u (%u) reached no socket\n",
                    r.imageCut->imageBlocks, r.imageCut->programRange, r.imageCut->programRange - 1,
                    r.imageCut->first, r.imageCut->last, r.imageCut->count);

    if (!r.fatal.empty()) std::printf("\nJOB NOT RUN: %s\n", r.fatal.c_str());

    std::printf("\nOperations\n");
    for (auto& o : r.operations) std::printf("%s\n", OperationLine(o).c_str());

    std::printf("\nSockets\n");
    for (auto& s : r.sockets) {
        // passed is tested before failed. A socket in the job with neither flag was cut off before
        // a verdict and is shown as a failure, in agreement with the summary line, which lists it
        // under failed.
        const char* verdict = !s.inJob    ? (s.present ? "not in the job" : "empty, not in the job")
                              : s.passed  ? "PASS"
                              : s.failed  ? "FAIL"
                                          : "FAIL (the job did not complete)";
        std::printf("  Socket %d (index %d)  %s%s\n", s.number, s.index, verdict,
                    s.inJob ? ("  [" + sim::SocketStateName(s.state) + "]").c_str() : "");
        // s.failures holds indexes into r.failures, so one report with several mask bits can
        // appear under several sockets. Passing s.index limits the physical block to the one of
        // this socket.
        for (size_t i : s.failures) std::printf("      %s\n", FailureText(r.failures[i], s.index).c_str());
        if (s.violations) {
            std::printf("      %llu bus protocol violations on the device, first:\n",
                        static_cast<unsigned long long>(s.violations));
            for (auto& v : s.firstViolations) std::printf("        %s\n", v.c_str());
        }
    }
    if (r.fpgaViolations) {
        std::printf("  FPGA misused %llu times, first:\n", static_cast<unsigned long long>(r.fpgaViolations));
        for (auto& v : r.firstFpgaViolations) std::printf("    %s\n", v.c_str());
    }

    if (!r.failures.empty()) {
        std::printf("\nFailure reports, in order\n");
        // The same reports once more, now in the order of the list and without a socket argument,
        // so each names the physical block of every socket in its mask. A mask of 0x5 has bits 0
        // and 2 set and prints as sockets 4 2.
        for (auto& f : r.failures) {
            std::string sockets;
            for (int s = 0; s < 4; ++s)
                if (f.mask & (1u << s)) sockets += " " + std::to_string(4 - s);
            std::printf("  sockets%s: %s\n", sockets.c_str(), FailureText(f).c_str());
        }
    }

    std::printf("\nEvent log (%zu lines)\n", r.eventLog.size());
    for (auto& l : r.eventLog) {
        // Works on a copy because the result is const. Trailing line ends are removed since printf
        // adds its own; otherwise the log would show blank lines.
        std::string line = l;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::printf("  | %s\n", line.c_str());
    }
    if (debug) {
        std::printf("\nDebug output (%zu lines)\n", r.debugLines.size());
        for (auto& l : r.debugLines) std::printf("  : %s\n", l.c_str());
    }

    // The host figures count only when leakCheckApplies is set and are printed as zero otherwise.
    // The size_t(0) keeps both branches at the type %zu expects.
    if (r.leaked()) {
        std::printf("\nMODULE LEFT MEMORY BEHIND: %d arena blocks, %zu host allocations (%llu bytes)\n",
                    r.arenaBlocksLive, r.leakCheckApplies ? r.hostAllocationsLive : size_t(0),
                    static_cast<unsigned long long>(r.leakCheckApplies ? r.hostBytesLive : 0));
        for (auto& e : r.memoryErrors) std::printf("  %s\n", e.c_str());
    }
    // A job that ended before the object was created has nothing to destroy, hence the second
    // condition.
    if (!r.objectDestroyed && r.objectCreated) std::printf("\nTHE ALGORITHM OBJECT WAS NOT DESTROYED\n");
    for (auto& f : r.outputFiles) std::printf("wrote %s\n", f.c_str());
    for (auto& e : r.outputErrors) std::printf("not written: %s\n", e.c_str());

    // The line an operator reads.
    std::string passed, failed;
    for (auto& s : r.sockets) {
        if (!s.inJob) continue;
        (s.passed ? passed : failed) += " " + std::to_string(s.number);
    }
    // One reason is chosen, the first that fits: a fatal error, then the exception or simulation
    // fault that ended the job, then the first operation that ran and was not ok, and last a leak.
    // Operations that never ran are skipped, because they are a consequence and not the cause.
    std::string why;
    if (!r.fatal.empty()) {
        why = "job not run";
    } else if (r.endedByException) {
        for (auto& o : r.operations)
            if (o.exception) {
                why = "error " + std::to_string(o.exception->code) + " in " + o.name;
                break;
            } else if (!o.internalError.empty()) {
                why = "simulation fault in " + o.name;
                break;
            }
    } else {
        for (auto& o : r.operations)
            if (o.ran && !o.ok) {
                why = o.name + " failed";
                break;
            }
    }
    if (why.empty() && r.leaked()) why = "module left memory behind";
    std::printf("\n==== %s ====  passed:%s  failed:%s%s  [%.3f s on the programmer]\n",
                r.passed() ? "PASS" : "FAIL", passed.empty() ? " none" : passed.c_str(),
                failed.empty() ? " none" : failed.c_str(), why.empty() ? "" : ("  (" + why + ")").c_str(),
                double(r.simulatedNs) / 1e9);
}

// Runs the job, prints the results and returns the exit code. Usually it runs in the child that
// Run forks, where the return value becomes the process status, so it has to stay within 0 to 255.
int RunHere(sim::PreparedJob& job, const std::string& outDir, const std::string& reportPath, bool debug) {
    sim::RunOptions opt;
    opt.outDir = outDir;
    opt.keepReadData = false;  // --out streams it to readN.bin
    // Progress is shown only on a terminal; in a log file the carriage returns and escape
    // sequences would be clutter.
    const bool tty = isatty(fileno(stderr));
    if (tty) {
        // Each call rewrites the same line: \r goes back to the first column and \033[K clears
        // what the previous, perhaps longer, text left. w counts from zero, so w = 0 of n = 8
        // prints "window 1 of 8". No newline is written, hence the explicit flush.
        opt.progress = [](const std::string& op, uint32_t w, uint32_t n) {
            if (n)
                std::fprintf(stderr, "\r\033[K  %s: window %u of %u", op.c_str(), w + 1, n);
            else
                std::fprintf(stderr, "\r\033[K  %s ...", op.c_str());
            std::fflush(stderr);
        };
    }
    sim::JobResult r = sim::RunJob(job, opt);
    // Removes the last progress line so the results start on a clean row.
    if (tty) std::fprintf(stderr, "\r\033[K");

    PrintResult(r, job, debug);
    int rc = sim::ExitCodeFor(r);
    if (!reportPath.empty()) {
        std::ofstream f(reportPath, std::ios::trunc);
        f << sim::ReportJson(r).dump(2) << "\n";
        if (!f) {
            std::fprintf(stderr, "nandprog: --report: cannot write \"%s\"\n", reportPath.c_str());
            // Replaces the job's own code: even a job that passed ends with 2 when its report
            // could not be written.
            rc = 2;
        }
    }
    // Needed because the child leaves through _Exit, which does not flush stdio buffers; without
    // it, results redirected to a file could be lost. The report stream is already closed here by
    // the end of its block.
    std::fflush(stdout);
    std::fflush(stderr);
    return rc;
}

// Checks everything that can be checked before the job starts, so a bad job file or an unwritable
// target gives code 2 at once and not after a long run. The prepared job is built before the fork,
// and the child inherits it.
int Run(const std::string& jobPath, const std::string& outDir, const std::string& reportPath, bool debug) {
    sim::PreparedJob job;
    try {
        job = sim::PrepareJob(sim::ParseJobFile(jobPath), sim::ImageHolding::Stream);
    } catch (const sim::JobFileError& e) {
        std::fprintf(stderr, "nandprog: %s\n", e.what());
        return 2;
    }
    if (!outDir.empty()) {
        // A folder that is missing is made, with its parents.
        std::error_code ec;
        std::filesystem::create_directories(outDir, ec);
        // An error counts only if no directory is there afterwards; one that already exists is
        // accepted.
        if (ec && !std::filesystem::is_directory(outDir)) {
            std::fprintf(stderr, "nandprog: --out: cannot create \"%s\": %s\n", outDir.c_str(), ec.message().c_str());
            return 2;
        }
        // Creating a file shows whether the folder can be written, which its existence alone does
        // not. The probe is closed and then removed.
        std::ofstream probe(outDir + "/.nandprog-probe");
        if (!probe) {
            std::fprintf(stderr, "nandprog: --out: cannot write into \"%s\"\n", outDir.c_str());
            return 2;
        }
        probe.close();
        std::remove((outDir + "/.nandprog-probe").c_str());
    }
    // Append mode tests for write access without emptying an earlier report. The content is
    // replaced only when RunHere opens the file with trunc, after the job has ended.
    if (!reportPath.empty() && !std::ofstream(reportPath, std::ios::app)) {
        std::fprintf(stderr, "nandprog: --report: cannot write \"%s\"\n", reportPath.c_str());
        return 2;
    }

    // The job runs in a child process: a module that crashes the simulation
    // ends with a message and exit code 1, not with a dead command.
    std::fflush(stdout);
    // Both streams are emptied before the fork. Text still in a buffer would be copied into the
    // child and could be printed twice.
    std::fflush(stderr);
    pid_t child = fork();
    // Without a child the job still runs, in this process, but then a crash takes the command down
    // with it.
    if (child < 0) return RunHere(job, outDir, reportPath, debug);
    // _Exit ends the child without the exit handlers and static destructors that belong to the
    // parent's copy of the program.
    if (child == 0) std::_Exit(RunHere(job, outDir, reportPath, debug));
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only that case is repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal end passes the child's code through unchanged, so 0, 1 and 2 keep their meaning for
    // the caller. What follows handles a child ended by a signal.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The child may have died with a progress line still open on the terminal, so the message
    // starts on a fresh one.
    if (isatty(fileno(stderr))) std::fprintf(stderr, "\n");
    std::printf("\n==== FAIL ====  the job crashed the simulation (signal %d, %s); no report was written\n", sig,
                strsignal(sig));
    return 1;
}

int Schemes() {
    // Registration has to come first, since the count and the entries below are read from the
    // registry.
    BBSchemeRegisterAll();
    int n = BadBlockMgr::NumRegistered();
    std::printf("%d registered bad-block schemes (setting \"Bad block handling type\"):\n", n);
    for (int i = 0; i < n; ++i) {
        BadBlockMgr::BBQueryFn q = BadBlockMgr::RegisteredAt(i);
        void* name = nullptr;
        void* id = nullptr;
        // The order matters: q is tested before it is called, and each query must succeed before
        // its answer is used. A missing name is refused because it is printed with %s, while a
        // null id is allowed, as it reads as the number 0.
        if (!q || !q(BadBlockMgr::BB_QUERY_NAME, &name) || !q(BadBlockMgr::BB_QUERY_UNIQUE_ID, &id) || !name) {
            std::printf("  (entry %d does not answer)\n", i);
            continue;
        }
        // The query hands the id back as a number stored in the pointer itself, so it is converted
        // and never dereferenced. It is shown in decimal and hex: an id of 16 prints as 16 and
        // 0x010.
        unsigned v = unsigned(reinterpret_cast<uintptr_t>(id));
        std::printf("  %4u  0x%03X  %s\n", v, v, static_cast<const char*>(name));
    }
    return 0;
}

int Devices() {
    std::printf("devices of the simulated sockets (job key device):\n");
    for (const auto& d : sim::TestDevices())
        std::printf("  %-26s %s\n", d.name.c_str(), d.summary.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"nandprog: runs jobs on the simulated four-socket NAND programmer"};
    // Exactly one subcommand is demanded, so at most one of the tests after parsing can be true.
    app.require_subcommand(1);

    std::string job, outDir, report;
    bool debug = false;
    CLI::App* run = app.add_subcommand("run", "run a job file on the simulated programmer");
    run->add_option("job", job, "the job file (TOML)")->required();
    run->add_option("--out", outDir,
                    "write socketN.bin (and readN.bin after a read) into this directory, made when missing: "
                    "each file a raw device, every page main then spare in device order, erased bytes 0xFF "
                    "(a whole device per socket: 276 MB on the module's device, twice that with a read)");
    run->add_option("--report", report, "write the results as JSON to this file");
    run->add_flag("--debug", debug, "also print the module's debug output");
    CLI::App* schemes = app.add_subcommand("schemes", "list the registered bad-block schemes");
    CLI::App* devices = app.add_subcommand("devices", "list the devices a job may put into the sockets");

    // A mistyped command would otherwise be answered "A subcommand is
    // required" or with the arguments CLI11 did not expect.
    static const char* const kCommands[] = {"run", "schemes", "devices"};
    if (argc == 1) {
        std::fprintf(stderr, "nandprog: a command is required: run, schemes or devices (nandprog --help)\n");
        return 2;
    }
    // Arguments that start with a dash are left to CLI11, so --help still works. An empty first
    // argument has no dash and matches no command, so it is refused here.
    if (argv[1][0] != '-' &&
        std::none_of(std::begin(kCommands), std::end(kCommands), [&](const char* c) { return std::strcmp(argv[1], c) == 0; })) {
        std::fprintf(stderr, "nandprog: \"%s\" is not a command; the commands are run, schemes and devices "
                             "(nandprog --help)\n", argv[1]);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help by throwing; exit prints the text and returns 0 for it. Its
        // other codes are all mapped to 2, because 1 is reserved for a job that ran and did not
        // pass.
        int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    if (*run) return Run(job, outDir, report, debug);
    if (*schemes) return Schemes();
    if (*devices) return Devices();
    return 2;
}
