#include "DeviceFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace devtest {

Device::Device(const std::string& name) : dev(sim::FindTestDevice(name)) {
    if (!dev) {
        ADD_FAILURE() << "no test device " << name;
        dev = &sim::TestDevices().front();
    }
    host = sim::HostGeometry(dev->definition);
}

std::vector<uint8_t> MarkedImage(const Device& d, uint32_t sectors) {
    const sim::Geometry& g = d.host;
    std::vector<uint8_t> img(g.sectorOffset(sectors), 0xFF);
    for (uint32_t s = 0; s < sectors; ++s)
        for (uint32_t p = 0; uint64_t(p) * g.pageBytes() < g.sectorBytes(s); ++p) {
            uint8_t* page = img.data() + g.sectorOffset(s) + uint64_t(p) * g.pageBytes();
            for (uint32_t i = 0; i < g.mainBytes; ++i) {
                const uint8_t v = uint8_t((s * 13 + p * 5 + i + 1) & 0xFF);
                page[i] = v == 0xFF ? 0x00 : v;
            }
            for (uint32_t j = 0; j < g.spareBytes; ++j)
                page[g.mainBytes + j] =
                    d.isMarkByte(g.mainBytes + j) ? uint8_t(0xFF) : uint8_t(0x40 + ((s * 3 + p + j) & 0x3F));
        }
    return img;
}

uint32_t LthGoodBlock(const std::vector<uint32_t>& bad, uint32_t l) {
    uint32_t phys = 0;
    for (uint32_t seen = 0;; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        if (seen == l) return phys;
        ++seen;
    }
}

std::string SkipLayoutDiff(const sim::Programmer& p, int socket, const Device& d, const std::vector<uint32_t>& bad,
                           const std::vector<uint8_t>& image, uint32_t blocks,
                           const std::vector<uint32_t>& notProgrammed, uint8_t markValue) {
    const sim::Geometry& g = d.host;
    const uint32_t pageBytes = uint32_t(g.pageBytes());
    const uint32_t imageBlocks =
        uint32_t(std::min<uint64_t>(g.blocks, (image.size() + g.blockBytes() - 1) / g.blockBytes()));
    const auto& markPages = d.dies().bbMarkPages;
    std::vector<uint8_t> want(pageBytes);
    std::ostringstream out;
    int shown = 0;
    uint32_t good = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        const bool isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
        const uint32_t logical = good;
        if (!isBad) ++good;
        const bool holds = !isBad && logical < imageBlocks &&
                           std::find(notProgrammed.begin(), notProgrammed.end(), logical) == notProgrammed.end();
        for (uint32_t pg = 0; pg < g.pagesPerBlock; ++pg) {
            std::fill(want.begin(), want.end(), 0xFF);
            if (isBad && std::find(markPages.begin(), markPages.end(), pg) != markPages.end()) {
                for (uint32_t i = 0; i < d.wordBytes(); ++i) want[d.markByte() + i] = markValue;
            } else if (holds) {
                const uint64_t at = uint64_t(logical) * g.blockBytes() + uint64_t(pg) * pageBytes;
                if (at < image.size())
                    std::memcpy(want.data(), image.data() + at, std::min<uint64_t>(pageBytes, image.size() - at));
            }
            const std::vector<uint8_t> got = p.ReadPage(socket, b, pg);
            if (got.size() != want.size() || !std::equal(got.begin(), got.end(), want.begin())) {
                if (shown++ < 4) {
                    size_t i = 0;
                    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
                    out << "socket index " << socket << " block " << b << " page " << pg << " ("
                        << (isBad ? "bad" : holds ? "logical " + std::to_string(logical) : "unused")
                        << ") differs at byte " << i;
                    if (i < got.size() && i < want.size())
                        out << " (0x" << std::hex << int(got[i]) << " instead of 0x" << int(want[i]) << std::dec
                            << ")";
                    out << "; ";
                }
            }
        }
    }
    if (shown > 4) out << shown << " pages differ in all";
    return out.str();
}

std::string BadBlockLine(int socketIndex, const std::vector<uint32_t>& bad) {
    char head[64];
    std::snprintf(head, sizeof head, "Skt%d bad blocks= <%2u>", 4 - socketIndex, unsigned(bad.size()));
    std::string line = head;
    for (uint32_t b : bad) line += " " + std::to_string(b) + ",";
    return line;
}

bool LogHas(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// ---------------------------------------------------------------------------

void DeviceJob::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    // A directory of its own per run: builds may run the suite side by side.
    std::string templ = ::testing::TempDir() + "devices_" + name + "_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr) << templ;
    dir_ = templ;
}

void DeviceJob::TearDown() {
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
}

std::string DeviceJob::WriteImage(const std::vector<uint8_t>& image, const std::string& name) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return path;
}

sim::PreparedJob DeviceJob::Prepare(const std::string& text) {
    return sim::PrepareJob(sim::ParseJobText(text, dir_, "job.toml"));
}

sim::JobResult DeviceJob::Run(sim::PreparedJob& job, std::function<void(const sim::Programmer&)> inspect) {
    sim::RunOptions opt;
    opt.inspect = std::move(inspect);
    return sim::RunJob(job, opt);
}

sim::JobResult DeviceJob::RunText(const std::string& text, std::function<void(const sim::Programmer&)> inspect) {
    sim::PreparedJob job = Prepare(text);
    return Run(job, std::move(inspect));
}

const sim::OperationResult* DeviceJob::Find(const sim::JobResult& r, const std::string& name) {
    for (const auto& o : r.operations)
        if (o.name == name) return &o;
    return nullptr;
}

std::string DeviceJob::Describe(const sim::JobResult& r) {
    std::ostringstream os;
    os << "job on " << r.device;
    if (!r.fatal.empty()) os << "\n  fatal: " << r.fatal;
    for (const auto& o : r.operations) {
        os << "\n  " << o.name << (o.ran ? "" : " (not run)") << " result " << o.result << (o.ok ? " ok" : " FAILED");
        if (o.exception)
            os << " exception " << o.exception->code << " at " << o.exception->file << ":" << o.exception->line
               << " " << o.exception->text;
        if (!o.internalError.empty()) os << " internal error: " << o.internalError;
    }
    for (const auto& f : r.failures)
        os << "\n  failure op " << int(f.op) << " mask 0x" << std::hex << int(f.mask) << " address 0x" << f.address
           << " data 0x" << f.data << std::dec;
    for (const auto& s : r.sockets) {
        if (s.violations) os << "\n  socket index " << s.index << ": " << s.violations << " violations";
        for (const auto& v : s.firstViolations) os << "\n    " << v;
    }
    for (const auto& v : r.firstFpgaViolations) os << "\n  FPGA: " << v;
    for (const auto& l : r.eventLog) os << "\n  | " << l;
    return os.str();
}

::testing::AssertionResult DeviceJob::Clean(const sim::JobResult& r) {
    bool ok = r.passed() && r.failures.empty() && r.fpgaViolations == 0;
    for (const auto& o : r.operations) ok = ok && o.ran && o.ok;
    for (const auto& s : r.sockets) ok = ok && s.violations == 0;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(r);
}

}  // namespace devtest
