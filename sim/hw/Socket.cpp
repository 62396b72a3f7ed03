/*
 * Turns pin events and bus cycles of one socket into calls on its dies, and answers reads from
 * whichever die drives the lines. Power, driver and CE# changes all end in Reselect(), which works
 * out only_ and selectedLive_; data cycles pick their path from these two. The dies report
 * programs and erases through OnProgram() and OnErase(), whose counts make configured bad-block
 * marks appear in mid-run.
 */
#include "hw/Socket.h"

namespace sim {

Socket::Socket(int index, const SocketConfig& cfg, PageStore& store) : index_(index), cfg_(cfg) {
    if (cfg_.present) {
        for (int d = 0; d < cfg_.geometry.dies; ++d)
            dies_.push_back(std::make_unique<NandDie>(cfg_.geometry, cfg_.timing, store, cfg_.faults, log_, index, d,
                                                      this));
        // Marks come after all dies exist, because MarkBad() drops a block whose die is not in
        // dies_.
        for (uint32_t b : cfg_.faults.factoryBadBlocks) MarkBad(b);
    }
    ceHigh_.assign(dies_.size(), true);
    grownDone_.assign(cfg_.faults.grownBadBlocks.size(), false);
    // Besides setting the pin high, this hands faults.writeProtected to the new dies.
    SetWpPin(false);
}

Socket::~Socket() = default;

// Only a socket with drivers on, power and exactly one die selected has a die
// that takes cycles on the fast path; two selected dies share the bus.
void Socket::Reselect() {
    NandDie* was = only_;
    only_ = nullptr;
    selectedLive_ = 0;
    if (drivers_ && powered_) {
        NandDie* last = nullptr;
        for (size_t d = 0; d < dies_.size(); ++d) {
            if (!ceHigh_[d]) {
                ++selectedLive_;
                last = dies_[d].get();
            }
        }
        if (selectedLive_ == 1) only_ = last;
    }
    // The lane moves only when the sole die changes. The old die gives it up before the new one
    // gets it, so two dies never hold it at once.
    if (was != only_) {
        if (was) was->UseLane(nullptr);
        if (only_) only_->UseLane(lane_);
    }
}

void Socket::AttachLane(BusLane* lane) {
    // The die lets go of the old lane first; the copy then carries latch and read-back over, while
    // cur and end start out null in the new lane.
    if (only_) only_->UseLane(nullptr);
    *lane = *lane_;
    lane->cur = lane->end = nullptr;
    lane_ = lane;
    if (only_) only_->UseLane(lane_);
}

void Socket::SetPower(bool on, uint64_t t) {
    if (on == powered_) return;
    powered_ = on;
    lastTime_ = t;
    for (auto& d : dies_) {
        if (on) d->PowerOn(t);
        else d->PowerOff();
    }
    if (!on) CheckGrown(MarkTrigger::kAtPowerOff, 0);
    Reselect();
}

void Socket::SetDrivers(bool on) {
    drivers_ = on;
    Reselect();
}

void Socket::SetCe(int die, bool high, uint64_t t) {
    if (die < 0 || die >= int(dies_.size())) return;
    const bool wasHigh = ceHigh_[size_t(die)];
    ceHigh_[size_t(die)] = high;
    lastTime_ = t;
    // Only a rising edge counts, and the die hears of it before Reselect() takes it off the bus.
    if (high && !wasHigh && powered_ && drivers_) dies_[size_t(die)]->CeHigh(t);
    Reselect();
}

void Socket::SetWpPin(bool low) {
    wpPinLow_ = low;
    const bool wp = low || cfg_.faults.writeProtected;
    for (auto& d : dies_) d->SetWriteProtect(wp);
}

void Socket::WriteMany(BusCycle::Kind k, uint16_t v, uint64_t t) {
    for (size_t d = 0; d < dies_.size(); ++d)
        if (!ceHigh_[d]) Deliver(dies_[d].get(), k, v, t);
}

uint16_t Socket::ReadUndriven(uint64_t t) {
    if (selectedLive_ <= 1) return lane_->latch;  // nothing drives the lines
    // Two dies drive at once: each pulls its zeros.
    Violation v;
    v.timeNs = t;
    v.socket = index_;
    v.kind = ViolationKind::kBusContention;
    log_.Add(v);
    // Starts at all ones so that each die can only clear bits: 0xF0 and 0x3C give 0x30.
    uint16_t r = 0xFFFF;
    for (size_t d = 0; d < dies_.size(); ++d)
        if (!ceHigh_[d]) r &= dies_[d]->DataOut(t);
    return r;
}

void Socket::WriteData8(const uint8_t* v, size_t n, uint64_t t0, uint32_t dt) {
    if (n == 0 || !drivers_) return;
    // k counts the cycles that need no single Write(): what the sole die took in bulk, none when
    // several dies share the bus, and all n when no die listens. If the bulk call takes 3 of 4,
    // the last goes out at t0 + 4 * dt.
    size_t k = only_ ? only_->DataInBulk8(v, n) : (selectedLive_ > 1 ? 0 : n);
    for (size_t i = k; i < n; ++i) Write(BusCycle::kDataIn, v[i], t0 + (i + 1) * dt);
    lane_->latch = v[n - 1];
}

void Socket::WriteData16(const uint16_t* v, size_t n, uint64_t t0, uint32_t dt) {
    if (n == 0 || !drivers_) return;
    size_t k = only_ ? only_->DataInBulk16(v, n) : (selectedLive_ > 1 ? 0 : n);
    for (size_t i = k; i < n; ++i) Write(BusCycle::kDataIn, v[i], t0 + (i + 1) * dt);
    lane_->latch = v[n - 1];
}

void Socket::ReadData(uint16_t* out, size_t n, uint64_t t0, uint32_t dt) {
    if (n == 0) return;
    size_t k = 0;
    if (only_) {
        k = only_->DataOutBulk(out, n);
        if (k) lane_->latch = lane_->readBack = out[k - 1];
    }
    for (size_t i = k; i < n; ++i) out[i] = Read(t0 + (i + 1) * dt);
}

uint64_t Socket::ReadyAt(uint64_t t) const {
    uint64_t r = t;
    if (!drivers_ || !powered_) return r;
    for (size_t d = 0; d < dies_.size(); ++d)
        if (!ceHigh_[d] && dies_[d]->ReadyAt() > r) r = dies_[d]->ReadyAt();
    return r;
}

SocketCounters Socket::Counters() const {
    SocketCounters c;
    for (const auto& d : dies_) c += d->Counters();
    return c;
}

void Socket::MarkBad(uint32_t deviceBlock) {
    const uint32_t perDie = cfg_.geometry.blocks;
    // Device blocks run on from die to die: with 2048 per die, block 2050 is block 2 of die 1. A
    // block past the last die is ignored.
    const uint32_t d = deviceBlock / perDie;
    if (d < dies_.size()) dies_[d]->ApplyMark(deviceBlock % perDie, cfg_.faults.markValue);
}

void Socket::OnProgram(int) {
    ++programs_;
    CheckGrown(MarkTrigger::kAfterPrograms, programs_);
}

void Socket::OnErase(int) {
    ++erases_;
    CheckGrown(MarkTrigger::kAfterErases, erases_);
}

// Each entry fires once. The counts cover all dies of the socket and go on over power cycles, so a
// count of 3 fires at the third program, whichever dies took them.
void Socket::CheckGrown(MarkTrigger trigger, uint64_t count) {
    const auto& g = cfg_.faults.grownBadBlocks;
    for (size_t i = 0; i < g.size(); ++i) {
        if (grownDone_[i] || g[i].trigger != trigger) continue;
        if (trigger != MarkTrigger::kAtPowerOff && count < g[i].count) continue;
        grownDone_[i] = true;
        MarkBad(g[i].block);
    }
}

uint64_t Socket::TableBytes() const {
    uint64_t n = 0;
    for (const auto& d : dies_) n += d->TableBytes();
    return n;
}

SocketCounters& SocketCounters::operator+=(const SocketCounters& o) {
    commands += o.commands;
    addressCycles += o.addressCycles;
    dataIn += o.dataIn;
    dataOut += o.dataOut;
    resets += o.resets;
    idReads += o.idReads;
    pageReads += o.pageReads;
    programs += o.programs;
    erases += o.erases;
    programFails += o.programFails;
    eraseFails += o.eraseFails;
    refusedByWp += o.refusedByWp;
    badBlockErases += o.badBlockErases;
    otpPrograms += o.otpPrograms;
    otpReads += o.otpReads;
    return *this;
}

}  // namespace sim
