// One NAND die: its array (pages held in a shared PageStore), page register,
// command/address/data state machine, status, busy time, identity bytes and
// one-time-programmable area.  The die sees only the cycles its socket lets
// through (powered, pin drivers on, its CE# low); it is told the time of each
// cycle and is busy until a simulated time.
//
// Protocol rules it enforces by logging a violation and ignoring the cycle:
// the first command after power-on must be a reset, only status (0x70) and
// reset (0xFF) are accepted while busy, address and data cycles must follow a
// command that takes them, rows and columns must lie inside the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hw/Config.h"
#include "hw/PageStore.h"

namespace sim {

// Violations of one socket (or of the FPGA), the first few thousand kept.
class ViolationLog {
public:
    static constexpr size_t kKeep = 4096;
    void Add(const Violation& v) {
        ++count_;
        if (kept_.size() < kKeep) kept_.push_back(v);
    }
    const std::vector<Violation>& Kept() const { return kept_; }
    uint64_t Count() const { return count_; }
    void Clear() {
        kept_.clear();
        count_ = 0;
    }

private:
    std::vector<Violation> kept_;
    uint64_t count_ = 0;
};

// What a die tells its socket when an array operation completes (for grown
// bad-block marks that appear after the n-th program or erase).
class DieListener {
public:
    virtual ~DieListener() = default;
    virtual void OnProgram(int die) = 0;
    virtual void OnErase(int die) = 0;
};

// The x8 data-output run of the die that drives a socket, and the socket's
// data lines: the bus reads a socket through this without reaching into the
// die or the socket object.
class NandDie;
struct BusLane {
    const uint8_t* cur = nullptr;
    const uint8_t* end = nullptr;
    const NandDie* status = nullptr;  // the die is in status output
    uint64_t statusReads = 0;         // status cycles read through the lane, not yet counted
    uint16_t latch = 0;     // last value on the data lines
    uint16_t readBack = 0;  // value of the last read cycle
};

class NandDie {
public:
    static constexpr uint64_t kNever = ~uint64_t(0);

    NandDie(const DieGeometry& g, const DieTiming& timing, PageStore& store, const SocketFaults& faults,
            ViolationLog& log, int socket, int die, DieListener* listener = nullptr);
    ~NandDie();
    NandDie(const NandDie&) = delete;
    NandDie& operator=(const NandDie&) = delete;

    // --- electrical -----------------------------------------------------------
    void PowerOn(uint64_t t);
    void PowerOff();
    bool Powered() const { return powered_; }
    void SetWriteProtect(bool low) { wpLow_ = low; }
    void CeHigh(uint64_t t);  // rising CE#

    // --- bus cycles (the die is selected and supplied) -------------------------
    void Command(uint8_t c, uint64_t t);
    void Address(uint8_t a, uint64_t t);
    void DataIn(uint16_t v, uint64_t t) {
        if (__builtin_expect(inCur_ < inEnd_, 1)) {
            if (!x16_) {
                *inCur_++ = uint8_t(v);
            } else {
                inCur_[0] = uint8_t(v >> 8);
                inCur_[1] = uint8_t(v);
                inCur_ += 2;
            }
            return;
        }
        DataInSlow(v, t);
    }
    uint16_t DataOut(uint64_t t) {
        BusLane* l = lane_;
        if (__builtin_expect(l->cur < l->end, 1)) return *l->cur++;
        if (out_ == Out::kStatus) {  // status polls; no fast pointer is open in status output
            ++counters_.dataOut;
            return StatusByte(t);
        }
        return DataOutSlow(t);
    }
    // Bulk data cycles: as many of the n as the die can take in its present
    // state without anything special happening (all of them, normally); the
    // caller issues the rest one by one.  Values are what the 16 data lines
    // carry; an x8 die takes the low byte.
    size_t DataInBulk8(const uint8_t* v, size_t n);
    size_t DataInBulk16(const uint16_t* v, size_t n);
    size_t DataOutBulk(uint16_t* out, size_t n);

    // The lane the die's x8 output runs in: its own, or the bus's while it
    // drives its socket.
    void UseLane(BusLane* lane);

    // --- state ------------------------------------------------------------------
    bool Busy(uint64_t t) const { return t < busyUntil_; }
    uint64_t ReadyAt() const { return busyUntil_; }
    uint8_t StatusByte(uint64_t t) const { return Busy(t) ? StatusBusy() : uint8_t(StatusBusy() | 0x60); }
    // The status byte while busy; ready adds 0x60.
    uint8_t StatusBusy() const { return uint8_t((wpLow_ ? 0 : 0x80) | (fail_ ? 0x01 : 0)); }
    bool InOtpMode() const { return otp_; }
    SocketCounters Counters() const;
    const DieGeometry& Geometry() const { return g_; }

    // --- array back door (die-relative block numbers) ----------------------------
    void PeekPage(uint32_t block, uint32_t page, uint8_t* out) const;
    bool PageErased(uint32_t block, uint32_t page) const;
    void PokePage(uint32_t block, uint32_t page, const uint8_t* data);
    void PeekOtpPage(uint32_t page, uint8_t* out) const;
    // Program the bad-block mark into the block's mark pages and remember the
    // block as bad: an erase leaves the mark in place.
    void ApplyMark(uint32_t block, uint8_t value);
    bool MarkedBad(uint32_t block) const { return block < bad_.size() && bad_[block]; }
    uint64_t TableBytes() const;

private:
    enum class Setup : uint8_t { kNone, kRead, kProgram, kErase, kId, kRandomOut, kRandomIn };
    enum class Out : uint8_t { kNone, kData, kStatus, kId };

    void DataInSlow(uint16_t v, uint64_t t);
    uint16_t DataOutSlow(uint64_t t);
    void Sync();  // fold the fast pointers back into col_
    void Violate(ViolationKind k, uint64_t t, uint16_t value, uint32_t row = 0);
    bool OtpEntryStep(uint8_t c);
    void BeginSetup(Setup s, int addrNeeded);
    void AddressComplete(uint64_t t);
    bool DecodeRow(uint32_t raw, uint64_t t, uint32_t* row);
    void ArrayRead(uint64_t t);
    void ProgramPage(uint64_t t);
    void EraseBlock(uint64_t t);
    void FinishOtpProgramIfPending(uint64_t t);
    void OpenDataInput();
    bool DeviceBlockIs(uint32_t dieBlock, uint32_t deviceBlock) const;
    void StorePage(std::vector<PageId>& rows, uint32_t row, const uint8_t* data);

    const DieGeometry& g_;
    const DieTiming& timing_;
    PageStore& store_;
    const SocketFaults& faults_;
    ViolationLog& log_;
    DieListener* listener_;
    const int socket_;
    const int die_;
    const bool x16_;
    const uint32_t pageBytes_;
    const uint32_t bytesPerCol_;

    std::vector<PageId> rows_;     // one id per row of the die
    std::vector<PageId> otpRows_;
    std::vector<bool> bad_;        // blocks that carry a mark
    std::vector<uint8_t> reg_;     // page register
    std::vector<uint8_t> scratch_;

    // Fast data pointers into reg_: valid only in plain data input/output.
    uint8_t* inCur_ = nullptr;
    uint8_t* inEnd_ = nullptr;
    uint8_t* inStart_ = nullptr;
    BusLane own_;
    BusLane* lane_ = &own_;              // x8 output run
    const uint8_t* outCur_ = nullptr;    // x16 output (and the start of x8 output)
    const uint8_t* outEnd_ = nullptr;
    const uint8_t* outStart_ = nullptr;

    bool powered_ = false;
    bool needReset_ = true;
    bool firstReset_ = true;
    bool wpLow_ = false;
    bool fail_ = false;
    bool otp_ = false;
    bool dataInput_ = false;       // program address complete, data may follow
    bool otpProgramPending_ = false;
    bool readOtp_ = false;         // the page register holds an OTP page
    Setup setup_ = Setup::kNone;
    Out out_ = Out::kNone;
    int addrCount_ = 0;
    int addrNeeded_ = 0;
    uint8_t addr_[8] = {};
    uint8_t pointer_ = 0;          // small page: 0 area A, 1 area B, 2 spare area
    uint32_t col_ = 0;             // byte offset in the page register
    uint32_t row_ = 0;             // latched row (die-relative)
    uint32_t colLatched_ = 0;
    uint8_t idAddr_ = 0;
    uint32_t idIndex_ = 0;
    uint64_t busyUntil_ = 0;
    std::vector<uint8_t> cmdRun_;  // command cycles in a row, for the OTP entry
    SocketCounters counters_;  // data cycles of the fast paths are added when folded back
};

}  // namespace sim
