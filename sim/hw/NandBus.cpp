#include "hw/NandBus.h"

namespace sim {

void NandBus::Trace(BusCycle::Kind k, uint8_t mask, const uint16_t* each, uint16_t v, uint64_t t, bool machine) {
    BusCycle c;
    c.timeNs = t;
    c.kind = k;
    c.sockets = mask;
    c.fromMachine = machine;
    for (int s = 0; s < 4; ++s) c.value[s] = (mask & (1u << s)) ? (each ? each[s] : v) : 0;
    trace_(c);
}

// Sockets are independent of one another, so each takes its whole run of
// cycles in turn; a socket whose die is in plain data input takes it as one
// copy into its page register.
// A run starts once every socket of mask has its output run open (the first
// read of a page opens it the slow way) and the runs hold the same bytes.
// Runs that differ stay different until something else happens, so the
// comparison is not made again before then.
bool NandBus::StartUnison(uint8_t mask, uint16_t ignore) {
    if (!mask) return false;
    const BusLane* first = nullptr;
    size_t left = 0;
    for (int s = 0; s < 4; ++s) {
        if (!(mask & (1u << s))) continue;
        const BusLane& l = lane_[s];
        if (!(l.cur < l.end)) {
            // A socket in status output stays there until a command; one
            // whose run is not open yet opens it with this read.
            if (l.status) uniBlocked_ = true;
            return false;
        }
        if (!first) {
            first = &l;
            left = size_t(l.end - l.cur);
        } else if (size_t(l.end - l.cur) != left) {
            uniBlocked_ = true;
            return false;
        }
    }
    for (int s = 0; s < 4; ++s) {
        const BusLane& l = lane_[s];
        if ((mask & (1u << s)) && &l != first && std::memcmp(l.cur, first->cur, left) != 0) {
            uniBlocked_ = true;
            return false;
        }
    }
    uni_.cur = uni_.start = first->cur;
    uni_.end = first->end;
    uni_.mask = mask;
    uni_.care = uint16_t(~ignore);
    return true;
}

void NandBus::SettleLanes() const {
    const size_t n = size_t(uni_.cur - uni_.start);
    for (int s = 0; s < 4; ++s) {
        if (!(uni_.mask & (1u << s)) || n == 0) continue;
        BusLane& l = lane_[s];
        l.cur += n;
        l.latch = l.readBack = l.cur[-1];
    }
    uni_ = Unison{};
}

bool NandBus::StartPolls(uint8_t mask, uint16_t ignore) {
    if (!mask) return false;
    for (int s = 0; s < 4; ++s) {
        const BusLane& l = lane_[s];
        if ((mask & (1u << s)) && (l.cur < l.end || !l.status)) return false;
    }
    for (int s = 0; s < 4; ++s) {
        if (!(mask & (1u << s))) continue;
        const auto* die = lane_[s].status;
        polls_.readyAt[s] = die->ReadyAt();
        polls_.busyByte[s] = die->StatusBusy();
        polls_.readyByte[s] = die->StatusByte(polls_.readyAt[s]);
    }
    polls_.mask = mask;
    polls_.care = uint16_t(~ignore);
    polls_.count = 0;
    return true;
}

void NandBus::SettlePolls() const {
    for (int s = 0; s < 4; ++s) {
        if (!(polls_.mask & (1u << s)) || polls_.count == 0) continue;
        BusLane& l = lane_[s];
        l.statusReads += polls_.count;
        l.latch = l.readBack = l.status->StatusByte(polls_.lastT);
    }
    polls_ = Polls{};
}

void NandBus::DataWrite8(uint8_t mask, const uint8_t* v, size_t n, uint64_t t0, uint32_t dt, bool machine) {
    Settle();
    if (tracing_) {
        for (size_t i = 0; i < n; ++i) Cycle(BusCycle::kDataIn, mask, v[i], t0 + (i + 1) * dt, machine);
        return;
    }
    for (int s = 0; s < 4; ++s)
        if (mask & (1u << s)) sockets_[size_t(s)]->WriteData8(v, n, t0, dt);
}

void NandBus::DataWrite16(uint8_t mask, const uint16_t* v, size_t n, uint64_t t0, uint32_t dt, bool machine) {
    Settle();
    if (tracing_) {
        for (size_t i = 0; i < n; ++i) Cycle(BusCycle::kDataIn, mask, v[i], t0 + (i + 1) * dt, machine);
        return;
    }
    for (int s = 0; s < 4; ++s)
        if (mask & (1u << s)) sockets_[size_t(s)]->WriteData16(v, n, t0, dt);
}

void NandBus::DataRead(int socket, uint16_t* out, size_t n, uint64_t t0, uint32_t dt, bool machine) {
    Settle();
    if (tracing_) {
        for (size_t i = 0; i < n; ++i) {
            uint16_t four[4] = {0, 0, 0, 0};
            ReadCycle(uint8_t(1u << socket), t0 + (i + 1) * dt, four, machine);
            out[i] = four[socket];
        }
        return;
    }
    sockets_[size_t(socket)]->ReadData(out, n, t0, dt);
}

uint16_t NandBus::SlowRead(int s, uint64_t t) { return sockets_[size_t(s)]->Read(t); }

uint16_t NandBus::CompareReadTraced(uint8_t mask, uint16_t expected, const uint16_t* perSocket, uint16_t ignore,
                                    uint64_t t) {
    const uint16_t care = uint16_t(~ignore);
    uint16_t r = 0;
    uint16_t seen[4] = {0, 0, 0, 0};
    for (int s = 0; s < 4; ++s) {
        if (!(mask & (1u << s))) continue;
        seen[s] = sockets_[size_t(s)]->Read(t);
        const uint16_t e = perSocket ? perSocket[s] : expected;
        if ((seen[s] ^ e) & care) r = uint16_t(r | (1u << s));
    }
    Trace(BusCycle::kDataOut, mask, seen, 0, t, false);
    return r;
}

}  // namespace sim
