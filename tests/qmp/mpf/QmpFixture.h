// The multi-partition schemes on the simulated programmer: a board, the
// host over one job and the module's algorithm object, with helpers for the
// partition settings and for what landed on each device.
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

namespace qmptest {

// A page here is 2048 data bytes plus 64 spare bytes, so one block of image or device is 2112 * 64
// = 135168 bytes.
constexpr uint32_t kPage = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPage * kPages;
// As a Start value this marks a partition as not used; the settings still have to exist for it.
constexpr uint32_t kUnused = 0xFFFFFFFFu;
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

inline bool LogHas(const sim::SimHost& h, const std::string& text) {
    const auto& l = h.eventLog();
    return std::find(l.begin(), l.end(), text) != l.end();
}

inline size_t LogCount(const sim::SimHost& h, const std::string& text) {
    const auto& l = h.eventLog();
    return size_t(std::count(l.begin(), l.end(), text));
}

// Bit n of mask stands for socket index n, so 0x8 is index 3. The mask must match exactly: one
// report covering two sockets at once does not count for either.
inline bool Reported(const sim::SimHost& h, uint8_t mask) {
    for (const auto& f : h.failReports())
        if (f.mask == mask && f.op == AlgorithmTypes::DEV_OP_OTHER && f.address == 0 && f.data == 1) return true;
    return false;
}

class QmpJob : public ::testing::Test {
protected:
    // These resets clear state that lives outside the fixture object and would otherwise carry
    // over from the previous test. The schemes are registered last, so that Scheme() can pick one
    // by number.
    void SetUp() override {
        ose::host::reset();
        ose::host::debug_clear();
        LM_Phapi::ResetForNewModule();
        StdNand::ResetModuleStatics();
        BBSchemeRegisterAll();
    }
    void TearDown() override {
        // The algorithm goes first, because Destroy() still asks host_ for leaked memory. alg_ is
        // already null when a test has called Destroy() itself or never reached Start().
        if (alg_) Destroy();
        host_.reset();
        hw::BusAttach(nullptr);
        ose::host::set_clock(nullptr);
        Board() = nullptr;
        ose::host::reset();
    }

    // Scheme number and partition settings.
    void Scheme(uint32_t id) { setup_.values["Bad block handling type"] = id; }
    // Builds setting names such as "QMP Partition 3 Start". Numbers here count from 1, while the
    // schemes' messages count from 0, so Part(1, ...) is "partition 0" in a log line.
    void Part(uint32_t number, uint32_t start, uint32_t end, uint32_t length,
              const char* prefix = "QMP Partition") {
        const std::string n = std::string(prefix) + " " + std::to_string(number);
        setup_.values[n + " Start"] = start;
        setup_.values[n + " End"] = end;
        setup_.values[n + " Length"] = length;
    }
    // Partitions from..to all unused.
    void Unused(uint32_t from, uint32_t to = 16, const char* prefix = "QMP Partition") {
        for (uint32_t n = from; n <= to; ++n) Part(n, kUnused, kUnused, 0, prefix);
    }

    // Board, host and algorithm object; Initialize and PowerUp.
    void Start(uint32_t imageBlocks, uint32_t seed = 7) {
        // Settings and cfg_ faults have to be in place before this call, since the board and the
        // host are built from them here. Tests that write their own marks to the board call
        // Start() alone, write them, and then run Initialize and PowerUp.
        image_ = sim::MakePatternImage(sim::ImagePattern::Random, imageBlocks, seed, sim::Geometry{});
        board_ = std::make_unique<sim::Programmer>(cfg_);
        hw::BusAttach(board_.get());
        Board() = board_.get();
        ose::host::set_clock(&Clock);
        host_ = std::make_unique<sim::SimHost>(*board_, setup_, image_);
        alg_ = static_cast<StdNand*>(static_cast<FlashAlg*>(AlgoCreate()));
        ASSERT_NE(alg_, nullptr);
        tw_ = static_cast<FlashAlg*>(alg_);
        tw_->ProgApiPtrSet(host_.get());
    }
    // Start, then Initialize and PowerUp, which must not raise.
    void Up(uint32_t imageBlocks) {
        Start(imageBlocks);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }

    // Turns a host abort into a value that the caller can inspect. Another exception type is not
    // caught and reaches gtest.
    std::optional<sim::HostJobAbort> Run(const std::function<void()>& op) {
        try {
            op();
        } catch (const sim::HostJobAbort& e) {
            return e;
        }
        return std::nullopt;
    }
    void MustRun(const std::function<void()>& op) {
        auto e = Run(op);
        // A gtest ASSERT returns from the function it stands in, so this ends the helper while the
        // test body goes on.
        ASSERT_FALSE(e.has_value()) << "error " << e->code << " at " << e->file << ":" << e->line << " " << e->text;
    }
    // The error an operation must raise.
    sim::HostJobAbort MustFail(const std::function<void()>& op) {
        auto e = Run(op);
        if (!e) {
            ADD_FAILURE() << "no host exception";
            // The failure is already recorded; the empty abort just gives the caller something to
            // compare.
            return {};
        }
        return *e;
    }

    int Window(bool program, uint32_t first, uint32_t n, uint32_t windowBlocks) {
        // Cuts blocks first..first+n-1 into windows, the last one shorter if need be: 10 blocks
        // from 0 with windows of 4 give 0..3, 4..7 and 8..9. The first nonzero answer ends the
        // walk and is returned.
        for (uint32_t b = first; b < first + n; b += windowBlocks) {
            sim::WindowPlan w;
            w.firstBlock = b;
            w.numBlocks = std::min(windowBlocks, first + n - b);
            // Widened before multiplying, because 32 bits would overflow from block 31776 on.
            w.offset = uint64_t(b) * kBlockBytes;
            w.bytes = uint64_t(w.numBlocks) * kBlockBytes;
            w.imageBytes = w.bytes;
            ImagePageInfo ipi = sim::MakeWindow(w, image_.data() + w.offset, 0, false);
            const int r = program ? alg_->Program(ipi) : alg_->Verify(ipi);
            if (r) return r;
        }
        return 0;
    }
    // Program and verify the whole image; both must answer 0.
    void ProgramVerify(uint32_t windowBlocks = 4) {
        const uint32_t n = uint32_t(image_.size() / kBlockBytes);
        // Starting at -1 makes the program check fail as well when the operation aborts before it
        // gives an answer.
        int r = -1;
        MustRun([&] { r = Window(true, 0, n, windowBlocks); });
        EXPECT_EQ(r, 0) << "program";
        MustRun([&] { r = Window(false, 0, n, windowBlocks); });
        EXPECT_EQ(r, 0) << "verify";
    }

    void Destroy() {
        // The leak checks below make sense only after the destructor has run. Nulling both
        // pointers keeps TearDown from destroying the object a second time.
        TwAlgorithm::AlgorithmDestruct(tw_);
        alg_ = nullptr;
        tw_ = nullptr;
        EXPECT_EQ(host_->liveAllocations(), 0u) << "host memory left behind";
        EXPECT_TRUE(host_->memErrors().empty());
        EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
    }

    // The device block holds image block `logical` in every page.
    bool Holds(int socket, uint32_t phys, uint32_t logical) const {
        for (uint32_t p = 0; p < kPages; ++p) {
            auto got = board_->ReadPage(socket, phys, p);
            // Compares whole pages, spare bytes included. Page 1 of image block 2 starts at (2 *
            // 64 + 1) * 2112 = 272448.
            if (std::memcmp(got.data(), image_.data() + (uint64_t(logical) * kPages + p) * kPage, kPage) != 0)
                return false;
        }
        return true;
    }
    // No page of the block was programmed (a factory mark may be there).
    bool Untouched(int socket, uint32_t phys) const {
        // Page 0 is left out here because a factory mark in its spare area would make it look
        // programmed; its 2048 data bytes are checked separately below.
        for (uint32_t p = 1; p < kPages; ++p)
            if (!board_->PageErased(socket, phys, p)) return false;
        auto first = board_->ReadPage(socket, phys, 0);
        for (uint32_t i = 0; i < 2048; ++i)
            if (first[i] != 0xFF) return false;
        return true;
    }
    // Range 0 is the erase selection and range 1 the program selection.
    bool Selected(int range, uint32_t block) { return host_->SectorSelGet(range, block); }

    // Clock() is handed over as a plain function pointer and has no fixture to look at, so it
    // finds the board through this static. With no board it answers 0.
    static sim::Programmer*& Board() {
        static sim::Programmer* b = nullptr;
        return b;
    }
    static uint64_t Clock() { return Board() ? Board()->NowNs() : 0; }

    sim::ProgrammerConfig cfg_;
    sim::JobSetup setup_;
    std::vector<uint8_t> image_;
    std::unique_ptr<sim::Programmer> board_;
    // Built over board_, setup_ and image_, which must outlive it; being declared after them, it
    // is also destroyed before them.
    std::unique_ptr<sim::SimHost> host_;
    // alg_ and tw_ are two views of one object, released through Destroy().
    StdNand* alg_ = nullptr;
    TwAlgorithm* tw_ = nullptr;
};

}  // namespace qmptest
