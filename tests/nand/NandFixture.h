// A fresh module life on the simulated programmer: the board, the host over
// one job, the module's algorithm object, and a scheme that records what the
// algorithm asks of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "DeviceDefinition.h"
#include "JobRunner.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "SimHost.h"
#include "hw/Programmer.h"
#include "os/OseHost.h"
#include "stdnand.h"

namespace nandtest {

// Unique number of the recording scheme in the registry.
constexpr uint32_t kRecSchemeId = 0x7E01;

// What the recording scheme does beyond BBMgr_Skip, set by a test.
struct RecOptions {
    bool markNew = false;                     // GetBlocksToMarkBad answers markResult
    int markResult = 0;
    std::vector<uint32_t> toMark[4];          // per socket index
    int markPages = 2;
    bool markPageZero = true;                 // the page written into new bad blocks carries 0x00 marks
    bool fillZeros = false;                   // FillBadBlocksWithZeros
    bool eraseBeforeFill = false;
    bool bbmErase = false;                    // NeedBBMStyleErase
    std::vector<std::pair<uint32_t, int>> noBlock;  // (logical block, socket index) without a block
    const uint16_t* markTable = nullptr;      // HasSpecialBBmark / GetSpecialBBmark
    std::vector<uint32_t> preProg;            // image blocks programmed before the image
    bool perSocket = false;                   // page data per socket: image byte XOR socket index
    int nullSocket = -1;                      // ... with no data for this socket
    uint32_t nullPage = 0;                    // ... in this page of every block
};

struct RecState {
    RecOptions opt;
    std::vector<std::string> calls;  // the notifications in order
    std::vector<std::pair<uint16_t, uint32_t>> reports;  // ReportBadBlock(mask, block)
    std::vector<uint8_t> backInfo;   // what ReportBackBadBlock saw
};
RecState& Rec();

class RecScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<RecScheme>(p, 0); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    int ReportBadBlock(u16 mask, u32 block) override;
    int ReportBackBadBlock(u8* info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    void PostBadBlockInfo() override;
    int GetBlocksToMarkBad(int* counts, u32** lists, u8* pageData, int* numPages) override;
    void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override;
    bool FillBadBlocksWithZeros() override { return Rec().opt.fillZeros; }
    bool EraseBadBlockBeforeFillWithZeros() override { return Rec().opt.eraseBeforeFill; }
    bool NeedBBMStyleErase() override { return Rec().opt.bbmErase; }
    bool HasSpecialBBmark() override { return Rec().opt.markTable != nullptr; }
    u16* GetSpecialBBmark() override { return const_cast<u16*>(Rec().opt.markTable); }
    int BB_InitialHandleBBMark() override;
    int GetNumBlocksPreProg() override { return int(Rec().opt.preProg.size()); }
    int GetPreProgBlock(u32 index, u32* block) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    ~RecScheme() override;

private:
    u32* m_lists[4] = {nullptr, nullptr, nullptr, nullptr};
    u8* m_sock[4] = {nullptr, nullptr, nullptr, nullptr};
};

// One failure report as the host saw it.
inline bool HasReport(const sim::SimHost& h, AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t addr) {
    for (const auto& f : h.failReports())
        if (f.op == op && f.mask == mask && f.address == addr) return true;
    return false;
}

inline bool LogHas(const sim::SimHost& h, const std::string& text) {
    const auto& l = h.eventLog();
    return std::find(l.begin(), l.end(), text) != l.end();
}

inline bool LogContains(const sim::SimHost& h, const std::string& part) {
    for (const auto& l : h.eventLog())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class NandJob : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the board from cfg_, the host from setup_ and the module's
    // algorithm object; registers the host with it.
    void Start(std::vector<uint8_t> image = {});
    // The same with an algorithm object of another device definition.
    void StartWith(const std::function<StdNand*()>& make, std::vector<uint8_t> image = {});
    // Destroys the object and checks that neither host memory nor arena
    // blocks are left behind.
    void Destroy();

    // Runs one host operation; the host's exception, if any.
    std::optional<sim::HostJobAbort> Run(const std::function<void()>& op);
    // Runs one operation that must not raise.
    void MustRun(const std::function<void()>& op);

    // Program / verify / read over windows of `blocks` blocks each from the
    // image held by the host.
    int ProgramAll(uint32_t firstBlock, uint32_t numBlocks, uint32_t windowBlocks = 4);
    int VerifyAll(uint32_t firstBlock, uint32_t numBlocks, uint32_t windowBlocks = 4);
    int ReadAll(uint32_t firstBlock, uint32_t numBlocks, std::vector<uint8_t>& out);

    // Only these blocks take part in range 0 (erase) and 1 (the others).
    void SelectOnly(int range, uint32_t first, uint32_t count);

    // A job of the given pattern image covering `blocks` blocks.
    static std::vector<uint8_t> PatternImage(uint32_t blocks, uint32_t seed = 1);

    uint32_t BlockBytes() const { return 64u * 2112u; }

    sim::ProgrammerConfig cfg_;
    sim::JobSetup setup_;
    std::unique_ptr<sim::Programmer> board_;
    std::unique_ptr<sim::SimHost> host_;
    StdNand* alg_ = nullptr;
    TwAlgorithm* tw_ = nullptr;
};

}  // namespace nandtest
