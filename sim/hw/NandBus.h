// The one NAND bus of the programmer, shared by four sockets.  A write cycle
// (command, address or data) reaches the sockets of the given mask, each with
// the same value or each with its own; a read cycle reads every socket of the
// mask at once and yields four values, or, as the FPGA's compare read, the
// mask of sockets whose value differs from the expected one.
//
// Bulk data cycles are exactly equivalent to the same number of single
// cycles; they only get there faster.
//
// Unison.  When every socket of a compare read sits in a plain x8 output run
// and the runs hold the same bytes from there to their end (four devices
// with one image), compare reads move one cursor for all of them instead of
// four; each socket's lane catches up (position, data lines, last value read)
// the moment anything else reaches the bus or the sockets (Settle), so no
// one can tell the difference.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "hw/Config.h"
#include "hw/Socket.h"

namespace sim {

class NandBus {
public:
    explicit NandBus(std::array<Socket*, 4> sockets) : sockets_(sockets) {
        for (int s = 0; s < 4; ++s) sockets_[size_t(s)]->AttachLane(&lane_[s]);
    }

    Socket* At(int s) const {
        Settle();
        return sockets_[size_t(s)];
    }

    void SetTrace(std::function<void(const BusCycle&)> fn) {
        Settle();
        trace_ = std::move(fn);
        tracing_ = bool(trace_);
    }
    bool Tracing() const { return tracing_; }

    // One write cycle, the same value on every socket of mask.
    void Cycle(BusCycle::Kind k, uint8_t mask, uint16_t v, uint64_t t, bool machine = false) {
        Settle();
        for (int s = 0; s < 4; ++s)
            if (mask & (1u << s)) sockets_[size_t(s)]->Write(k, v, t);
        if (tracing_) Trace(k, mask, nullptr, v, t, machine);
    }
    // One write cycle, socket s driven with v[s].
    void CycleEach(BusCycle::Kind k, uint8_t mask, const uint16_t v[4], uint64_t t, bool machine = false) {
        Settle();
        for (int s = 0; s < 4; ++s)
            if (mask & (1u << s)) sockets_[size_t(s)]->Write(k, v[s], t);
        if (tracing_) Trace(k, mask, v, 0, t, machine);
    }
    // One read cycle on every socket of mask; out[s] of the others is left.
    void ReadCycle(uint8_t mask, uint64_t t, uint16_t out[4], bool machine = false) {
        Settle();
        for (int s = 0; s < 4; ++s)
            if (mask & (1u << s)) out[s] = sockets_[size_t(s)]->Read(t);
        if (tracing_) Trace(BusCycle::kDataOut, mask, out, 0, t, machine);
    }

    // The unison run, while there is one: the compare reads of mask with
    // compare bits care take their byte at cur.
    struct Unison {
        const uint8_t* cur = nullptr;
        const uint8_t* end = nullptr;
        const uint8_t* start = nullptr;
        uint8_t mask = 0;
        uint16_t care = 0;
    };
    // A compare read in the unison run; the caller has checked cur < end and
    // that mask, compare mask and per-socket compare are those of the run.
    uint16_t UnisonRead(uint16_t expected) {
        const uint16_t v = *uni_.cur++;
        return ((v ^ expected) & uni_.care) ? uni_.mask : 0;
    }
    bool InUnison() const { return uni_.cur < uni_.end; }
    // Up to n compare reads of 8-bit expected values exp[0..] in the unison
    // run, as many single UnisonReads; stops after the first whose result has
    // a bit of stop set.  Returns the reads done (at least one); *any gets
    // their results ORed in, *last the last result.
    size_t UnisonCompare(const uint8_t* exp, size_t n, uint16_t stop, uint16_t* any, uint16_t* last) {
        const size_t k = std::min(n, size_t(uni_.end - uni_.cur));
        const uint8_t care = uint8_t(uni_.care);
        const size_t j = FirstDifference(uni_.cur, exp, k, care);
        size_t done = k;
        *last = 0;
        if (j < k) {
            *any = uint16_t(*any | uni_.mask);
            if (uni_.mask & stop) done = j + 1;
            if (((uni_.cur[done - 1] ^ exp[done - 1]) & care) != 0) *last = uni_.mask;
        }
        uni_.cur += done;
        return done;
    }
    // The compare read of the register path, which may start a unison run;
    // otherwise CompareRead.  The caller keeps mask and ignore unchanged and
    // passes no per-socket values while a run lasts.
    uint16_t CompareReadHot(uint8_t mask, uint16_t expected, const uint16_t* perSocket, uint16_t ignore,
                            uint64_t t) {
        if (uni_.cur < uni_.end) return UnisonRead(expected);
        if (uni_.start) SettleLanes();  // the run is spent
        if (tracing_) return CompareReadTraced(mask, expected, perSocket, ignore, t);
        if (!perSocket) {
            if (polls_.mask) return StatusPoll(expected, t);
            if (!uniBlocked_ && StartUnison(mask, ignore)) return UnisonRead(expected);
            if (StartPolls(mask, ignore)) return StatusPoll(expected, t);
        }
        return CompareLanes(mask, expected, perSocket, ignore, t);
    }
    // Brings every lane up to the unison run and ends it; from then on a new
    // run may start.
    void Settle() const {
        uniBlocked_ = false;
        if (uni_.start) SettleLanes();
        if (polls_.mask) SettlePolls();
    }

    // The compare read: one read cycle; bit s set when socket s differs from
    // its expected value (perSocket[s], or expected) in a bit not ignored.
    uint16_t CompareRead(uint8_t mask, uint16_t expected, const uint16_t* perSocket, uint16_t ignore,
                         uint64_t t) {
        Settle();
        if (tracing_) return CompareReadTraced(mask, expected, perSocket, ignore, t);
        return CompareLanes(mask, expected, perSocket, ignore, t);
    }

    // The lines of the sockets of mask driven to v without a strobe (the
    // devices see nothing), and the compare of what the lines hold.
    void Drive(uint8_t mask, uint16_t v) {
        Settle();
        for (int s = 0; s < 4; ++s)
            if (mask & (1u << s)) sockets_[size_t(s)]->DriveLines(v);
    }
    uint16_t CompareLines(uint8_t mask, uint16_t expected, uint16_t ignore) const {
        Settle();
        uint16_t r = 0;
        for (int s = 0; s < 4; ++s)
            if ((mask & (1u << s)) && ((sockets_[size_t(s)]->Latch() ^ expected) & ~ignore))
                r = uint16_t(r | (1u << s));
        return r;
    }

    // n data write cycles, cycle i at t0 + (i + 1) * dt.
    void DataWrite8(uint8_t mask, const uint8_t* v, size_t n, uint64_t t0, uint32_t dt, bool machine = false);
    void DataWrite16(uint8_t mask, const uint16_t* v, size_t n, uint64_t t0, uint32_t dt, bool machine = false);
    // n read cycles on one socket alone.
    void DataRead(int socket, uint16_t* out, size_t n, uint64_t t0, uint32_t dt, bool machine = false);

private:
    // The compare read on the lanes as they are (no unison run open).
    uint16_t CompareLanes(uint8_t mask, uint16_t expected, const uint16_t* perSocket, uint16_t ignore,
                          uint64_t t) {
        const uint16_t care = uint16_t(~ignore);
        uint16_t r = 0;
        for (int s = 0; s < 4; ++s) {
            if (!(mask & (1u << s))) continue;
            BusLane& l = lane_[s];
            uint16_t v;
            if (__builtin_expect(l.cur < l.end, 1)) {
                v = *l.cur++;
                l.latch = l.readBack = v;
            } else if (l.status) {
                v = l.status->StatusByte(t);
                ++l.statusReads;
                l.latch = l.readBack = v;
            } else {
                v = SlowRead(s, t);
            }
            if ((v ^ (perSocket ? perSocket[s] : expected)) & care) r = uint16_t(r | (1u << s));
        }
        return r;
    }

    bool StartUnison(uint8_t mask, uint16_t ignore);
    // The first i < n with (a[i] ^ b[i]) & care != 0, or n.
    static size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t n, uint8_t care) {
        const uint64_t care8 = uint64_t(care) * 0x0101010101010101ull;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if ((x ^ y) & care8) break;
        }
        for (; i < n; ++i)
            if ((a[i] ^ b[i]) & care) return i;
        return n;
    }
    void SettleLanes() const;

    // Status polls while every socket of mask is in status output: the dies
    // cannot change until something else happens, so each one's status is a
    // byte while busy and another from its ready time on; the lanes take the
    // polls' count and last value when settled.
    struct Polls {
        uint8_t mask = 0;
        uint16_t care = 0;
        uint8_t busyByte[4] = {0, 0, 0, 0};   // the die's status while busy ...
        uint8_t readyByte[4] = {0, 0, 0, 0};  // ... and from readyAt on
        uint64_t readyAt[4] = {0, 0, 0, 0};
        uint64_t count = 0;
        uint64_t lastT = 0;
    };
    bool StartPolls(uint8_t mask, uint16_t ignore);
    uint16_t StatusPoll(uint16_t expected, uint64_t t) {
        uint16_t r = 0;
        for (int s = 0; s < 4; ++s) {
            if (!(polls_.mask & (1u << s))) continue;
            const uint16_t v = t < polls_.readyAt[s] ? polls_.busyByte[s] : polls_.readyByte[s];
            if ((v ^ expected) & polls_.care) r = uint16_t(r | (1u << s));
        }
        ++polls_.count;
        polls_.lastT = t;
        return r;
    }
    void SettlePolls() const;
    void Trace(BusCycle::Kind k, uint8_t mask, const uint16_t* each, uint16_t v, uint64_t t, bool machine);
    uint16_t SlowRead(int s, uint64_t t);
    uint16_t CompareReadTraced(uint8_t mask, uint16_t expected, const uint16_t* perSocket, uint16_t ignore,
                               uint64_t t);

    std::array<Socket*, 4> sockets_;
    // The lanes and the unison run are the bus's state as seen from outside
    // only once settled, which even a look at them does first.
    mutable BusLane lane_[4];
    mutable Unison uni_;
    mutable Polls polls_;
    // No run can start until something else happens: the last try found the
    // sockets' runs different, and they stay so until then.
    mutable bool uniBlocked_ = false;
    std::function<void(const BusCycle&)> trace_;
    bool tracing_ = false;
};

}  // namespace sim
