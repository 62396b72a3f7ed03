// One socket of the programmer: the device in it (one die per CE#, or none
// when the socket is empty), its supplies, the pin drivers that reach it, its
// CE# and WP# lines and its data lines.
//
// A cycle reaches the dies only while the pin drivers are on and the device
// has power; of the dies, only those whose CE# is low take it.  The data
// lines keep the last value driven on them: a read with no die driving (an
// empty socket, every CE# high, no supply) returns that value, as a floating
// bus with its bus-hold does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "hw/Config.h"
#include "hw/NandDie.h"

namespace sim {

class Socket final : public DieListener {
public:
    Socket(int index, const SocketConfig& cfg, PageStore& store);
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Index() const { return index_; }
    bool Present() const { return cfg_.present; }
    const DieGeometry& Geometry() const { return cfg_.geometry; }
    int DieCount() const { return int(dies_.size()); }
    NandDie* Die(int d) { return d >= 0 && d < int(dies_.size()) ? dies_[size_t(d)].get() : nullptr; }
    const NandDie* Die(int d) const { return d >= 0 && d < int(dies_.size()) ? dies_[size_t(d)].get() : nullptr; }

    // --- electrical -------------------------------------------------------------
    void SetPower(bool on, uint64_t t);
    void SetDrivers(bool on);
    void SetCe(int die, bool high, uint64_t t);
    void SetWpPin(bool low);

    // --- cycles ---------------------------------------------------------------------
    void Write(BusCycle::Kind k, uint16_t v, uint64_t t) {
        if (!drivers_) return;
        lane_->latch = v;
        if (only_) {
            Deliver(only_, k, v, t);
            return;
        }
        if (selectedLive_ > 1) WriteMany(k, v, t);
    }
    uint16_t Read(uint64_t t) {
        uint16_t v = only_ ? only_->DataOut(t) : ReadUndriven(t);
        lane_->latch = lane_->readBack = v;
        return v;
    }
    void DriveLines(uint16_t v) {
        if (drivers_) lane_->latch = v;
    }
    // The bus keeps the sockets' lanes side by side; the socket moves its
    // own into the bus's when attached.
    void AttachLane(BusLane* lane);
    // Bulk data cycles: exactly n single data cycles at t0 + dt, t0 + 2 dt, ...
    void WriteData8(const uint8_t* v, size_t n, uint64_t t0, uint32_t dt);
    void WriteData16(const uint16_t* v, size_t n, uint64_t t0, uint32_t dt);
    void ReadData(uint16_t* out, size_t n, uint64_t t0, uint32_t dt);

    uint16_t Latch() const { return lane_->latch; }
    uint16_t ReadBack() const { return lane_->readBack; }
    // When the dies that take cycles are ready (t when none is busy or none
    // takes cycles).
    uint64_t ReadyAt(uint64_t t) const;

    // --- bookkeeping ------------------------------------------------------------------
    ViolationLog& Log() { return log_; }
    const ViolationLog& Log() const { return log_; }
    SocketCounters Counters() const;
    // A mark appears on a device block now.
    void MarkBad(uint32_t deviceBlock);
    uint64_t TableBytes() const;

private:
    static void Deliver(NandDie* d, BusCycle::Kind k, uint16_t v, uint64_t t) {
        switch (k) {
            case BusCycle::kCommand: d->Command(uint8_t(v), t); break;
            case BusCycle::kAddress: d->Address(uint8_t(v), t); break;
            case BusCycle::kDataIn: d->DataIn(v, t); break;
            case BusCycle::kDataOut: break;
        }
    }
    void WriteMany(BusCycle::Kind k, uint16_t v, uint64_t t);
    void Reselect();
    uint16_t ReadUndriven(uint64_t t);
    void OnProgram(int die) override;
    void OnErase(int die) override;
    void CheckGrown(MarkTrigger trigger, uint64_t count);

    const int index_;
    const SocketConfig& cfg_;
    std::vector<std::unique_ptr<NandDie>> dies_;
    std::vector<bool> ceHigh_;
    std::vector<bool> grownDone_;
    ViolationLog log_;
    NandDie* only_ = nullptr;
    BusLane ownLane_;
    BusLane* lane_ = &ownLane_;
    int selectedLive_ = 0;
    bool powered_ = false;
    bool drivers_ = false;
    bool wpPinLow_ = false;
    uint64_t programs_ = 0;
    uint64_t erases_ = 0;
    uint64_t lastTime_ = 0;
};

}  // namespace sim
