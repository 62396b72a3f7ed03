// The programmer's FPGA and the controller registers around it: the NAND
// bus registers (gang and single-socket data, expected data, compare mask,
// the register file reached by HWRegAddrGet), the program/compare state
// machine with its page RAM and address blocks, the image-stream loader with
// its board registers, the controller's memory-controller registers and CPM
// timer 1.  Addresses are those of AddressMap.h.
//
// Access widths.  The FPGA sits on a 32-bit big-endian port: a 16-bit
// register occupies the upper half of its 4-byte slot, so a 32-bit access to
// it carries the register in bits 31..16.  The two data registers are the
// exception for byte accesses: an 8-bit access to them is one bus cycle whose
// byte is the NAND data byte (written, or read back in the low byte), so that
// an 8-bit data bulk reaches an x8 device directly.  Every access to a data
// register, whatever its width, is exactly one bus cycle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "AddressMap.h"
#include "hw/Config.h"
#include "hw/ImageSource.h"
#include "hw/NandBus.h"
#include "hw/NandDie.h"

namespace sim {

class Fpga {
public:
    static constexpr uint32_t kHrRamBytes = 0x4800;  // addr::kHrPageRamBytes
    static constexpr uint32_t kPreloadBytes = 0x2000;
    static constexpr uint32_t kRamOffset = 0x10000;    // FPGA offset of the page RAM area
    static constexpr uint32_t kRamBytes = 0xC800;      // up to the end of the Hyper-Rush page RAM

    Fpga(const ProgrammerConfig& cfg, NandBus& bus, ViolationLog& log);

    // Decoded values of the registers on the hot path.
    struct Hot {
        uint16_t exp = 0;          // expected data
        uint16_t cmp = 0;          // compare mask (1 = ignore)
        uint16_t dut[4] = {0, 0, 0, 0};  // per-socket data registers
        bool perSocketData = false;      // DUT-specific register holds 0xFFFF
        bool perSocketCompare = false;   // NAND mode bit 0x8
        uint8_t active = 0;              // socket-control bits 15..12
        uint8_t readSocket = 0;          // socket-control bits 9..8
        bool cle = false;
        bool ale = false;
        bool driveOnly = false;          // legacy adapter, control bit 0x40: lines driven, no strobe
        uint64_t machineUntil = 0;       // the state machine owns the bus until then
    } hot;

    // --- data registers: one bus cycle per access ---------------------------
    void GangWrite(uint16_t v, uint64_t t) {
        if (t < hot.machineUntil) Clash(t, v);
        if (hot.driveOnly) {
            bus_.Drive(hot.active, v);
            return;
        }
        const BusCycle::Kind k = hot.cle ? BusCycle::kCommand : hot.ale ? BusCycle::kAddress : BusCycle::kDataIn;
        if (hot.perSocketData) bus_.CycleEach(k, hot.active, hot.dut, t);
        else bus_.Cycle(k, hot.active, v, t);
    }
    uint16_t GangRead(uint64_t t) {
        if (t < hot.machineUntil) Clash(t, 0);
        if (hot.driveOnly) return bus_.CompareLines(hot.active, hot.exp, hot.cmp);
        return bus_.CompareRead(hot.active, hot.exp, hot.perSocketCompare ? hot.dut : nullptr, hot.cmp, t);
    }
    void SingleWrite(uint16_t v, uint64_t t);
    uint16_t SingleRead(uint64_t t) {
        if (t < hot.machineUntil) Clash(t, 0);
        uint16_t four[4] = {0, 0, 0, 0};
        bus_.ReadCycle(uint8_t(1u << hot.readSocket), t, four);
        return four[hot.readSocket];
    }
    // Bulk forms: n accesses, access i at t0 + (i + 1) * dt.
    void GangWrite8Rep(const uint8_t* v, size_t n, uint64_t t0, uint32_t dt);
    void GangWrite16Rep(const uint16_t* v, size_t n, uint64_t t0, uint32_t dt);
    void SingleRead16Rep(uint16_t* v, size_t n, uint64_t t0, uint32_t dt);

    // State-machine control register (polled in a tight loop).
    uint32_t SmCtrlRead(uint64_t t) const {
        uint32_t v = smLevel_;
        if (t < hot.machineUntil) v |= 0x1;
        else v |= uint32_t(timeouts_) << 4;
        return v;
    }

    // Page RAM (FPGA offsets 0x10000..0x1C7FF), big-endian, 32-bit aligned.
    static constexpr bool InRam(uint32_t a, uint32_t bytes) {
        return a - (addr::kFpgaBase + kRamOffset) <= kRamBytes - bytes;
    }
    void RamWrite32(uint32_t a, uint32_t v) {
        uint8_t* p = ram_.data() + (a - addr::kFpgaBase - kRamOffset);
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    }

    // --- every other address (size 1, 2 or 4) -----------------------------------
    uint32_t Read(uint32_t a, int bytes, uint64_t t);
    void Write(uint32_t a, uint32_t v, int bytes, uint64_t t);
    uint32_t PeekRegSlot(int index) const;

    // --- image stream -------------------------------------------------------------
    void StreamAttach(const uint8_t* image, uint64_t size);
    // The same from an image source, which must outlive the attachment.
    void StreamAttach(const ImageSource* image);
    uint64_t StreamPos() const { return streamPos_; }
    void StreamSeek(uint64_t pos) { streamPos_ = pos; }

    uint64_t MachineOps() const { return machineOps_; }
    uint64_t LoaderSectors() const { return loaderSectors_; }

private:
    uint32_t SlotValue(uint32_t off, uint64_t t) const;      // FPGA-relative slot, no side effects
    void SlotWrite(uint32_t off, uint32_t v, uint64_t t);    // FPGA-relative slot
    void RegFileWrite(int index, uint32_t v, uint64_t t);
    uint32_t RegFileValue(int index) const;
    uint32_t BoardSlot(uint32_t a, uint64_t t) const;
    void BoardSlotWrite(uint32_t a, uint32_t v, uint64_t t);
    uint32_t StoreSlot(uint32_t slotAddr) const;
    void Clash(uint64_t t, uint16_t v);
    void Misuse(uint64_t t, uint16_t v);

    // State machine.
    void SmCtrlWrite(uint32_t v, uint64_t t);
    void SmRun(uint32_t start, uint64_t t);
    uint8_t SmWaitReady(uint8_t mask, uint64_t& tt, uint64_t limit);
    void SmCompare(uint8_t mask, const uint32_t* addrWords, int nAddr, bool twoCmd, bool x16, uint32_t words,
                   uint64_t& tt, uint8_t* failed);
    void SmAddressCycles(uint8_t mask, const uint32_t* addrWords, int nAddr, uint64_t& tt);

    // Image-stream loader.
    uint32_t MsCtrlRead(uint64_t t) const;
    void MsCtrlWrite(uint32_t v, uint64_t t);
    void BramAddrWrite(uint32_t v);
    void LoaderLoad(uint32_t sectors, uint64_t t);
    void StreamFetch(uint64_t pos, uint32_t n);
    uint8_t& HrByte(uint32_t off) { return ram_[kHrRamOffset + (off % kHrRamBytes)]; }

    static constexpr uint32_t kHrRamOffset = 0x8000;   // Hyper-Rush page RAM within ram_
    static constexpr uint32_t kAddrBlockOffset = 0x2000;

    const ProgrammerConfig& cfg_;
    NandBus& bus_;
    ViolationLog& log_;
    const bool accelerated_;
    const bool hyperRush_;
    const uint32_t cleBit_;
    const uint32_t aleBit_;

    std::array<uint32_t, 0x200> low_{};            // slots of FPGA offsets 0x000..0x7FF
    // Legacy adapter data-pin drive: on while the control register's bit
    // 0x40 is set, from the moment that bit rises or the configuration
    // register's bit 0x40 is set until the configuration bit is cleared.
    // The algorithm leaves the control bit set after a drive and clears
    // only the configuration bit; the devices must then be read again.
    bool driveArmed_ = false;
    std::vector<uint8_t> ram_;                     // FPGA offsets 0x10000..0x1C7FF
    std::unordered_map<uint32_t, uint32_t> store_;  // every other slot: plain storage

    // State machine.
    uint32_t smLevel_ = 0;     // reset (0x10000) and data-input select (0x20000)
    uint8_t timeouts_ = 0;
    uint32_t compQ_ = 0;
    uint32_t bitErr_ = 0;
    uint64_t machineOps_ = 0;
    std::vector<uint8_t> smSrc_;
    std::vector<uint16_t> smWords_;
    std::vector<uint16_t> smRead_;

    // Loader.
    const ImageSource* stream_ = nullptr;
    std::unique_ptr<MemoryImage> ownStream_;  // an image attached as bytes
    std::vector<uint8_t> streamBuf_;
    uint64_t streamPos_ = 0;    // the host's position: start of the preload
    uint64_t loaderRead_ = 0;   // next stream byte the loader takes
    uint32_t loaderWrite_ = 0;  // next page-RAM byte it fills
    uint32_t msCtrl_ = 0;       // stored bits of the control register
    uint32_t msErrors_ = 0;
    uint64_t loaderUntil_ = 0;
    uint64_t loads_ = 0;
    uint64_t loaderSectors_ = 0;
};

}  // namespace sim
