// The simulated host firmware: the programming interface the module calls,
// over one job description and one board.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AddressMap.h"
#include "Board.h"
#include "ProgAPI.h"

namespace sim {

// What ExceptionThrow raises: private to the host, caught by the host's job
// runner at each operation boundary.  Deliberately not a std::exception.
struct HostJobAbort {
    uint32_t code;
    uint16_t line;
    std::string file;
    std::string text;
    bool hasText;
};

struct FailReport {
    AlgorithmTypes::DEV_OP_E op;
    uint8_t mask;
    uint32_t address;
    uint16_t data;
    // Filled by the host's failure hook, not by the module: whether the
    // reported block is a logical one (program, verify, blank check, an
    // erase through the scheme) or already a device block (an erase of the
    // whole device), and where each socket's translation put it
    // (kNoPhysical: no block, or the address carries none).
    static constexpr uint32_t kNoPhysical = 0xFFFFFFFFu;
    bool logicalBlock = true;
    uint32_t physical[4] = {kNoPhysical, kNoPhysical, kNoPhysical, kNoPhysical};
};

// Socket states as the host keeps them (SocketStateGet answers these).
enum SocketState : int { kSocketOut = 0, kSocketOn = 1, kSocketParked = 4 };

struct JobSetup {
    std::map<std::string, uint32_t> values;       // numeric job settings
    std::map<std::string, std::string> strings;   // text job settings
    std::map<int, bool> flags;                    // JobInfoFlagGet
    std::map<int, std::string> texts;             // JobInfoStrGet (18: user-data size)
    int jobType = 1;                              // JobTypeGet: 1 program job
    int curDevOp = 0;                             // *CurDevOpGet()
    uint32_t workBufBytes = 1u << 20;
    uint32_t blocks = 2048;                       // size of the block selection
    std::vector<uint32_t> deselected[2];          // blocks out of range 0 / 1
    uint8_t socketsInJob = 0x0F;                  // bit s: socket index s takes part
    int readSocket = 0;                           // index of the socket read by the single register
    int stopAtSysEvtChk = 0;                      // n > 0: the n-th SysEvtChk says stop
    int failMemAllocAt = 0;                       // n > 0: the n-th MemAlloc fails
    bool imageRedirect = false;                   // ImageDataGet points into host storage
    uint32_t imageShortBy = 0;                    // ImageDataGet delivers this many bytes less
};

class ImageSource;

class SimHost final : public FlashProgAPI {
public:
    // The host owns this image (image() may be edited in place).
    SimHost(Board& board, JobSetup setup, std::vector<uint8_t> image = {});
    // The host reads the image from a source that outlives it and holds no
    // copy of its own (image() is empty) -- except with imageRedirect, whose
    // answers point into host storage: the host then keeps its own copy, so
    // that the module never reaches the job's image itself.
    SimHost(Board& board, JobSetup setup, const ImageSource& image);
    ~SimHost();

    // --- ProgAPI / FlashProgAPI -----------------------------------------
    int SupplyASet(uint16_t value, bool wait) override;
    int SupplyParamSet(uint16_t value, bool wait) override;
    int SupplyBSet(uint16_t value, bool wait) override;
    int PinLevelSet(int pin, int level, int a, int b) override;
    bool SysEvtChk() override;
    int PinModeSet(int pin, int mode, int flag) override;
    void DelayUS(uint32_t us) override;
    void DelayMS(uint32_t ms) override;
    uint32_t BaseAddrGet() override { return addr::kFpgaBase; }
    hw::BusAddr GangSktBaseAddrGet() override { return addr::kGangData; }
    hw::BusAddr ExpDataRegAddrGet() override { return addr::kExpData; }
    hw::BusAddr CmpMaskRegAddrGet() override { return addr::kCmpMask; }
    const char* JobInfoStrGet(int i) override;
    bool JobInfoFlagGet(int i) override;
    hw::BusAddr SingleSktBaseAddrGet() override { return addr::kSingleData; }
    int NandPinsSet(int count, int we, int oe, int ale, int cle) override;
    bool SocketFailReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address,
                          uint16_t data) override;
    bool SectorSelGet(int range, uint32_t block) override;
    bool SectorSelSet(int range, uint32_t block, bool selected) override;
    int BusTimingSet(int timing) override;
    void* MemAlloc(uint32_t size) override;
    void MemFree(void* p) override;
    bool SFValueGet(const char* name, uint32_t* value) override;
    bool SFStringGet(const char* name, char** value) override;
    void EvtLogPost(const char* text) override;
    bool PinValid(int pin) override;
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                     const char* text) override;
    int SocketStateSet(int state, uint8_t socket) override;
    int* CurDevOpGet() override { return &curDevOp_; }
    int SocketStateGet(uint16_t socket) override;
    uint32_t WorkBufGet(void** buffer) override;
    uint32_t ImageDataGet(uint32_t offset, void** buffer, uint32_t length) override;
    int ReadModeSet(int mode) override;
    hw::BusAddr HWRegAddrGet(int index) override;
    int BBScanModeSet(int mode) override;
    int PinDriversEnable(bool on) override;
    int SectorSelApply() override;
    int JobTypeGet() override { return setup_.jobType; }
    bool MassStorageCmd(int command, uint32_t* state, uint32_t* position, uint32_t* extra) override;

    // --- what the host saw ------------------------------------------------
    Board& board() { return board_; }
    JobSetup& setup() { return setup_; }
    const std::vector<uint8_t>& image() const { return image_; }
    const std::vector<std::string>& eventLog() const { return evtLog_; }
    const std::vector<FailReport>& failReports() const { return fails_; }
    const std::vector<HostJobAbort>& exceptions() const { return exceptions_; }
    int socketState(int index) const { return state_[index]; }
    bool socketFailed(int index) const { return failed_ & (1u << index); }
    uint8_t remainingMask() const;  // in the job, on or parked
    void setCurDevOp(int op) { curDevOp_ = op; }
    void setSocketsInJob(uint8_t mask);
    // Points the single-socket read register at socket index s (the host's
    // choice of the socket a read delivers).
    void setReadSocket(int index);
    int readSocket() const { return setup_.readSocket; }
    // Called with each failure report before the host takes the sockets out
    // (the module's translation still sees them as it did); fills the
    // report's host fields.
    void setFailureHook(std::function<void(FailReport&)> hook) { failureHook_ = std::move(hook); }
    // While set, an ExceptionThrow is not recorded (the host's own questions
    // to the module after or between its operations).
    void setProbing(bool on) { probing_ = on; }
    // The job settings the module asked for, found or not.
    const std::set<std::string>& settingsAsked() const { return settingsAsked_; }

    // Host memory bookkeeping.
    size_t liveAllocations() const { return allocs_.size(); }
    uint64_t liveBytes() const;
    const std::vector<std::string>& memErrors() const { return memErrors_; }
    int memAllocCalls() const { return memAllocCalls_; }

    // Block selection bookkeeping.
    int sectorSelApplyCount() const { return applyCount_; }
    size_t uncommittedSelChanges() const { return pendingSel_.size(); }
    int sysEvtChkCalls() const { return sysEvtCalls_; }
    const std::vector<int>& readModes() const { return readModes_; }
    const std::vector<int>& bbScanModes() const { return bbScanModes_; }

private:
    void WriteActiveMask();
    uint64_t ImageBytes() const;

    Board& board_;
    JobSetup setup_;
    std::vector<uint8_t> image_;
    const ImageSource* source_ = nullptr;  // the image when the host holds none
    std::vector<std::string> evtLog_;
    std::vector<FailReport> fails_;
    std::vector<HostJobAbort> exceptions_;
    std::map<std::string, std::string> stringStore_;
    int state_[4] = {kSocketOn, kSocketOn, kSocketOn, kSocketOn};
    uint8_t failed_ = 0;
    int curDevOp_ = 0;
    std::vector<uint8_t> selection_[2];
    std::set<std::pair<int, uint32_t>> pendingSel_;
    int applyCount_ = 0;
    int sysEvtCalls_ = 0;
    int memAllocCalls_ = 0;
    std::map<void*, uint32_t> allocs_;
    std::vector<std::string> memErrors_;
    std::vector<uint8_t> workBuf_;
    std::vector<int> readModes_;
    std::vector<int> bbScanModes_;
    std::function<void(FailReport&)> failureHook_;
    bool probing_ = false;
    std::set<std::string> settingsAsked_;
};

}  // namespace sim
