/*
 * Gives the end-to-end tests their image builders, dump checks, log searches and two ways to
 * exercise the module. JobTest works from outside: job text is parsed, prepared and run in a
 * temporary directory, and the result is searched afterwards. ModuleTest calls the algorithm
 * object directly: SetUp clears process-wide state and registers two test schemes, Start or
 * StartWith connects a simulated board and host, and Destroy ends with leak checks. The schemes
 * read their behaviour from the shared objects behind Allowances() and Marking(), which SetUp puts
 * back to defaults, so a test changes them after that.
 */
#include "E2eFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "LM_Phapi.h"
#include "LoadModule.h"
#include "hw/RegIo.h"
#include "os/OseHost.h"

namespace e2e {

// __FILE__ holds the path as the compiler was given it. "/a/b/tests/e2e/E2eFixture.cpp" yields
// "/a/b"; a relative "tests/e2e/E2eFixture.cpp" has no leading slash to match and yields ".",
// which is right only when running from the repository root.
std::string RepoDir() {
    std::string f = __FILE__;
    auto at = f.rfind("/tests/e2e/");
    return at == std::string::npos ? std::string(".") : f.substr(0, at);
}

// Sums wrap at 256: block 2, page 3, byte 250 gives 14 + 9 + 250 = 273, stored as 17. Spare bytes
// read as erased.
uint8_t CounterByte(uint32_t block, uint32_t page, uint32_t byte) {
    if (byte >= kMain) return 0xFF;
    return uint8_t((block * 7 + page * 3 + byte) & 0xFF);
}

std::vector<uint8_t> PlainImage(uint32_t blocks) {
    std::vector<uint8_t> img(blocks * kBlock, 0xFF);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t p = 0; p < kPages; ++p) {
            uint8_t* page = PageOf(img, b, p);
            for (uint32_t i = 0; i < kMain; ++i) {
                const uint8_t v = uint8_t((b * 13 + p * 5 + i + 1) & 0xFF);
                // No main byte may equal the erased value, or an unprogrammed byte could pass for
                // a programmed one. In block 0 page 0, byte 254 computes to 0xFF and becomes 0x00;
                // byte 255 wraps to 0x00 by itself.
                page[i] = v == 0xFF ? 0x00 : v;
            }
        }
    return img;
}

// Counts good blocks from 0, whatever the order of the list. With bad = {1, 6}, l = 1 gives block
// 2 and l = 5 gives block 7. There is no upper limit, so the result can lie past the end of the
// device.
uint32_t LthGoodBlock(const std::vector<uint32_t>& bad, uint32_t l) {
    uint32_t phys = 0;
    for (uint32_t seen = 0;; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        if (seen == l) return phys;
        ++seen;
    }
}

// Returns an empty string when the dump matches. Expected are image blocks in order on the good
// blocks, markValue in the first spare byte of page 0 of each bad block, and erased bytes
// everywhere else. Pages are identified only by counting callbacks, so the dump must deliver them
// in ascending order.
std::string SkipLayoutDiff(const sim::Programmer& p, int socket, const std::vector<uint32_t>& bad,
                           const std::vector<uint8_t>& image, uint8_t markValue) {
    const uint32_t imageBlocks = uint32_t((image.size() + kBlock - 1) / kBlock);
    std::vector<uint8_t> erased(kPage, 0xFF), mark(kPage, 0xFF), fromImage(kPage, 0xFF);
    mark[kMain] = markValue;
    std::ostringstream out;
    int shown = 0;
    uint64_t pageNo = 0;
    uint32_t good = 0;     // good blocks before the current one
    bool isBad = false;
    uint32_t logical = 0;  // valid when the block holds an image block
    bool holds = false;
    p.DumpDevice(socket, [&](const uint8_t* got, size_t bytes) {
        const uint32_t b = uint32_t(pageNo / kPages), pg = uint32_t(pageNo % kPages);
        ++pageNo;
        // Decided once at a block's first page and kept for its other pages. Good must be copied
        // to logical before it is incremented: with bad = {1}, block 2 arrives with good = 1 and
        // holds logical block 1.
        if (pg == 0) {
            isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
            holds = !isBad && good < imageBlocks;
            logical = good;
            if (!isBad) ++good;
        }
        const uint8_t* want = erased.data();
        if (isBad && pg == 0) {
            want = mark.data();
        } else if (holds) {
            const uint64_t at = (uint64_t(logical) * kPages + pg) * kPage;
            // The buffer is reused, so it is refilled before each copy. An image that ends inside
            // a page then expects 0xFF after its last byte, and the size test below keeps the
            // unsigned subtraction from wrapping for pages wholly past the end.
            std::fill(fromImage.begin(), fromImage.end(), 0xFF);
            if (at < image.size())
                std::memcpy(fromImage.data(), image.data() + at, std::min<uint64_t>(kPage, image.size() - at));
            want = fromImage.data();
        }
        if (bytes != kPage || std::memcmp(got, want, kPage) != 0) {
            // Counts each differing page but describes just the first four, so a wholly shifted
            // layout stays readable.
            if (shown++ < 4) {
                size_t i = 0;
                while (i < kPage && i < bytes && got[i] == want[i]) ++i;
                out << "socket index " << socket << " block " << b << " page " << pg << " ("
                    << (isBad ? "bad" : holds ? "logical " + std::to_string(logical) : "unused")
                    << ") differs at byte " << i << "; ";
            }
        }
    });
    // A dump that stops early would otherwise pass, since pages that never arrive are never
    // compared.
    if (pageNo != uint64_t(kBlocks) * kPages) out << "dump holds " << pageNo << " pages; ";
    if (shown > 4) out << shown << " pages differ in all";
    return out.str();
}

// Matches a whole entry, including a trailing newline if the log has one; LogContains accepts a
// part of an entry.
bool LogHas(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

int LogCount(const std::vector<std::string>& log, const std::string& line) {
    return int(std::count(log.begin(), log.end(), line));
}

bool LogContains(const std::vector<std::string>& log, const std::string& part) {
    for (const auto& l : log)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// ---------------------------------------------------------------------------

void JobTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names of parameterized tests contain '/', which would be taken as a directory separator in
    // the path.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    // A directory of its own per run: builds may run the suite side by side.
    std::string templ = ::testing::TempDir() + "e2e_" + name + "_XXXXXX";
    // mkdtemp replaces the XXXXXX inside the string itself, so templ holds the real directory name
    // afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr) << templ;
    dir_ = templ;
}

void JobTest::TearDown() {
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
}

sim::JobResult JobTest::RunText(const std::string& text, sim::RunOptions opt) {
    prepared_ = sim::PrepareJob(sim::ParseJobText(text, dir_, "job.toml"));
    return sim::RunJob(prepared_, opt);
}

std::string JobTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    // The temporary stream is destroyed at the end of the statement, so the file is closed before
    // its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// nth counts from 0 and drops only on a name match, so nth = 1 finds the second operation of that
// name. The pointer refers into r and is valid only as long as r is.
const sim::OperationResult* JobTest::Find(const sim::JobResult& r, const std::string& name, int nth) {
    for (auto& o : r.operations)
        if (o.name == name && nth-- == 0) return &o;
    return nullptr;
}

// One report can cover several sockets: mask 0x05 is returned for s = 0 and for s = 2.
std::vector<sim::FailReport> JobTest::ReportsOf(const sim::JobResult& r, int s) {
    std::vector<sim::FailReport> v;
    for (const auto& f : r.failures)
        if (f.mask & (1u << s)) v.push_back(f);
    return v;
}

std::string JobTest::Describe(const sim::JobResult& r) {
    std::ostringstream os;
    if (!r.fatal.empty()) os << "fatal: " << r.fatal << "\n";
    for (auto& o : r.operations) {
        os << o.name << (o.ran ? "" : " (not run)") << " result " << o.result << (o.ok ? " ok" : " FAILED");
        if (o.exception) os << " exception " << o.exception->code << " " << o.exception->file << ":"
                            << o.exception->line << " \"" << o.exception->text << "\"";
        if (!o.internalError.empty()) os << " internal " << o.internalError;
        os << "\n";
    }
    // std::hex stays in force on a stream, so each report switches back to std::dec before the
    // next one prints its op number.
    for (auto& f : r.failures)
        os << "report op " << int(f.op) << " mask 0x" << std::hex << int(f.mask) << " address 0x" << f.address
           << " data 0x" << f.data << std::dec << "\n";
    return os.str();
}

// ---------------------------------------------------------------------------

AllowanceOptions& Allowances() {
    static AllowanceOptions o;
    return o;
}

BadBlockMgr* AllowanceScheme::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<AllowanceScheme>(p, 0); }

MarkingOptions& Marking() {
    static MarkingOptions o;
    return o;
}

BadBlockMgr* MarkingScheme::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<MarkingScheme>(p, 0); }

// The arrays remain owned by this object: the caller gets bare pointers, valid until the next
// call, CleanUpGetBlocksToMarkBad or destruction. The extra element is not included in counts.
int MarkingScheme::GetBlocksToMarkBad(int* counts, u32** lists, u8* pageData, int* numPages) {
    const MarkingOptions& o = Marking();
    for (int s = 0; s < 4; ++s) {
        delete[] m_lists[s];
        m_lists[s] = new u32[o.blocks[s].size() + 1];
        for (size_t i = 0; i < o.blocks[s].size(); ++i) m_lists[s][i] = o.blocks[s][i];
        counts[s] = int(o.blocks[s].size());
        lists[s] = m_lists[s];
    }
    pageData[m_mainarea_sz_bytes] = 0x00;  // the factory mark's place on this device
    *numPages = o.pages;
    return o.result;
}

void MarkingScheme::CleanUpGetBlocksToMarkBad(int* counts, u32** lists) {
    for (int s = 0; s < 4; ++s) {
        // Clearing the member after the delete keeps the destructor, or a second cleanup, from
        // freeing the array twice.
        delete[] m_lists[s];
        m_lists[s] = nullptr;
        lists[s] = nullptr;
        counts[s] = 0;
    }
}

MarkingScheme::~MarkingScheme() {
    for (auto& l : m_lists) delete[] l;
}

namespace {
// The clock callback is a plain function without a context argument, so it finds the current board
// here. Without a board the time is 0.
sim::Programmer* g_board = nullptr;
uint64_t BoardClock() { return g_board ? g_board->NowNs() : 0; }

// What *out holds depends on the query: a string, an integer id or a function address, each passed
// as void*. An unhandled query returns false and leaves *out untouched.
bool QueryAllowance(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>("Skip with test allowances"); return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t(kAllowanceSchemeId)); return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>("E2eFixture.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR: *out = reinterpret_cast<void*>(&AllowanceScheme::Construct); return true;
    }
    return false;
}
bool QueryMarking(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>("Skip with test blocks to mark"); return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t(kMarkingSchemeId)); return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>("E2eFixture.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR: *out = reinterpret_cast<void*>(&MarkingScheme::Construct); return true;
    }
    return false;
}
}  // namespace

void ModuleTest::SetUp() {
    // The module and the simulated OS keep static state that outlives a fixture, so it is reset
    // before any scheme is registered or algorithm created.
    ose::host::reset();
    ose::host::debug_clear();
    LM_Phapi::ResetForNewModule();
    StdNand::ResetModuleStatics();
    BBSchemeRegisterAll();
    BadBlockMgr::AddBBScheme(&QueryAllowance);
    BadBlockMgr::AddBBScheme(&QueryMarking);
    Allowances() = AllowanceOptions{};
    Marking() = MarkingOptions{};
    setup_.values["Bad block handling type"] = 1;
}

void ModuleTest::TearDown() {
    // Destroy reads host_ for its leak checks, so it comes before the host is released. The bus,
    // clock and g_board are then cleared while board_ still exists, leaving none of them pointing
    // at a dead board.
    if (alg_) Destroy();
    host_.reset();
    hw::BusAttach(nullptr);
    ose::host::set_clock(nullptr);
    g_board = nullptr;
    ose::host::reset();
}

void ModuleTest::Start(std::vector<uint8_t> image) {
    StartWith([] { return static_cast<StdNand*>(static_cast<FlashAlg*>(AlgoCreate())); }, std::move(image));
}

// Bus and clock are connected before make() runs, so a constructor can already use them; the host
// interface is set only after construction. Passing another make lets a test run its own StdNand
// subclass.
void ModuleTest::StartWith(const std::function<StdNand*()>& make, std::vector<uint8_t> image) {
    board_ = std::make_unique<sim::Programmer>(cfg_);
    hw::BusAttach(board_.get());
    g_board = board_.get();
    ose::host::set_clock(&BoardClock);
    host_ = std::make_unique<sim::SimHost>(*board_, setup_, std::move(image));
    alg_ = make();
    ASSERT_NE(alg_, nullptr);
    tw_ = static_cast<FlashAlg*>(alg_);
    tw_->ProgApiPtrSet(host_.get());
}

// Needs a successful Start. The checks follow the destruction because only then does a remaining
// allocation count as a leak. Clearing alg_ tells TearDown that nothing is left to destroy.
void ModuleTest::Destroy() {
    TwAlgorithm::AlgorithmDestruct(tw_);
    alg_ = nullptr;
    tw_ = nullptr;
    EXPECT_EQ(host_->liveAllocations(), 0u) << "host memory left behind";
    EXPECT_TRUE(host_->memErrors().empty());
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
}

// An empty result means op returned normally. Only HostJobAbort is caught; other exceptions pass
// through to the test.
std::optional<sim::HostJobAbort> ModuleTest::Run(const std::function<void()>& op) {
    try {
        op();
    } catch (const sim::HostJobAbort& e) {
        return e;
    }
    return std::nullopt;
}

void ModuleTest::MustRun(const std::function<void()>& op) {
    auto e = Run(op);
    ASSERT_FALSE(e.has_value()) << "error " << e->code << " at " << e->file << ":" << e->line << " " << e->text;
}

namespace {
// Cuts the range into windows, the last one possibly shorter: first = 0, n = 10, window = 4 gives
// 4, 4 and 2 blocks. Block b takes its data from offset b * kBlock, so the image must reach block
// first + n, and window must not be 0 or the loop never advances. The first nonzero result ends
// the run and is returned.
int Windows(StdNand* alg, sim::SimHost& host, uint32_t first, uint32_t n, uint32_t window, bool program) {
    auto& img = const_cast<std::vector<uint8_t>&>(host.image());
    for (uint32_t b = first; b < first + n; b += window) {
        sim::WindowPlan w;
        w.firstBlock = b;
        w.numBlocks = std::min(window, first + n - b);
        w.offset = uint64_t(b) * kBlock;
        w.bytes = uint64_t(w.numBlocks) * kBlock;
        w.imageBytes = w.bytes;
        ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, 1, false);
        const int r = program ? alg->Program(ipi) : alg->Verify(ipi);
        if (r) return r;
    }
    return 0;
}
}  // namespace

int ModuleTest::Program(uint32_t first, uint32_t n, uint32_t window) {
    return Windows(alg_, *host_, first, n, window, true);
}

int ModuleTest::Verify(uint32_t first, uint32_t n, uint32_t window) {
    return Windows(alg_, *host_, first, n, window, false);
}

// The setup lists what to leave out, so this stores the complement: first = 4, count = 2 deselects
// every block except 4 and 5. Each call replaces the earlier list of that range.
void ModuleTest::SelectOnly(int range, uint32_t first, uint32_t count) {
    setup_.deselected[range].clear();
    for (uint32_t b = 0; b < setup_.blocks; ++b)
        if (b < first || b >= first + count) setup_.deselected[range].push_back(b);
}

}  // namespace e2e
