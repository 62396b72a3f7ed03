/*
 * Puts a fresh simulated programmer under the NAND module for every test and supplies a skip
 * scheme whose behaviour a test can steer. The tests and the scheme share one RecState behind
 * Rec(): a test fills its options before the algorithm runs and reads the recorded calls
 * afterwards. SetUp resets the module and registers the scheme, Start builds board, host and
 * algorithm in that order, and Destroy takes the algorithm down while the host still exists to be
 * asked about leaks. ProgramAll, VerifyAll and ReadAll turn block ranges into image windows for
 * the algorithm.
 */
#include "NandFixture.h"

#include <cstring>

namespace nandtest {

namespace {
// The clock hook is a plain function without arguments, so it reaches the board through this
// pointer. It is set in StartWith and cleared in TearDown; without a board the time is 0.
sim::Programmer* g_board = nullptr;
uint64_t BoardClock() { return g_board ? g_board->NowNs() : 0; }

// An unknown query returns false and leaves *out untouched.
bool QueryRec(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>("Recording Skip"); return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t(kRecSchemeId)); return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>("NandFixture.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR:
            *out = reinterpret_cast<void*>(&RecScheme::Construct);
            return true;
    }
    return false;
}
}  // namespace

RecState& Rec() {
    static RecState s;
    return s;
}

void RecScheme::Initialize() {
    Rec().calls.push_back("Initialize");
    BBMgr_Skip::Initialize();
}

// The base fills phys first, since it would otherwise overwrite the holes punched here. An entry
// {5, 2} makes logical block 5 missing on socket index 2 only.
void RecScheme::BlockNumTranslate(u32 logical, u32* phys) {
    BBMgr_Skip::BlockNumTranslate(logical, phys);
    for (const auto& nb : Rec().opt.noBlock)
        if (nb.first == logical) phys[nb.second] = StdNand::kNoBlock;
}

// Recorded before the base runs, so the report is kept even if the base raises.
int RecScheme::ReportBadBlock(u16 mask, u32 block) {
    Rec().calls.push_back("ReportBadBlock");
    Rec().reports.push_back({mask, block});
    return BBMgr_Skip::ReportBadBlock(mask, block);
}

// Copies one byte per device block, so info must hold at least m_dev_blocks bytes. The base is not
// called.
int RecScheme::ReportBackBadBlock(u8* info) {
    Rec().calls.push_back("ReportBackBadBlock");
    Rec().backInfo.assign(info, info + m_dev_blocks);
    return 0;
}

void RecScheme::NewDevicesNotify() {
    Rec().calls.push_back("NewDevicesNotify");
    BBMgr_Skip::NewDevicesNotify();
}

bool RecScheme::BadBlocksReadNotify() {
    Rec().calls.push_back("BadBlocksReadNotify");
    return BBMgr_Skip::BadBlocksReadNotify();
}

void RecScheme::PostBadBlockInfo() {
    Rec().calls.push_back("PostBadBlockInfo");
    BBMgr_Skip::PostBadBlockInfo();
}

int RecScheme::BB_InitialHandleBBMark() {
    Rec().calls.push_back("BB_InitialHandleBBMark");
    return 1;
}

// Without markNew the answer is 2 and no output is touched. Otherwise the arrays belong to this
// object through m_lists, and CleanUpGetBlocksToMarkBad releases them. The extra element keeps an
// empty list a real array.
int RecScheme::GetBlocksToMarkBad(int* counts, u32** lists, u8* pageData, int* numPages) {
    Rec().calls.push_back("GetBlocksToMarkBad");
    const RecOptions& o = Rec().opt;
    if (!o.markNew) return 2;
    for (int s = 0; s < 4; ++s) {
        counts[s] = int(o.toMark[s].size());
        m_lists[s] = new u32[o.toMark[s].size() + 1];
        for (size_t i = 0; i < o.toMark[s].size(); ++i) m_lists[s][i] = o.toMark[s][i];
        lists[s] = m_lists[s];
    }
    // The factory-mark position of this device: spare byte 0.
    if (o.markPageZero) pageData[m_mainarea_sz_bytes] = 0x00;
    *numPages = o.markPages;
    return o.markResult;
}

// A number below m_user_blocks goes through the base translation, which bypasses the noBlock
// holes; a larger one puts the last device block on all four sockets. An index past the list
// throws from at().
int RecScheme::GetPreProgBlock(u32 index, u32* block) {
    const u32 j = Rec().opt.preProg.at(index);
    if (j < m_user_blocks)
        BBMgr_Skip::BlockNumTranslate(j, block);
    else
        for (int s = 0; s < 4; ++s) block[s] = m_dev_blocks - 1;
    return int(j);
}

// Gives the sockets distinguishable data: main area bytes are XORed with the socket index, spare
// bytes stay equal. An image byte 0x5A becomes 0x59 on socket 3 and is unchanged on socket 0.
void RecScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
    const RecOptions& o = Rec().opt;
    if (!o.perSocket) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < 4; ++s) {
        // Allocated on first use, reused for later pages and freed by the destructor.
        if (!m_sock[s]) m_sock[s] = new u8[m_page_sz_bytes];
        for (u32 i = 0; i < m_page_sz_bytes; ++i)
            m_sock[s][i] = i < m_mainarea_sz_bytes ? u8(data[0][i] ^ s) : data[0][i];
    }
    // The pointers change only after all copies are made, because data[0] is the source of all
    // four and may itself become null here.
    for (int s = 0; s < 4; ++s) data[s] = (s == o.nullSocket && page == o.nullPage) ? nullptr : m_sock[s];
}

RecScheme::~RecScheme() {
    for (auto& p : m_sock) delete[] p;
}

void RecScheme::CleanUpGetBlocksToMarkBad(int* counts, u32** lists) {
    Rec().calls.push_back("CleanUpGetBlocksToMarkBad");
    for (int s = 0; s < 4; ++s) {
        // Nulling the pointers makes a second call harmless, as deleting null does nothing.
        delete[] m_lists[s];
        m_lists[s] = nullptr;
        lists[s] = nullptr;
        counts[s] = 0;
    }
}

// ---------------------------------------------------------------------------

void NandJob::SetUp() {
    ose::host::reset();
    ose::host::debug_clear();
    LM_Phapi::ResetForNewModule();
    StdNand::ResetModuleStatics();
    BBSchemeRegisterAll();
    BadBlockMgr::AddBBScheme(&QueryRec);
    Rec() = RecState{};
    setup_.values["Bad block handling type"] = 1;
}

void NandJob::TearDown() {
    // Destroy queries host_, so it must come before the host is released. A test that already
    // called it left alg_ null.
    if (alg_) Destroy();
    host_.reset();
    hw::BusAttach(nullptr);
    ose::host::set_clock(nullptr);
    g_board = nullptr;
    ose::host::reset();
}

void NandJob::Start(std::vector<uint8_t> image) {
    // The downcast is unchecked, so the object from AlgoCreate must really be a StdNand.
    StartWith([] { return static_cast<StdNand*>(static_cast<FlashAlg*>(AlgoCreate())); }, std::move(image));
}

void NandJob::StartWith(const std::function<StdNand*()>& make, std::vector<uint8_t> image) {
    board_ = std::make_unique<sim::Programmer>(cfg_);
    hw::BusAttach(board_.get());
    g_board = board_.get();
    ose::host::set_clock(&BoardClock);
    host_ = std::make_unique<sim::SimHost>(*board_, setup_, std::move(image));
    // Made last, so that bus, clock and host are already in place when the object is constructed.
    alg_ = make();
    ASSERT_NE(alg_, nullptr);
    tw_ = static_cast<FlashAlg*>(alg_);
    tw_->ProgApiPtrSet(host_.get());
}

void NandJob::Destroy() {
    TwAlgorithm::AlgorithmDestruct(tw_);
    // Cleared so that TearDown does not destroy the object a second time.
    alg_ = nullptr;
    tw_ = nullptr;
    EXPECT_EQ(host_->liveAllocations(), 0u) << "host memory left behind";
    EXPECT_TRUE(host_->memErrors().empty());
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
}

// Only HostJobAbort is turned into a value; other exceptions pass through to the caller.
std::optional<sim::HostJobAbort> NandJob::Run(const std::function<void()>& op) {
    try {
        op();
    } catch (const sim::HostJobAbort& e) {
        return e;
    }
    return std::nullopt;
}

void NandJob::MustRun(const std::function<void()>& op) {
    auto e = Run(op);
    // A failed ASSERT leaves this function only; the calling test continues.
    ASSERT_FALSE(e.has_value()) << "error " << e->code << " at " << e->file << ":" << e->line << " " << e->text;
}

std::vector<uint8_t> NandJob::PatternImage(uint32_t blocks, uint32_t seed) {
    return sim::MakePatternImage(sim::ImagePattern::Random, blocks, seed, sim::Geometry{});
}

int NandJob::ProgramAll(uint32_t firstBlock, uint32_t numBlocks, uint32_t windowBlocks) {
    auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
    // The last window is cut to what remains: 10 blocks with windowBlocks 4 give windows of 4, 4
    // and 2. windowBlocks must not be 0, or b would not advance. The first nonzero result ends the
    // run.
    for (uint32_t b = firstBlock; b < firstBlock + numBlocks; b += windowBlocks) {
        sim::WindowPlan w;
        w.firstBlock = b;
        w.numBlocks = std::min(windowBlocks, firstBlock + numBlocks - b);
        w.offset = uint64_t(b) * BlockBytes();
        w.bytes = uint64_t(w.numBlocks) * BlockBytes();
        w.imageBytes = w.bytes;
        ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, 0, false);
        int r = alg_->Program(ipi);
        if (r) return r;
    }
    return 0;
}

int NandJob::VerifyAll(uint32_t firstBlock, uint32_t numBlocks, uint32_t windowBlocks) {
    auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
    for (uint32_t b = firstBlock; b < firstBlock + numBlocks; b += windowBlocks) {
        sim::WindowPlan w;
        w.firstBlock = b;
        w.numBlocks = std::min(windowBlocks, firstBlock + numBlocks - b);
        w.offset = uint64_t(b) * BlockBytes();
        w.bytes = uint64_t(w.numBlocks) * BlockBytes();
        w.imageBytes = w.bytes;
        ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, 0, false);
        int r = alg_->Verify(ipi);
        if (r) return r;
    }
    return 0;
}

int NandJob::ReadAll(uint32_t firstBlock, uint32_t numBlocks, std::vector<uint8_t>& out) {
    // The fill value lets a test notice bytes the read did not deliver.
    out.assign(uint64_t(numBlocks) * BlockBytes(), 0xEE);
    sim::WindowPlan w;
    w.firstBlock = firstBlock;
    w.numBlocks = numBlocks;
    w.offset = uint64_t(firstBlock) * BlockBytes();
    w.bytes = out.size();
    w.imageBytes = w.bytes;
    ImagePageInfo ipi = sim::MakeWindow(w, out.data(), 0, false);
    return alg_->Read(ipi);
}

void NandJob::SelectOnly(int range, uint32_t first, uint32_t count) {
    // Replaces the earlier list. With first 0 and count 8, blocks from 8 up are deselected; a
    // count of 0 deselects them all.
    setup_.deselected[range].clear();
    for (uint32_t b = 0; b < setup_.blocks; ++b)
        if (b < first || b >= first + count) setup_.deselected[range].push_back(b);
}

}  // namespace nandtest
