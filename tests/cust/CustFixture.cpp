/*
 * Runs the module's NAND algorithm against a simulated board and lets a test look at the outcome.
 * Start copies the geometry in dev_ into the sockets and the device definition, then builds the
 * board, host and algorithm that later calls share. It must run, directly or through Up, before
 * ProgramAll or VerifyAll, which hand the host's image to the algorithm window by window. Holds
 * and Erased read the board back, while the log and failure queries read what the host recorded.
 */
#include "CustFixture.h"

#include <algorithm>

namespace custtest {

namespace {
// BoardClock is passed as a plain function and cannot capture the fixture, so it finds the current
// board here and answers 0 when there is none.
sim::Programmer* g_board = nullptr;
uint64_t BoardClock() { return g_board ? g_board->NowNs() : 0; }
}  // namespace

void CustJob::SetUp() {
    ose::host::reset();
    ose::host::debug_clear();
    LM_Phapi::ResetForNewModule();
    StdNand::ResetModuleStatics();
    BBSchemeRegisterAll();
}

// Destroy goes first because its leak checks still read host_.
void CustJob::TearDown() {
    if (alg_) Destroy();
    host_.reset();
    hw::BusAttach(nullptr);
    ose::host::set_clock(nullptr);
    g_board = nullptr;
    ose::host::reset();
}

void CustJob::Start(std::vector<uint8_t> image) {
    for (auto& s : cfg_.sockets) {
        s.geometry.blocks = dev_.blocks;
        s.geometry.pagesPerBlock = dev_.pagesPerBlock;
        s.geometry.mainBytes = dev_.mainBytes;
        s.geometry.spareBytes = dev_.spareBytes;
        s.geometry.bbMarkColumn = dev_.markColumn;
    }
    setup_.blocks = dev_.blocks;
    parms_ = devdef::_parms;
    parms_.NumSectors = dev_.blocks;
    // Spare bytes count too: the default geometry has 2112-byte pages and 16896-byte blocks, so 64
    // blocks give 1081344. The product must fit in 32 bits.
    parms_.DeviceSize = uint32_t(dev_.BlockBytes() * dev_.blocks);
    np_ = devdef::alg_params;
    np_.NumBlocks = dev_.blocks;
    np_.NumUserBlocks = dev_.userBlocks ? dev_.userBlocks : dev_.blocks;
    np_.PagesPerBlock = dev_.pagesPerBlock;
    np_.MaxBadBlocks = dev_.maxBad;
    np_.MainColumns = dev_.mainBytes;
    np_.SpareColumns = dev_.spareBytes;

    board_ = std::make_unique<sim::Programmer>(cfg_);
    hw::BusAttach(board_.get());
    g_board = board_.get();
    ose::host::set_clock(&BoardClock);
    host_ = std::make_unique<sim::SimHost>(*board_, setup_, std::move(image));
    alg_ = StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, false);
    ASSERT_NE(alg_, nullptr);
    static_cast<FlashAlg*>(alg_)->ProgApiPtrSet(host_.get());
}

// Stops at the first abort, so a returned value means the later steps did not run.
std::optional<sim::HostJobAbort> CustJob::Up(std::vector<uint8_t> image) {
    Start(std::move(image));
    if (auto e = Run([&] { alg_->Initialize(); })) return e;
    if (auto e = Run([&] { alg_->PowerUp(); })) return e;
    return Run([&] { alg_->Erase(); });
}

std::vector<uint8_t> CustJob::Image(uint32_t blocks, uint32_t seed) const {
    sim::Geometry g;
    g.mainBytes = dev_.mainBytes;
    g.spareBytes = dev_.spareBytes;
    g.pagesPerBlock = dev_.pagesPerBlock;
    g.blocks = dev_.blocks;
    return sim::MakePatternImage(sim::ImagePattern::Random, blocks, seed, g);
}

std::optional<sim::HostJobAbort> CustJob::Run(const std::function<void()>& op) {
    try {
        op();
    } catch (const sim::HostJobAbort& e) {
        return e;
    }
    return std::nullopt;
}

// The fatal assertion leaves only this function and the caller carries on; ProgramAll and
// VerifyAll therefore start r at -1, so an aborted run is not taken for success.
void CustJob::MustRun(const std::function<void()>& op) {
    auto e = Run(op);
    ASSERT_FALSE(e.has_value()) << "error " << e->code << " at " << e->file << ":" << e->line << " " << e->text;
}

namespace {
// windowBlocks must be above 0 or the loop cannot advance. Ten image blocks in windows of four run
// as 4, 4 and 2; the first nonzero result ends the run.
int Windows(CustJob*, sim::SimHost& host, const Device& d, uint32_t windowBlocks,
            const std::function<int(ImagePageInfo&)>& op) {
    // This refers to the host's own image, so a write through it would also change what Holds
    // compares against.
    auto& img = const_cast<std::vector<uint8_t>&>(host.image());
    const uint32_t blocks = uint32_t(img.size() / d.BlockBytes());
    for (uint32_t b = 0; b < blocks; b += windowBlocks) {
        sim::WindowPlan w;
        w.firstBlock = b;
        w.numBlocks = std::min(windowBlocks, blocks - b);
        w.offset = uint64_t(b) * d.BlockBytes();
        w.bytes = uint64_t(w.numBlocks) * d.BlockBytes();
        w.imageBytes = w.bytes;
        ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, 0, false);
        const int r = op(ipi);
        if (r) return r;
    }
    return 0;
}
}  // namespace

int CustJob::ProgramAll(uint32_t windowBlocks) {
    int r = -1;
    MustRun([&] { r = Windows(this, *host_, dev_, windowBlocks, [&](ImagePageInfo& w) { return alg_->Program(w); }); });
    return r;
}

int CustJob::VerifyAll(uint32_t windowBlocks) {
    int r = -1;
    MustRun([&] { r = Windows(this, *host_, dev_, windowBlocks, [&](ImagePageInfo& w) { return alg_->Verify(w); }); });
    return r;
}

// The counts are read after destruction, when nothing should be left. Clearing alg_ keeps TearDown
// from destroying the object twice.
void CustJob::Destroy() {
    TwAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(alg_));
    alg_ = nullptr;
    EXPECT_EQ(host_->liveAllocations(), 0u) << "host memory left behind";
    EXPECT_TRUE(host_->memErrors().empty());
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
}

bool CustJob::Holds(int s, uint32_t phys, uint32_t logical) const {
    for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
        auto got = board_->ReadPage(s, phys, p);
        // The size test comes first so that a short page counts as a mismatch instead of being
        // read past its end.
        if (got.size() < dev_.PageBytes() || std::memcmp(got.data(), ImagePage(logical, p), dev_.PageBytes()) != 0)
            return false;
    }
    return true;
}

bool CustJob::Erased(int s, uint32_t phys) const {
    for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p)
        if (!board_->PageErased(s, phys, p)) return false;
    return true;
}

// Matches a whole entry, including its trailing newline; LogContains takes a fragment.
bool CustJob::LogHas(const std::string& text) const {
    const auto& l = host_->eventLog();
    return std::find(l.begin(), l.end(), text) != l.end();
}

bool CustJob::LogContains(const std::string& part) const {
    for (const auto& l : host_->eventLog())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// The mask must match exactly: a report for 0x06 does not count for 0x02.
int CustJob::FailReportsOf(uint8_t mask) const {
    int n = 0;
    for (const auto& f : host_->failReports())
        if (f.op == AlgorithmTypes::DEV_OP_OTHER && f.mask == mask && f.address == 0 && f.data == 1) ++n;
    return n;
}

bool CustJob::FailedBadBlocks(uint8_t mask) const { return FailReportsOf(mask) > 0; }

}  // namespace custtest
