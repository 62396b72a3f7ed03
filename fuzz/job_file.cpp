// Fuzz target of the job-file reader: the input is a job file.  Reading and
// preparing it must end either in a job or in JobFileError naming the key --
// never in another exception, a crash, or memory and time out of proportion
// to the file (a range is checked against the device before it is expanded,
// nesting is bounded before the TOML parser descends).  A job that is read
// holds only blocks, pages and bytes that exist on its device.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "JobRunner.h"
#include "JobSpec.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A generated image is as large as the device allows (a whole device is
// 276 MB); preparing one proves nothing the small ones do not.
constexpr uint32_t kLargestPreparedImage = 64;

void RunOne(const std::string& text) {
    sim::JobSpec spec;
    try {
        // Image paths resolve into a folder that does not exist.
        spec = sim::ParseJobText(text, "/nonexistent-fuzz-dir", "fuzz.toml");
    } catch (const sim::JobFileError& e) {
        const std::string what = e.what();
        Check(!e.key().empty());
        if (e.key() != "(syntax)") Check(what.find(e.key()) != std::string::npos);
        return;
    }
    const uint32_t deviceBlocks = spec.geometry.DeviceBlocks();
    Check(spec.sockets.size() == 4);
    for (const auto& s : spec.sockets) {
        Check(s.faults.factoryBadBlocks.size() <= deviceBlocks);
        Check(s.faults.eraseFails.size() <= deviceBlocks);
        for (uint32_t b : s.faults.factoryBadBlocks) Check(b < deviceBlocks);
        for (uint32_t b : s.faults.eraseFails) Check(b < deviceBlocks);
    }
    if (spec.pattern != sim::ImagePattern::None && spec.patternBlocks > kLargestPreparedImage) return;
    try {
        sim::PreparedJob job = sim::PrepareJob(spec);
        const uint32_t sectors = job.geometry.sectors();
        Check(job.imageBlocks <= sectors);
        Check(job.readBlocks <= sectors);
        for (const auto& s : job.spec.sockets) {
            for (const auto& g : s.faults.grownBadBlocks) Check(g.block < deviceBlocks);
            for (const auto& p : s.faults.programFails) Check(p.block < deviceBlocks && p.page < spec.geometry.pagesPerBlock);
            for (const auto& f : s.faults.bitFlips)
                Check(f.block < deviceBlocks && f.page < spec.geometry.pagesPerBlock && f.byte < spec.geometry.PageBytes());
        }
        for (const auto* ranges : {&job.spec.eraseDeselected, &job.spec.programDeselected})
            for (const auto& r : *ranges) Check(r.first <= r.last && r.last < sectors);
    } catch (const sim::JobFileError& e) {
        Check(!e.key().empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunOne(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
