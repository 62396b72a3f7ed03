/*
 * Drives one bad-block-table job on a simulated board and gives the tests ways to look at the
 * result. SetUp clears the module's static state and makes the settings and image. Init then
 * builds the board once, plus a new host and algorithm on each call, and Destroy ends the
 * algorithm while its host still exists, so its leak counts can be read. Because the board
 * outlives a job, Reboot finds the earlier tables still on the devices. The reference encoders at
 * the end compute expected table pages without calling the algorithm.
 */
#include "bbt/BbtFixture.h"

namespace bbttest {

namespace {
// The clock hook is a plain function without a fixture pointer, so it reaches the board through
// this global; with no board the time is 0.
sim::Programmer* g_board = nullptr;
uint64_t BoardClock() { return g_board ? g_board->NowNs() : 0; }
}  // namespace

void BbtJob::SetUp() {
    ose::host::reset();
    ose::host::debug_clear();
    LM_Phapi::ResetForNewModule();
    StdNand::ResetModuleStatics();
    BBSchemeRegisterAll();
    setup_.values["bad block detection"] = 2;
    setup_.blocks = kBlocks;
    for (auto& s : cfg_.sockets) {
        s.geometry.blocks = kBlocks;
        s.geometry.pagesPerBlock = kPages;
        s.geometry.mainBytes = 2048;
        s.geometry.spareBytes = 64;
    }
    sim::Geometry g;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.pagesPerBlock = kPages;
    g.blocks = kBlocks;
    image_ = sim::MakePatternImage(sim::ImagePattern::Random, kBlocks, 11, g);
    // Erased spare areas: no bad-block mark in the image.
    for (uint32_t p = 0; p < kBlocks * kPages; ++p) std::memset(image_.data() + uint64_t(p) * kPageBytes + 2048, 0xFF, 64);
}

// Destroy comes first because it reads host_. board_ is kept: a test that calls SetUp again must
// reset it, or Init goes on using the old board.
void BbtJob::TearDown() {
    if (alg_) Destroy();
    host_.reset();
    hw::BusAttach(nullptr);
    ose::host::set_clock(nullptr);
    g_board = nullptr;
    ose::host::reset();
}

void BbtJob::Part(uint32_t n, uint32_t start, uint32_t end, uint32_t length) {
    const std::string p = "QMP Partition " + std::to_string(n);
    setup_.values[p + " Start"] = start;
    setup_.values[p + " End"] = end;
    setup_.values[p + " Length"] = length;
}

void BbtJob::Unused(uint32_t from) {
    for (uint32_t n = from; n <= 16; ++n) Part(n, kUnused, kUnused, 0);
}

// On an abort alg_ stays set, so call Destroy before the next Init, which overwrites the pointer.
std::optional<sim::HostJobAbort> BbtJob::Init() {
    parms_ = devdef::_parms;
    parms_.NumSectors = kBlocks;
    // Spare bytes count too: 64 * 8 * 2112 = 1081344.
    parms_.DeviceSize = kBlocks * kPages * kPageBytes;
    np_ = devdef::alg_params;
    np_.NumBlocks = np_.NumUserBlocks = kBlocks;
    np_.PagesPerBlock = kPages;
    np_.MaxBadBlocks = 8;
    np_.MainColumns = 2048;
    np_.SpareColumns = 64;
    if (!board_) {
        board_ = std::make_unique<sim::Programmer>(cfg_);
        hw::BusAttach(board_.get());
        g_board = board_.get();
        ose::host::set_clock(&BoardClock);
    }
    host_ = std::make_unique<sim::SimHost>(*board_, setup_, image_);
    alg_ = StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, false);
    if (!alg_) ADD_FAILURE() << "no algorithm object";
    static_cast<FlashAlg*>(alg_)->ProgApiPtrSet(host_.get());
    return Run([&] { alg_->Initialize(); });
}

void BbtJob::Up() {
    auto e = Init();
    ASSERT_FALSE(e.has_value()) << "error " << e->code << " at " << e->file << ":" << e->line << " " << e->text;
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
}

void BbtJob::ProgramVerify() {
    for (int pass = 0; pass < 2; ++pass) {
        // Starts nonzero so that an abort in the first window does not pass for an answer of 0.
        int r = -1;
        MustRun([&] {
            for (uint32_t b = 0; b < kBlocks; b += 8) {
                sim::WindowPlan w;
                w.firstBlock = b;
                w.numBlocks = 8;
                w.offset = uint64_t(b) * kPages * kPageBytes;
                w.bytes = uint64_t(8) * kPages * kPageBytes;
                w.imageBytes = w.bytes;
                ImagePageInfo ipi = sim::MakeWindow(w, image_.data() + w.offset, 0, false);
                r = pass == 0 ? alg_->Program(ipi) : alg_->Verify(ipi);
                // Leaves only the lambda; r keeps the failing answer for the check below.
                if (r) return;
            }
        });
        EXPECT_EQ(r, 0) << (pass == 0 ? "program" : "verify");
    }
}

void BbtJob::Reboot() {
    MustRun([&] { alg_->PowerDown(); });
    Destroy();
    Up();
}

// Turns a host abort into a value; an exception of another type passes through.
std::optional<sim::HostJobAbort> BbtJob::Run(const std::function<void()>& op) {
    try {
        op();
    } catch (const sim::HostJobAbort& e) {
        return e;
    }
    return std::nullopt;
}

void BbtJob::MustRun(const std::function<void()>& op) {
    auto e = Run(op);
    ASSERT_FALSE(e.has_value()) << "error " << e->code << " at " << e->file << ":" << e->line << " " << e->text;
}

void BbtJob::Destroy() {
    TwAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(alg_));
    // Makes Mgr() answer null and keeps TearDown from destroying the object again.
    alg_ = nullptr;
    EXPECT_EQ(host_->liveAllocations(), 0u) << "host memory left behind";
    EXPECT_TRUE(host_->memErrors().empty());
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
}

// Compares main and spare bytes of a device block with an image block. Starting at fromPage 1
// skips the table page.
bool BbtJob::Holds(int s, uint32_t phys, uint32_t logical, uint32_t fromPage) const {
    for (uint32_t p = fromPage; p < kPages; ++p) {
        auto got = board_->ReadPage(s, phys, p);
        if (got.size() < kPageBytes || std::memcmp(got.data(), ImagePage(logical, p), kPageBytes) != 0) return false;
    }
    return true;
}

bool BbtJob::Erased(int s, uint32_t phys, uint32_t fromPage) const {
    for (uint32_t p = fromPage; p < kPages; ++p)
        if (!board_->PageErased(s, phys, p)) return false;
    return true;
}

bool BbtJob::LogHas(const std::string& text) const { return LogCount(text) > 0; }

// Counts entries equal to the whole text, trailing blanks and newlines included; LogContains takes
// a fragment.
size_t BbtJob::LogCount(const std::string& text) const {
    const auto& l = host_->eventLog();
    return size_t(std::count(l.begin(), l.end(), text));
}

bool BbtJob::LogContains(const std::string& part) const {
    for (const auto& l : host_->eventLog())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Joins the pieces first, so a message put out in several parts is still found.
bool BbtJob::DebugHas(const std::string& text) const {
    std::string all;
    for (const auto& l : ose::host::debug_lines()) all += l;
    return all.find(text) != std::string::npos;
}

int BbtJob::Reports(uint8_t mask, uint32_t address, uint16_t data) const {
    int n = 0;
    for (const auto& f : host_->failReports())
        if (f.op == AlgorithmTypes::DEV_OP_OTHER && f.mask == mask && f.address == address && f.data == data) ++n;
    return n;
}

std::vector<uint32_t> BbtJob::Listed(int s) const {
    std::vector<uint32_t> v;
    const BadBlockMgr* m = Mgr();
    // The null test guards both the bound and the body; without an algorithm the list is empty.
    for (uint32_t i = 0; m && i < m->BadBlocksListed(uint32_t(s)); ++i) v.push_back(m->BadBlockTableOf(uint32_t(s))[i].bad_block);
    return v;
}

// ---------------------------------------------------------------------------
// references

namespace {
// GF(2^9) multiply, shift and reduce by x^9 + x^4 + 1.
uint32_t Mul9(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int i = 0; i < 9; ++i) {
        if (b & 1) r ^= a;
        b >>= 1;
        a <<= 1;
        // Keeps a within nine bits: 0x100 doubled is 0x200, which reduces to 0x011.
        if (a & 0x200) a ^= 0x211;
    }
    return r;
}
}  // namespace

void RefNfcRs(const uint8_t* data, uint8_t* ecc) {
    // g(x) = prod (x - alpha^i), i = 1..8; g[k] coefficient of x^k.
    uint32_t g[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t root = 1;
    for (int i = 1; i <= 8; ++i) {
        root = Mul9(root, 2);
        uint32_t n[9] = {};
        for (int k = 0; k < 9; ++k) {
            if (k > 0) n[k] ^= g[k - 1];
            // Multiplies g by (x + root), as minus is XOR here. The product goes to n because the
            // next k still needs the old g[k].
            n[k] ^= Mul9(g[k], root);
        }
        std::memcpy(g, n, sizeof g);
    }
    // Message symbols: inverted bytes as an LSB-first stream, 9 bits each.
    auto bit = [&](uint32_t j) -> uint32_t { return j < 519 * 8 ? ((data[j / 8] ^ 0xFF) >> (j % 8)) & 1u : 0u; };
    uint32_t rem[8] = {};  // rem[k]: coefficient of x^k
    // 462 symbols hold 4158 bits, the data 4152; bit() fills the last six with 0.
    for (uint32_t k = 0; k < 462; ++k) {
        uint32_t sym = 0;
        for (uint32_t t = 0; t < 9; ++t) sym |= bit(9 * k + t) << t;
        const uint32_t f = sym ^ rem[7];
        // Runs downwards so that rem[i - 1] is still the previous step's value.
        for (int i = 7; i > 0; --i) rem[i] = rem[i - 1] ^ Mul9(f, g[i]);
        rem[0] = Mul9(f, g[0]);
    }
    // Pack p7 .. p0, LSB first, inverted.
    uint8_t out[9] = {};
    uint32_t pos = 0;
    for (int i = 7; i >= 0; --i)
        for (uint32_t t = 0; t < 9; ++t, ++pos)
            if ((rem[i] >> t) & 1u) out[pos / 8] |= uint8_t(1u << (pos % 8));
    for (int i = 0; i < 9; ++i) ecc[i] = uint8_t(~out[i]);
}

// E collects parity over positions whose address bit is 0, O where it is 1: bits 0..2 select the
// bit, 3..11 the byte. With all bytes 0xFF but d[0] = 0xFE, E is 0xFFF and O is 0, giving FF FF F0
// 00.
void RefMecc(const uint8_t* d, uint8_t* ecc) {
    auto par = [](uint32_t x) {
        uint32_t p = 0;
        while (x) {
            p ^= x & 1u;
            x >>= 1;
        }
        return p;
    };
    uint32_t P = 0;
    for (int i = 0; i < 512; ++i) P ^= d[i];
    uint32_t E = par(P & 0x55) | par(P & 0x33) << 1 | par(P & 0x0F) << 2;
    uint32_t O = par(P & 0xAA) | par(P & 0xCC) << 1 | par(P & 0xF0) << 2;
    for (int k = 0; k < 9; ++k) {
        uint32_t e = 0, o = 0;
        for (uint32_t i = 0; i < 512; ++i) ((i >> k) & 1u ? o : e) ^= par(d[i]);
        E |= e << (k + 3);
        O |= o << (k + 3);
    }
    ecc[0] = uint8_t(~(O >> 8));
    ecc[1] = uint8_t(~O);
    ecc[2] = uint8_t(~(E >> 8));
    ecc[3] = uint8_t(~E);
}

std::vector<uint8_t> RefTablePage(const std::vector<uint32_t>& bad, bool mirror, bool mecc) {
    std::vector<uint8_t> p(kPageBytes, 0xFF);
    const char* sig = mirror ? "1tbB" : "Bbt0";
    std::memcpy(&p[512], sig, 4);
    p[516] = 0x01;
    // Two bits per block, cleared when bad: block 5 clears bits 2 and 3 of byte 1, leaving 0xF3.
    for (uint32_t b : bad) p[b / 4] &= uint8_t(~(3u << (2 * (b % 4))));
    // Codes come last, since the Reed-Solomon one covers bitmap and header (bytes 0..518). MECC
    // covers 0..511 only and fills four bytes, so 523..527 stay 0xFF.
    if (mecc) {
        RefMecc(&p[0], &p[519]);
        RefMecc(&p[528], &p[1047]);
    } else {
        RefNfcRs(&p[0], &p[519]);
        RefNfcRs(&p[528], &p[1047]);
    }
    return p;
}

}  // namespace bbttest
