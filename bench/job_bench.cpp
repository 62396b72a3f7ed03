// A full-device job through the job runner, as `nandprog run` runs it: the
// module's device (2048 blocks of 64 pages of 2048 + 64 bytes) in four
// sockets with different factory bad blocks, "Skip Bad Blocks", power-up,
// identity check, erase, program, verify, power-down, windows of 8 blocks.
//
// Each image runs in a process of its own, so that its peak memory is its
// own.  Prints per image wall time, simulated time, peak resident memory and
// that as a ratio to one raw device (the bytes of every page of one device);
// the all-0xFF image file is written to $TMPDIR (or /tmp) and removed.
//
//   bench_job_bench [--image random|erased|ff-file|all] [--blocks N] [--fpga NAME]
//
// Exit code 0 when every job passed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "JobRunner.h"
#include "JobSpec.h"
#include "hw/Programmer.h"

namespace {

struct Options {
    std::string image = "all";
    uint32_t blocks = 2048;
    std::string fpga = "standard";
};

struct Figures {
    int passed = 0;
    double wallS = 0;
    double simS = 0;
    unsigned long long accesses = 0;
    unsigned long long storedPages = 0;
};

std::string JobText(const Options& o, const std::string& image, const std::string& file) {
    std::string t;
    if (image == "ff-file") t += "image = \"" + file + "\"\n";
    else t += "image_pattern = \"" + image + "\"\nimage_blocks = " + std::to_string(o.blocks) + "\n";
    t += "operations = [\"powerup\", \"idcheck\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n";
    t += "fpga = \"" + o.fpga + "\"\n";
    t += "[settings]\n\"Bad block handling type\" = 1\n";
    t += "[[socket]]\nindex = 0\nbad_blocks = [3]\n";
    t += "[[socket]]\nindex = 1\nbad_blocks = [16, 17]\n";
    t += "[[socket]]\nindex = 3\nbad_blocks = [1, 5, [100, 102]]\n";
    return t;
}

// Runs one job in this process (the child) and writes its figures to fd.
int RunOne(const Options& o, const std::string& image, const std::string& file, int fd) {
    Figures f;
    try {
        const auto w0 = std::chrono::steady_clock::now();
        sim::PreparedJob job =
            sim::PrepareJob(sim::ParseJobText(JobText(o, image, file), "/", "bench.toml"), sim::ImageHolding::Stream);
        sim::RunOptions opt;
        opt.keepReadData = false;
        opt.inspect = [&](const sim::Programmer& p) {
            f.accesses = p.RegisterAccesses();
            f.storedPages = p.StoredPages();
        };
        const sim::JobResult r = sim::RunJob(job, opt);
        f.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        f.simS = double(r.simulatedNs) * 1e-9;
        f.passed = r.passed() ? 1 : 0;
        if (!r.passed()) std::fprintf(stderr, "%s: the job did not pass%s%s\n", image.c_str(),
                                      r.fatal.empty() ? "" : ": ", r.fatal.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", image.c_str(), e.what());
    }
    return write(fd, &f, sizeof f) == ssize_t(sizeof f) ? 0 : 1;
}

bool WriteFfFile(const std::string& path, uint64_t bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<unsigned char> buf(1u << 20, 0xFF);
    for (uint64_t left = bytes; left;) {
        const size_t n = size_t(left < buf.size() ? left : buf.size());
        if (std::fwrite(buf.data(), 1, n, f) != n) {
            std::fclose(f);
            return false;
        }
        left -= n;
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--image")) o.image = argv[i + 1];
        else if (!std::strcmp(argv[i], "--blocks")) o.blocks = uint32_t(std::strtoul(argv[i + 1], nullptr, 0));
        else if (!std::strcmp(argv[i], "--fpga")) o.fpga = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--image random|erased|ff-file|all] [--blocks N] [--fpga NAME]\n", argv[0]);
            return 2;
        }
    }
    if (o.blocks < 103 || o.blocks > 2048) o.blocks = 2048;  // the bad blocks above lie below 103
    const sim::Geometry g;
    const uint64_t rawDevice = g.sectorOffset(g.sectors());
    const uint64_t imageBytes = uint64_t(o.blocks) * g.blockBytes();
    std::vector<std::string> images;
    if (o.image == "all") images = {"random", "erased", "ff-file"};
    else images = {o.image};

    const char* tmp = std::getenv("TMPDIR");
    const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/job_bench_ff_" + std::to_string(getpid()) + ".bin";
    bool ok = true;

    std::printf("full-device job: %s, %u of %u blocks, 4 sockets, Skip Bad Blocks, erase + program + verify, FPGA %s\n",
                g.name.c_str(), o.blocks, g.blocks, o.fpga.c_str());
    std::printf("one raw device: %.1f MB\n\n", double(rawDevice) / 1e6);
    std::printf("%-9s %8s %9s %10s %10s %14s %12s %s\n", "image", "wall s", "sim s", "peak MB", "peak/raw",
                "reg accesses", "stored pages", "");
    for (const std::string& image : images) {
        if (image == "ff-file" && !WriteFfFile(file, imageBytes)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            ok = false;
            continue;
        }
        int fds[2];
        if (pipe(fds) != 0) return 1;
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            _exit(RunOne(o, image, file, fds[1]));
        }
        close(fds[1]);
        Figures f;
        const bool got = pid > 0 && read(fds[0], &f, sizeof f) == ssize_t(sizeof f);
        close(fds[0]);
        int status = 0;
        struct rusage ru {};
        if (pid > 0) wait4(pid, &status, 0, &ru);
        if (image == "ff-file") std::remove(file.c_str());
        const double peak = double(ru.ru_maxrss) * 1024.0;  // kilobytes on Linux
        const bool passed = got && f.passed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ok = ok && passed;
        std::printf("%-9s %8.2f %9.3f %10.1f %10.3f %14llu %12llu %s\n", image.c_str(), f.wallS, f.simS, peak / 1e6,
                    peak / double(rawDevice), f.accesses, f.storedPages, passed ? "pass" : "FAIL");
    }
    return ok ? 0 : 1;
}
