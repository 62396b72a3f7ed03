// The PCB schemes on the simulated programmer: a small device of chosen bus
// width and page size, the host over one job and the module's algorithm
// object, with helpers for the reserved-area settings and for what landed
// on each device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceDefinition.h"
#include "JobRunner.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "SimHost.h"
#include "hw/Programmer.h"
#include "os/OseHost.h"
#include "stdnand.h"

namespace pcbtest {

typedef std::vector<uint8_t> Bytes;

// Matches a whole log entry, so the text must include any trailing blank and newline; a substring
// does not count.
inline bool LogHas(const sim::SimHost& h, const std::string& text) {
    const auto& l = h.eventLog();
    return std::find(l.begin(), l.end(), text) != l.end();
}

// The mask is compared for equality: a report covering two sockets does not match either socket's
// single bit.
inline bool Reported(const sim::SimHost& h, uint8_t mask) {
    for (const auto& f : h.failReports())
        if (f.mask == mask && f.op == AlgorithmTypes::DEV_OP_OTHER && f.address == 0 && f.data == 1) return true;
    return false;
}

// Target bytes as the device holds them: on a 16-bit device whose image is
// not stored low byte first the bytes of each word are exchanged.
inline Bytes Stored(Bytes b, bool swap) {
    // The loop stops at the last full pair, so an odd trailing byte keeps its place.
    if (swap)
        for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// Start reads these values, so a test changes them before Start or Up. Sizes are in bytes here;
// Start converts them to bus words for the algorithm.
struct Device {
    int busWidth = 16;
    uint32_t mainBytes = 2048;
    uint32_t spareBytes = 64;
    uint32_t blocks = 32;
    uint32_t pagesPerBlock = 64;
    uint32_t maxBad = 4;
    uint32_t userBlocks = 0;  // 0: all blocks
};

class PcbJob : public ::testing::Test {
protected:
    // Some tests call TearDown and SetUp by hand between cases. This resets the process-wide
    // state, while dev_, cfg_ and setup_ keep their values unless a derived SetUp overwrites them.
    void SetUp() override {
        ose::host::reset();
        ose::host::debug_clear();
        LM_Phapi::ResetForNewModule();
        StdNand::ResetModuleStatics();
        BBSchemeRegisterAll();
    }
    // The algorithm goes first because Destroy still queries host_. The bus and the clock are
    // detached before the next Start replaces board_.
    void TearDown() override {
        if (alg_) Destroy();
        host_.reset();
        hw::BusAttach(nullptr);
        ose::host::set_clock(nullptr);
        Board() = nullptr;
        ose::host::reset();
    }

    void Set(const std::string& name, uint32_t v) { setup_.values[name] = v; }
    void Scheme(uint32_t id) { Set("Bad block handling type", id); }
    // The reserved-area settings.
    void Layout(uint32_t uba, uint32_t unlocked, uint32_t rbaStart, uint32_t rbaCount) {
        Set("UBA area: Start block", uba);
        Set("Unlocked area: Start block", unlocked);
        Set("RBA area: Start block", rbaStart);
        Set("RBA area: Number of blocks", rbaCount);
    }
    // Replaces the socket's list rather than adding to it. Call it before Start, which builds the
    // board from cfg_.
    void Bad(int socket, std::vector<uint32_t> blocks) { cfg_.sockets[socket].faults.factoryBadBlocks = blocks; }

    uint32_t PageBytes() const { return dev_.mainBytes + dev_.spareBytes; }
    uint32_t BlockBytes() const { return PageBytes() * dev_.pagesPerBlock; }
    // An absent flag counts as false, so a 16-bit device is swapped by default and an 8-bit one
    // never is.
    bool Swapped() const {
        auto it = setup_.flags.find(8);
        const bool lowFirst = it != setup_.flags.end() && it->second;
        return dev_.busWidth == 16 && !lowFirst;
    }

    // Board, host and algorithm object for dev_ with an image of n blocks.
    void Start(uint32_t imageBlocks, uint32_t seed = 7) {
        sim::Geometry g;
        g.mainBytes = dev_.mainBytes;
        g.spareBytes = dev_.spareBytes;
        g.pagesPerBlock = dev_.pagesPerBlock;
        g.blocks = dev_.blocks;
        image_ = sim::MakePatternImage(sim::ImagePattern::Random, imageBlocks, seed, g);
        // Only the geometry is written, so bad blocks set earlier through Bad survive.
        for (auto& s : cfg_.sockets) {
            s.geometry.busWidth = dev_.busWidth;
            s.geometry.mainBytes = dev_.mainBytes;
            s.geometry.spareBytes = dev_.spareBytes;
            s.geometry.blocks = dev_.blocks;
            s.geometry.pagesPerBlock = dev_.pagesPerBlock;
            s.geometry.bbMarkColumn = markColumn_;
        }
        setup_.blocks = dev_.blocks;
        // Work on copies, so one test's changes do not reach the shared definitions. The algorithm
        // gets the addresses of parms_ and np_, which is why they are members and not locals.
        parms_ = devdef::_parms;
        parms_.DataWidth = uint8_t(dev_.busWidth);
        parms_.BBMarkOption = 0x8000u | markColumn_;
        parms_.NumSectors = dev_.blocks;
        np_ = devdef::alg_params;
        np_.NumBlocks = dev_.blocks;
        np_.NumUserBlocks = dev_.userBlocks ? dev_.userBlocks : dev_.blocks;
        np_.MaxBadBlocks = dev_.maxBad;
        np_.PagesPerBlock = dev_.pagesPerBlock;
        // Columns count bus words: 2048 main bytes give 1024 columns at 16 bits and 2048 at 8
        // bits.
        np_.MainColumns = dev_.mainBytes * 8 / uint32_t(dev_.busWidth);
        np_.SpareColumns = dev_.spareBytes * 8 / uint32_t(dev_.busWidth);
        board_ = std::make_unique<sim::Programmer>(cfg_);
        hw::BusAttach(board_.get());
        Board() = board_.get();
        ose::host::set_clock(&Clock);
        host_ = std::make_unique<sim::SimHost>(*board_, setup_, image_);
        alg_ = StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, dev_.busWidth == 16);
        ASSERT_NE(alg_, nullptr);
        // tw_ and alg_ point to the same object. The host is attached here, before any operation
        // such as Initialize runs.
        tw_ = static_cast<FlashAlg*>(alg_);
        tw_->ProgApiPtrSet(host_.get());
    }
    // Tests that expect Initialize to fail call Start alone and run Initialize through MustFail.
    void Up(uint32_t imageBlocks) {
        Start(imageBlocks);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }

    // Turns a host abort into a value; an empty result means op returned normally. Other exception
    // types pass through.
    std::optional<sim::HostJobAbort> Run(const std::function<void()>& op) {
        try {
            op();
        } catch (const sim::HostJobAbort& e) {
            return e;
        }
        return std::nullopt;
    }
    // The fatal assertion leaves only this function, so the calling test goes on after a failure.
    void MustRun(const std::function<void()>& op) {
        auto e = Run(op);
        ASSERT_FALSE(e.has_value()) << "error " << e->code << " at " << e->file << ":" << e->line << " " << e->text;
    }
    // Without an abort it records a failure and returns a default value, so the caller can still
    // compare fields.
    sim::HostJobAbort MustFail(const std::function<void()>& op) {
        auto e = Run(op);
        if (!e) {
            ADD_FAILURE() << "no host exception";
            return {};
        }
        return *e;
    }

    // base is the start of the whole image, and the offset is added here. With 135168-byte blocks,
    // first = 4 and n = 2 give offset 540672 and 270336 bytes. The image must reach block first +
    // n.
    ImagePageInfo WindowOf(uint8_t* base, uint32_t first, uint32_t n) {
        sim::WindowPlan w;
        w.firstBlock = first;
        w.numBlocks = n;
        w.offset = uint64_t(first) * BlockBytes();
        w.bytes = uint64_t(n) * BlockBytes();
        w.imageBytes = w.bytes;
        return sim::MakeWindow(w, base + w.offset, 0, false);
    }
    // Stops at the first nonzero result. The last window is shortened: 26 blocks in windows of 4
    // make six full windows and one of 2. windowBlocks must not be 0, or b would never advance.
    int Window(bool program, uint32_t first, uint32_t n, uint32_t windowBlocks) {
        for (uint32_t b = first; b < first + n; b += windowBlocks) {
            ImagePageInfo ipi = WindowOf(image_.data(), b, std::min(windowBlocks, first + n - b));
            const int r = program ? alg_->Program(ipi) : alg_->Verify(ipi);
            if (r) return r;
        }
        return 0;
    }
    void ProgramVerify(uint32_t windowBlocks = 4) {
        const uint32_t n = uint32_t(image_.size() / BlockBytes());
        // Stays -1 if programming aborts before returning, so the check below cannot pass by
        // accident.
        int r = -1;
        MustRun([&] { r = Window(true, 0, n, windowBlocks); });
        EXPECT_EQ(r, 0) << "program";
        MustRun([&] { r = Window(false, 0, n, windowBlocks); });
        EXPECT_EQ(r, 0) << "verify";
    }

    // Needs host_ alive for the leak checks. Clearing alg_ lets a test call this early to inspect
    // destructor output, as TearDown then skips it.
    void Destroy() {
        TwAlgorithm::AlgorithmDestruct(tw_);
        alg_ = nullptr;
        tw_ = nullptr;
        EXPECT_EQ(host_->liveAllocations(), 0u) << "host memory left behind";
        EXPECT_TRUE(host_->memErrors().empty());
        EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
    }

    Bytes Page(int socket, uint32_t block, uint32_t page) const { return board_->ReadPage(socket, block, page); }
    Bytes ImagePage(uint32_t block, uint32_t page) const {
        // Pages lie back to back with their spare bytes: block 1, page 2 at 8 pages of 2112 bytes
        // starts at 10 * 2112 = 21120.
        const uint8_t* p = image_.data() + (uint64_t(block) * dev_.pagesPerBlock + page) * PageBytes();
        return Bytes(p, p + PageBytes());
    }
    // The device block holds image block `logical` in every page.
    bool Holds(int socket, uint32_t phys, uint32_t logical) const {
        // Compares main and spare bytes unswapped, also on a 16-bit device.
        for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p)
            if (Page(socket, phys, p) != ImagePage(logical, p)) return false;
        return true;
    }
    // Checks the half-open range from..to, clipped to the size of b; an empty range passes.
    bool AllFF(const Bytes& b, size_t from, size_t to) const {
        for (size_t i = from; i < to && i < b.size(); ++i)
            if (b[i] != 0xFF) return false;
        return true;
    }
    // at + n must not exceed the size of b.
    static Bytes Sub(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

    // Non-owning and static, because the clock hook is a plain function that cannot reach the
    // fixture object.
    static sim::Programmer*& Board() {
        static sim::Programmer* b = nullptr;
        return b;
    }
    static uint64_t Clock() { return Board() ? Board()->NowNs() : 0; }

    Device dev_;
    uint32_t markColumn_ = 0;  // spare word of the factory mark
    sim::ProgrammerConfig cfg_;
    sim::JobSetup setup_;
    Bytes image_;
    DEVPARMS parms_;
    StdNandParamsPins np_;
    std::unique_ptr<sim::Programmer> board_;
    // Declared after board_, on which it is built, so it is destroyed first.
    std::unique_ptr<sim::SimHost> host_;
    StdNand* alg_ = nullptr;
    TwAlgorithm* tw_ = nullptr;
};

// Hand-built records in the target's byte order.
inline Bytes Header(const char* sig, uint32_t block) {
    // sig must supply at least 8 characters; the terminator is not copied. The record is 20 bytes
    // long, with the block number low byte first: 300 becomes 2C 01.
    Bytes b(sig, sig + 8);
    b.push_back(0x01);
    b.push_back(0x00);
    b.push_back(uint8_t(block));
    b.push_back(uint8_t(block >> 8));
    b.insert(b.end(), 8, 0x00);
    return b;
}
// Each entry takes four bytes, low byte first: {14, 5} becomes 0E 00 05 00. With the 4-byte head,
// 127 entries fill 512 bytes exactly.
inline Bytes Map(std::vector<std::pair<uint32_t, uint32_t>> entries) {
    Bytes b = {0xFE, 0xFC, 0x01, 0x00};
    for (auto& e : entries) {
        b.push_back(uint8_t(e.first));
        b.push_back(uint8_t(e.first >> 8));
        b.push_back(uint8_t(e.second));
        b.push_back(uint8_t(e.second >> 8));
    }
    return b;
}
// b padded with 0xFF to n bytes.
inline Bytes Padded(Bytes b, size_t n, uint8_t fill = 0xFF) {
    // resize also cuts, so a longer b loses its tail.
    b.resize(n, fill);
    return b;
}

}  // namespace pcbtest
