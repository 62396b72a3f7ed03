// End-to-end tests from the host's view: jobs on the simulated four-socket
// programmer, and what each device holds and each socket reported after.
//
// Two ways to run a job:
// - JobTest: a job file given as text, run by the job runner exactly as
//   nandprog runs it (the module is loaded, answers the creation signal,
//   the host calls Initialize and the operations, windows of whole blocks).
// - ModuleTest: one module life driven operation by operation, for what a
//   job file cannot say (another device definition, a scheme of the test's
//   own, device contents set before the power-up).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "DeviceDefinition.h"
#include "JobRunner.h"
#include "JobSpec.h"
#include "SimHost.h"
#include "hw/Programmer.h"
#include "stdnand.h"

namespace e2e {

using Op = AlgorithmTypes::DEV_OP_E;

// The module's device as the host cuts the image.
constexpr uint32_t kMain = 2048;
constexpr uint32_t kSpare = 64;
constexpr uint32_t kPage = kMain + kSpare;
constexpr uint32_t kPages = 64;
constexpr uint64_t kBlock = uint64_t(kPage) * kPages;
constexpr uint32_t kBlocks = 2048;

// The repository, from this file's own path.
std::string RepoDir();

// The counter pattern of a job's image_pattern = "counter", written out by
// hand: main byte i of page p of block b is (b * 7 + p * 3 + i) & 0xFF,
// spare bytes are erased.
uint8_t CounterByte(uint32_t block, uint32_t page, uint32_t byte);

// An image of `blocks` blocks: main byte i of page p of block b is
// (b * 13 + p * 5 + i + 1) & 0xFF with 0xFF replaced by 0x00 (no page is
// free by chance), spare bytes erased.
std::vector<uint8_t> PlainImage(uint32_t blocks);
inline uint8_t* PageOf(std::vector<uint8_t>& img, uint32_t block, uint32_t page) {
    return img.data() + (uint64_t(block) * kPages + page) * kPage;
}

// What a device must hold after an erase and a program of `image` through
// Skip Bad Blocks: logical block l at the l-th good block; each factory bad
// block as the factory left it (mark value at spare byte 0 of page 0, all
// else erased); every other block erased.  Answers the first few
// differences ("" when none).
std::string SkipLayoutDiff(const sim::Programmer& p, int socket, const std::vector<uint32_t>& bad,
                           const std::vector<uint8_t>& image, uint8_t markValue = 0x00);

// The physical block of logical block l on a device with these bad blocks.
uint32_t LthGoodBlock(const std::vector<uint32_t>& bad, uint32_t l);

// Lines of an event log.
bool LogHas(const std::vector<std::string>& log, const std::string& line);
int LogCount(const std::vector<std::string>& log, const std::string& line);
bool LogContains(const std::vector<std::string>& log, const std::string& part);

class JobTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses, prepares and runs a job given as text; image paths are
    // relative to dir_.
    sim::JobResult RunText(const std::string& text, sim::RunOptions opt = {});
    // Writes bytes into dir_; answers the path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);

    static const sim::OperationResult* Find(const sim::JobResult& r, const std::string& name, int nth = 0);
    // The failure reports that name socket index s.
    static std::vector<sim::FailReport> ReportsOf(const sim::JobResult& r, int s);
    static std::string Describe(const sim::JobResult& r);

    sim::PreparedJob prepared_;
    std::string dir_;
};

// ---------------------------------------------------------------------------

// A Skip Bad Blocks scheme with the bit-error allowances a test gives it.
constexpr uint32_t kAllowanceSchemeId = 0x7E21;
struct AllowanceOptions {
    uint32_t perSector = 0xFFFFFFFFu;  // ErrorBitsAllowedPerSector
    uint32_t perBlock = 0xFFFFFFFFu;   // TotallyErrorBitsAllowedInBlock
};
AllowanceOptions& Allowances();

class AllowanceScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    u32 ErrorBitsAllowedPerSector(int) override { return Allowances().perSector; }
    u32 TotallyErrorBitsAllowedInBlock(int) override { return Allowances().perBlock; }
};

// A Skip Bad Blocks scheme that names blocks to be marked bad at power-up.
constexpr uint32_t kMarkingSchemeId = 0x7E22;
struct MarkingOptions {
    int result = 0;                  // answer of GetBlocksToMarkBad: 0 write, 1 count only
    std::vector<uint32_t> blocks[4];  // per socket index
    int pages = 2;                   // pages written into each
};
MarkingOptions& Marking();

class MarkingScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    int GetBlocksToMarkBad(int* counts, u32** lists, u8* pageData, int* numPages) override;
    void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override;
    ~MarkingScheme() override;

private:
    u32* m_lists[4] = {nullptr, nullptr, nullptr, nullptr};
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The board from cfg_, the host from setup_ over image, and the module's
    // algorithm object of the module's own device definition (or make's).
    void Start(std::vector<uint8_t> image = {});
    void StartWith(const std::function<StdNand*()>& make, std::vector<uint8_t> image = {});
    // Destroys the object; checks that nothing is left behind.
    void Destroy();

    std::optional<sim::HostJobAbort> Run(const std::function<void()>& op);
    void MustRun(const std::function<void()>& op);
    // Windows of `window` blocks over the host's image.
    int Program(uint32_t first, uint32_t n, uint32_t window = 2);
    int Verify(uint32_t first, uint32_t n, uint32_t window = 2);
    // Only [first, first + count) take part in range 0 (erase) or 1.
    void SelectOnly(int range, uint32_t first, uint32_t count);

    sim::ProgrammerConfig cfg_;
    sim::JobSetup setup_;
    std::unique_ptr<sim::Programmer> board_;
    std::unique_ptr<sim::SimHost> host_;
    StdNand* alg_ = nullptr;
    TwAlgorithm* tw_ = nullptr;
};

}  // namespace e2e
