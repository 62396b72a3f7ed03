// Jobs on the simulated four-socket programmer for the QMP scheme variants,
// and a scheme-level fixture for what a job on the module's own device
// cannot show (other page sizes, 16-bit buses, large bad-block counts).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "JobRunner.h"
#include "JobSpec.h"
#include "SimHost.h"
#include "bbm/BbmFixture.h"
#include "hw/Programmer.h"

namespace qv {

// The module's device as the host cuts the image.
constexpr uint32_t kMain = 2048;
constexpr uint32_t kSpare = 64;
constexpr uint32_t kPage = kMain + kSpare;
constexpr uint32_t kPages = 64;
constexpr uint64_t kBlockBytes = uint64_t(kPage) * kPages;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One partition as the job settings give it.
struct Part {
    uint32_t start = kNone;
    uint32_t end = kNone;
    uint32_t length = 0;
    uint32_t attribute = 0;
};

// The sixteen partitions' settings as TOML lines: parts[j] for slot j, the
// others unused (Start and End -1, Length 0).  prefix "QMP" or "IMP";
// attribute: also "... Attribute".
std::string PartitionSettings(const std::vector<Part>& parts, const std::string& prefix = "QMP",
                              bool attribute = false);
// The same as host settings for the scheme-level fixture.
void PartitionSetup(sim::JobSetup& setup, const std::vector<Part>& parts, const std::string& prefix = "QMP",
                    bool attribute = false);

// The counter image of image_pattern = "counter", written out by hand: main
// byte i of page p of block b is (b * 7 + p * 3 + i) & 0xFF, spare 0xFF.
uint8_t CounterByte(uint32_t block, uint32_t page, uint32_t byte);
std::vector<uint8_t> CounterImage(uint32_t blocks);
inline uint8_t* PageOf(std::vector<uint8_t>& img, uint32_t block, uint32_t page) {
    return img.data() + (uint64_t(block) * kPages + page) * kPage;
}
inline std::vector<uint8_t> PageCopy(const std::vector<uint8_t>& img, uint32_t block, uint32_t page) {
    const auto* p = img.data() + (uint64_t(block) * kPages + page) * kPage;
    return std::vector<uint8_t>(p, p + kPage);
}

// Hex of bytes [from, from + n) of v: "BA DD B1 0C".
std::string Hex(const std::vector<uint8_t>& v, size_t from, size_t n);
std::string Hex(const uint8_t* p, size_t n);

// A job: the scheme, its partitions and extra settings, the sockets' faults.
struct Job {
    uint32_t scheme = 0;
    std::vector<Part> parts;
    std::string prefix = "QMP";
    bool attribute = false;
    std::string settings;   // extra lines of [settings]
    std::string host;       // lines of [host]
    std::string sockets;    // [[socket]] tables
    std::string top;        // extra top-level lines
    std::vector<std::string> ops = {"powerup", "erase", "program", "verify", "powerdown"};
    uint32_t imageBlocks = 1;
};

class QmpJob : public ::testing::Test {
protected:
    // Runs the job; edit changes the counter image first, inspect looks at
    // the devices after the job.
    sim::JobResult Run(const Job& job, const std::function<void(std::vector<uint8_t>&)>& edit = {},
                       const std::function<void(const sim::Programmer&)>& inspect = {});
    // Every operation ran without exception and the module left nothing behind.
    static std::string Describe(const sim::JobResult& r);
    static bool LogHas(const sim::JobResult& r, const std::string& line);
    static bool LogContains(const sim::JobResult& r, const std::string& part);
    static bool DebugContains(const sim::JobResult& r, const std::string& part);
    static int DebugCount(const sim::JobResult& r, const std::string& part);
    static const sim::OperationResult* Find(const sim::JobResult& r, const std::string& name);

    sim::PreparedJob prepared_;
};

// Scheme-level: a scheme built by its registered number on a given geometry,
// with the job's settings.
class QmpScheme : public BbmFixture {
protected:
    // The host with these settings (and partitions), then the scheme the
    // setting "Bad block handling type" = id selects.
    BadBlockMgr* Build(uint32_t id, const std::vector<Part>& parts, const ::Geometry& g = ::Geometry(),
                       const std::string& prefix = "QMP", bool attribute = false);
    // The mark table as a vector up to and including its end code (at most
    // limit entries).
    static std::vector<u16> Table(BadBlockMgr* m, size_t limit = 512);
    // A window over img starting at image block 0.
    static ImagePageInfo Window(std::vector<uint8_t>& img);
    uint32_t AbortCode(const std::function<void()>& f, std::string* text = nullptr);
};

}  // namespace qv
