// Register access layer.
//
// The module computes FPGA, board and controller register addresses itself
// (32-bit bus addresses of the controller's memory map).  It never
// dereferences them: every access goes through the bus attached here, which
// on the programmer is the memory map itself and on a development machine is
// the simulated programmer that decodes the address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hw {

using BusAddr = uint32_t;

class RegBus {
public:
    virtual ~RegBus() = default;

    virtual uint8_t Read8(BusAddr a) = 0;
    virtual uint16_t Read16(BusAddr a) = 0;
    virtual uint32_t Read32(BusAddr a) = 0;
    virtual void Write8(BusAddr a, uint8_t v) = 0;
    virtual void Write16(BusAddr a, uint16_t v) = 0;
    virtual void Write32(BusAddr a, uint32_t v) = 0;

    // Repeated accesses to one address (a data register): exactly the same as
    // n single accesses in order.  A bus may do them faster.
    virtual void Write16Rep(BusAddr a, const uint16_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i) Write16(a, v[i]);
    }
    virtual void Read16Rep(BusAddr a, uint16_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i) v[i] = Read16(a);
    }
    virtual void Write8Rep(BusAddr a, const uint8_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i) Write8(a, v[i]);
    }

    // Write-then-read pairs (an expected-data register, then the compare
    // read): pair i writes v[i] to w, then reads r, exactly the same as those
    // 2n single accesses in order.  Stops after the first read with a bit of
    // stop set (stop 0: all n pairs).  A bus may do them faster.
    struct PairReads {
        size_t done = 0;    // pairs done
        uint16_t any = 0;   // OR of every value read
        uint16_t last = 0;  // the last value read
    };
    virtual PairReads WriteRead8Rep(BusAddr w, const uint8_t* v, BusAddr r, size_t n, uint16_t stop) {
        return PairsOneByOne(w, v, r, n, stop);
    }
    virtual PairReads WriteRead16Rep(BusAddr w, const uint16_t* v, BusAddr r, size_t n, uint16_t stop) {
        return PairsOneByOne(w, v, r, n, stop);
    }

    // Special-purpose register of the controller (IMMR is 638).
    virtual uint32_t SprRead(int spr) = 0;

    // A software pause of n empty loop passes.
    virtual void Spin(uint32_t loops) = 0;

protected:
    // The write-then-read pairs as single accesses.
    template <class T>
    PairReads PairsOneByOne(BusAddr w, const T* v, BusAddr r, size_t n, uint16_t stop) {
        PairReads p;
        while (p.done < n) {
            Write16(w, v[p.done++]);
            p.last = Read16(r);
            p.any = uint16_t(p.any | p.last);
            if (p.last & stop) break;
        }
        return p;
    }
};

// The bus the module talks to; null until the platform attaches one.
RegBus* BusGet();
void BusAttach(RegBus* bus);

inline uint8_t Rd8(BusAddr a) { return BusGet()->Read8(a); }
inline uint16_t Rd16(BusAddr a) { return BusGet()->Read16(a); }
inline uint32_t Rd32(BusAddr a) { return BusGet()->Read32(a); }
inline void Wr8(BusAddr a, uint8_t v) { BusGet()->Write8(a, v); }
inline void Wr16(BusAddr a, uint16_t v) { BusGet()->Write16(a, v); }
inline void Wr32(BusAddr a, uint32_t v) { BusGet()->Write32(a, v); }
inline void Set16(BusAddr a, uint16_t bits) { Wr16(a, uint16_t(Rd16(a) | bits)); }
inline void Clr16(BusAddr a, uint16_t bits) { Wr16(a, uint16_t(Rd16(a) & ~bits)); }
inline void Set32(BusAddr a, uint32_t bits) { Wr32(a, Rd32(a) | bits); }
inline void Clr32(BusAddr a, uint32_t bits) { Wr32(a, Rd32(a) & ~bits); }
inline uint32_t MfSpr(int spr) { return BusGet()->SprRead(spr); }
inline void SoftPause(uint32_t loops) { BusGet()->Spin(loops); }

// External interrupts are masked around timing-critical bus sequences.  On
// the controller this sets and restores the machine state register; here it
// only counts, so tests can see that a sequence ran masked.
class IrqGuard {
public:
    IrqGuard();
    ~IrqGuard();
    IrqGuard(const IrqGuard&) = delete;
    IrqGuard& operator=(const IrqGuard&) = delete;

    static int Depth();           // guards alive now
    static uint64_t Entered();    // guards ever taken
};

}  // namespace hw
