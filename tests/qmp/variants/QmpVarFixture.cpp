#include "QmpVarFixture.h"

#include <cstdio>
#include <sstream>

#include "stdnand.h"

namespace qv {

namespace {
void ForEachSetting(const std::vector<Part>& parts, const std::string& prefix, bool attribute,
                    const std::function<void(const std::string&, uint32_t)>& put) {
    for (uint32_t n = 1; n <= 16; ++n) {
        const Part p = n <= parts.size() ? parts[n - 1] : Part{};
        const std::string base = prefix + " Partition " + std::to_string(n) + " ";
        put(base + "Start", p.start);
        put(base + "End", p.end);
        put(base + "Length", p.length);
        if (attribute) put(base + "Attribute", p.attribute);
    }
}
}  // namespace

std::string PartitionSettings(const std::vector<Part>& parts, const std::string& prefix, bool attribute) {
    std::ostringstream os;
    ForEachSetting(parts, prefix, attribute,
                   [&](const std::string& name, uint32_t v) { os << '"' << name << "\" = " << v << "\n"; });
    return os.str();
}

void PartitionSetup(sim::JobSetup& setup, const std::vector<Part>& parts, const std::string& prefix, bool attribute) {
    ForEachSetting(parts, prefix, attribute, [&](const std::string& name, uint32_t v) { setup.values[name] = v; });
}

uint8_t CounterByte(uint32_t block, uint32_t page, uint32_t byte) {
    return uint8_t((block * 7 + page * 3 + byte) & 0xFF);
}

std::vector<uint8_t> CounterImage(uint32_t blocks) {
    std::vector<uint8_t> img(size_t(blocks) * kBlockBytes, 0xFF);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t p = 0; p < kPages; ++p) {
            uint8_t* pg = PageOf(img, b, p);
            for (uint32_t i = 0; i < kMain; ++i) pg[i] = CounterByte(b, p, i);
        }
    return img;
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        if (i) s += ' ';
        s += b;
    }
    return s;
}

std::string Hex(const std::vector<uint8_t>& v, size_t from, size_t n) {
    if (from >= v.size()) return "";
    if (from + n > v.size()) n = v.size() - from;
    return Hex(v.data() + from, n);
}

sim::JobResult QmpJob::Run(const Job& job, const std::function<void(std::vector<uint8_t>&)>& edit,
                           const std::function<void(const sim::Programmer&)>& inspect) {
    StdNand::ResetModuleStatics();
    std::ostringstream os;
    os << "image_pattern = \"counter\"\nimage_blocks = " << job.imageBlocks << "\nwindow_blocks = 4\n";
    os << "operations = [";
    for (size_t i = 0; i < job.ops.size(); ++i) os << (i ? ", " : "") << '"' << job.ops[i] << '"';
    os << "]\n" << job.top << "\n[settings]\n\"Bad block handling type\" = " << job.scheme << "\n";
    os << PartitionSettings(job.parts, job.prefix, job.attribute) << job.settings << "\n";
    if (!job.host.empty()) os << "[host]\n" << job.host << "\n";
    os << job.sockets << "\n";
    prepared_ = sim::PrepareJob(sim::ParseJobText(os.str(), ".", "qmpvar.toml"));
    // The generator's image and the hand-written one must agree.
    EXPECT_EQ(prepared_.image, CounterImage(job.imageBlocks));
    if (edit) edit(prepared_.image);
    sim::RunOptions opt;
    opt.inspect = inspect;
    return sim::RunJob(prepared_, opt);
}

std::string QmpJob::Describe(const sim::JobResult& r) {
    std::ostringstream os;
    if (!r.fatal.empty()) os << "fatal: " << r.fatal << "\n";
    for (auto& o : r.operations) {
        os << o.name << (o.ran ? "" : " (not run)") << " result " << o.result;
        if (o.exception) os << " exception " << o.exception->code << " " << o.exception->file << ": " << o.exception->text;
        os << "\n";
    }
    for (auto& f : r.failures) os << "fail op " << int(f.op) << " mask " << int(f.mask) << " addr " << f.address << "\n";
    for (auto& l : r.eventLog) os << "log: " << l << "\n";
    if (r.leaked()) os << "leaked\n";
    return os.str();
}

bool QmpJob::LogHas(const sim::JobResult& r, const std::string& line) {
    for (auto& l : r.eventLog)
        if (l == line) return true;
    return false;
}

bool QmpJob::LogContains(const sim::JobResult& r, const std::string& part) {
    for (auto& l : r.eventLog)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

bool QmpJob::DebugContains(const sim::JobResult& r, const std::string& part) { return DebugCount(r, part) > 0; }

int QmpJob::DebugCount(const sim::JobResult& r, const std::string& part) {
    int n = 0;
    for (auto& l : r.debugLines)
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

const sim::OperationResult* QmpJob::Find(const sim::JobResult& r, const std::string& name) {
    for (auto& o : r.operations)
        if (o.name == name) return &o;
    return nullptr;
}

BadBlockMgr* QmpScheme::Build(uint32_t id, const std::vector<Part>& parts, const ::Geometry& g,
                              const std::string& prefix, bool attribute) {
    setup_.values["Bad block handling type"] = id;
    PartitionSetup(setup_, parts, prefix, attribute);
    NewHost();
    return Select(g);
}

std::vector<u16> QmpScheme::Table(BadBlockMgr* m, size_t limit) {
    std::vector<u16> v;
    const u16* t = m->GetSpecialBBmark();
    if (!t) return v;
    for (size_t i = 0; i < limit; ++i) {
        v.push_back(t[i]);
        if (t[i] == 15) break;
    }
    return v;
}

ImagePageInfo QmpScheme::Window(std::vector<uint8_t>& img) {
    ImagePageInfo ipi{};
    ipi.beg_data_p = img.data();
    ipi.end_data_p = img.data() + img.size() - 1;
    ipi.beg_addr = 0;
    ipi.beg_addr_hi = 0;
    return ipi;
}

uint32_t QmpScheme::AbortCode(const std::function<void()>& f, std::string* text) {
    try {
        f();
    } catch (const sim::HostJobAbort& e) {
        if (text) *text = e.text;
        return e.code;
    }
    return 0;
}

}  // namespace qv
