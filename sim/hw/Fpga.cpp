#include "hw/Fpga.h"

#include <algorithm>
#include <cstring>

#include "AddressMap.h"

namespace sim {

namespace {
constexpr uint32_t kFpgaSpan = 0x20000;
constexpr uint32_t kBoardBase = 0xFA800000;
constexpr uint32_t kBoardSpan = 0x100000;
constexpr uint32_t kImmrSpan = 0x10000;

// FPGA-relative slots.
constexpr uint32_t kOffExp = addr::kExpData - addr::kFpgaBase;
constexpr uint32_t kOffCmp = addr::kCmpMask - addr::kFpgaBase;
constexpr uint32_t kOffSmCtrl = addr::kSmCtrl - addr::kFpgaBase;
constexpr uint32_t kOffSmMode = addr::kSmMode - addr::kFpgaBase;
constexpr uint32_t kOffSmStart = addr::kSmStartAddr - addr::kFpgaBase;
constexpr uint32_t kOffSmCompQ = addr::kSmCompQ - addr::kFpgaBase;
constexpr uint32_t kOffSmDataMask = addr::kSmDataMask - addr::kFpgaBase;
constexpr uint32_t kOffSmPinFlags = addr::kSmPinFlags - addr::kFpgaBase;
constexpr uint32_t kOffSmBitErr = addr::kSmBitErr - addr::kFpgaBase;
constexpr uint32_t kOffSmBusyWait = addr::kSmBusyWait - addr::kFpgaBase;
constexpr uint32_t kOffSmBramOfs = addr::kSmBramOfs - addr::kFpgaBase;
constexpr uint32_t kOffBramAddr = addr::kBramAddr - addr::kFpgaBase;
constexpr uint32_t kOffRegFile = addr::kRegFile - addr::kFpgaBase;

constexpr uint32_t kSmBusy = 0x1, kSmStartProgram = 0x100, kSmStartCompare = 0x200, kSmStartCompare2 = 0x400;
constexpr uint32_t kSmReset = 0x10000, kSmDataInputSel = 0x20000;
constexpr uint32_t kMsBusy = 0x400, kMsErrors = 0x800 | 0x1000 | 0x2000, kMsHalf = 0x4000, kMsStart = 0x20000,
                   kMsWrap = 0x800000, kMsCount = 0x3F000000, kMsMux = 0xC0000000;

// Big-endian byte i (0 = most significant) of a 32-bit slot.
uint32_t SlotByte(uint32_t slot, uint32_t i) { return (slot >> (8 * (3 - i))) & 0xFF; }

uint32_t Merge(uint32_t old, uint32_t off, uint32_t v, int bytes) {
    const uint32_t shift = 8 * (4 - (off & 3) - uint32_t(bytes));
    const uint32_t m = (bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1)) << shift;
    return (old & ~m) | ((v << shift) & m);
}

uint32_t Extract(uint32_t slot, uint32_t off, int bytes) {
    uint32_t r = 0;
    for (int i = 0; i < bytes; ++i) r = (r << 8) | SlotByte(slot, (off + uint32_t(i)) & 3);
    return r;
}
}  // namespace

Fpga::Fpga(const ProgrammerConfig& cfg, NandBus& bus, ViolationLog& log)
    : cfg_(cfg),
      bus_(bus),
      log_(log),
      accelerated_(cfg.fpga.IsAccelerated()),
      hyperRush_(cfg.fpga.IsHyperRush()),
      cleBit_(addr::CtrlBitOfPin(cfg.wiring.clePin)),
      aleBit_(addr::CtrlBitOfPin(cfg.wiring.alePin)),
      ram_(kRamBytes, 0) {
    // The controller's memory map: the FPGA on chip select 3 with 8 wait
    // states, the boot flash on chip select 0.
    store_[addr::kBR3] = addr::kFpgaBase | 0x1;
    store_[addr::kOR3] = 0xFFFF0000 | (8u << 4);
    store_[addr::kBR0] = 0xFE000001;
    store_[addr::kOR0] = 0xFE000000 | (4u << 4);
}

void Fpga::Clash(uint64_t t, uint16_t v) {
    Violation x;
    x.timeNs = t;
    x.kind = ViolationKind::kCycleWhileMachineBusy;
    x.value = v;
    log_.Add(x);
}

void Fpga::Misuse(uint64_t t, uint16_t v) {
    Violation x;
    x.timeNs = t;
    x.kind = ViolationKind::kMachineMisuse;
    x.value = v;
    log_.Add(x);
}

// ---------------------------------------------------------------------------
// Data registers.

void Fpga::SingleWrite(uint16_t v, uint64_t t) {
    if (t < hot.machineUntil) Clash(t, v);
    const BusCycle::Kind k = hot.cle ? BusCycle::kCommand : hot.ale ? BusCycle::kAddress : BusCycle::kDataIn;
    const uint8_t m = uint8_t(1u << hot.readSocket);
    if (hot.perSocketData) bus_.CycleEach(k, m, hot.dut, t);
    else bus_.Cycle(k, m, v, t);
}

void Fpga::GangWrite8Rep(const uint8_t* v, size_t n, uint64_t t0, uint32_t dt) {
    if (hot.cle || hot.ale || hot.driveOnly || hot.perSocketData || t0 + dt < hot.machineUntil || bus_.Tracing()) {
        for (size_t i = 0; i < n; ++i) GangWrite(v[i], t0 + (i + 1) * dt);
        return;
    }
    bus_.DataWrite8(hot.active, v, n, t0, dt);
}

void Fpga::GangWrite16Rep(const uint16_t* v, size_t n, uint64_t t0, uint32_t dt) {
    if (hot.cle || hot.ale || hot.driveOnly || hot.perSocketData || t0 + dt < hot.machineUntil || bus_.Tracing()) {
        for (size_t i = 0; i < n; ++i) GangWrite(v[i], t0 + (i + 1) * dt);
        return;
    }
    bus_.DataWrite16(hot.active, v, n, t0, dt);
}

void Fpga::SingleRead16Rep(uint16_t* v, size_t n, uint64_t t0, uint32_t dt) {
    if (t0 + dt < hot.machineUntil || bus_.Tracing()) {
        for (size_t i = 0; i < n; ++i) v[i] = SingleRead(t0 + (i + 1) * dt);
        return;
    }
    bus_.DataRead(hot.readSocket, v, n, t0, dt);
}

// ---------------------------------------------------------------------------
// Generic decode.

uint32_t Fpga::StoreSlot(uint32_t slotAddr) const {
    auto it = store_.find(slotAddr);
    return it == store_.end() ? 0 : it->second;
}

uint32_t Fpga::RegFileValue(int index) const {
    if (index == addr::kVersion) return cfg_.fpga.VersionWord();
    if (index >= addr::kDutRead0 && index <= addr::kDutRead3)
        return uint32_t(bus_.At(index - addr::kDutRead0)->ReadBack()) << 16;
    return low_[(kOffRegFile >> 2) + uint32_t(index)];
}

uint32_t Fpga::PeekRegSlot(int index) const {
    if (index < 0 || index >= addr::kNumRegIndices) return 0;
    return RegFileValue(index);
}

uint32_t Fpga::SlotValue(uint32_t off, uint64_t t) const {
    switch (off) {
        case kOffExp: return (uint32_t(hot.exp) << 16) | (low_[off >> 2] & 0xFFFF);
        case kOffCmp: return (uint32_t(hot.cmp) << 16) | (low_[off >> 2] & 0xFFFF);
        case kOffSmCtrl: return SmCtrlRead(t);
        // The results of an operation appear when it is done, and stay until
        // the next operation starts or the machine is reset.
        case kOffSmCompQ: return t < hot.machineUntil ? 0 : compQ_;
        case kOffSmBitErr: return t < hot.machineUntil ? 0 : bitErr_;
        case kOffBramAddr: return loaderWrite_ * 2;
        default: break;
    }
    if (off >= kOffRegFile && off < kOffRegFile + 4 * addr::kNumRegIndices)
        return RegFileValue(int((off - kOffRegFile) >> 2));
    if (off < 4 * low_.size()) return low_[off >> 2];
    return StoreSlot(addr::kFpgaBase + off);
}

void Fpga::RegFileWrite(int index, uint32_t v, uint64_t t) {
    uint32_t& slot = low_[(kOffRegFile >> 2) + uint32_t(index)];
    switch (index) {
        case addr::kDutData0:
        case addr::kDutData1:
        case addr::kDutData2:
        case addr::kDutData3:
            slot = v;
            hot.dut[index] = uint16_t(v >> 16);
            return;
        case addr::kNandCtrl:
            if ((v & 0x40) && !(slot & 0x40)) driveArmed_ = true;
            slot = v;
            hot.cle = (v & cleBit_) != 0;
            hot.ale = (v & aleBit_) != 0;
            hot.driveOnly = cfg_.wiring.legacyCe && (v & 0x40) != 0 && driveArmed_;
            if (cfg_.wiring.legacyCe)
                for (int s = 0; s < 4; ++s) bus_.At(s)->SetCe(0, (v >> s) & 1, t);
            return;
        case addr::kSocketCtrl:
            slot = v;
            hot.active = uint8_t((v >> 28) & 0xF);
            hot.readSocket = uint8_t((v >> 24) & 0x3);
            return;
        case addr::kDutSpecific:
            slot = v;
            hot.perSocketData = (v >> 16) == 0xFFFF;
            return;
        case addr::kCfgReg:
            slot = v;
            driveArmed_ = (v & 0x40) != 0;
            hot.driveOnly = cfg_.wiring.legacyCe && (low_[(kOffRegFile >> 2) + addr::kNandCtrl] & 0x40) != 0 &&
                            driveArmed_;
            return;
        case addr::kCfg2Reg:
            slot = v & 0x00FF0000;  // eight bits wide
            return;
        case addr::kVersion:
        case addr::kDutRead0:
        case addr::kDutRead1:
        case addr::kDutRead2:
        case addr::kDutRead3:
            return;  // read-only
        case addr::kNandMode:
            slot = v;
            hot.perSocketCompare = ((v >> 16) & 0x8) != 0;
            return;
        default:
            slot = v;
            return;
    }
}

void Fpga::SlotWrite(uint32_t off, uint32_t v, uint64_t t) {
    switch (off) {
        case kOffExp:
            hot.exp = uint16_t(v >> 16);
            low_[off >> 2] = v;
            return;
        case kOffCmp:
            hot.cmp = uint16_t(v >> 16);
            low_[off >> 2] = v;
            return;
        case kOffSmCtrl: SmCtrlWrite(v, t); return;
        case kOffSmCompQ:
        case kOffSmBitErr: return;  // read-only results
        case kOffBramAddr: BramAddrWrite(v); return;
        case kOffSmDataMask:
            // Switching the machine's pins off ends the life of its results.
            if (v == 0) timeouts_ = 0, compQ_ = 0, bitErr_ = 0;
            low_[off >> 2] = v;
            return;
        default: break;
    }
    if (off >= kOffRegFile && off < kOffRegFile + 4 * addr::kNumRegIndices) {
        RegFileWrite(int((off - kOffRegFile) >> 2), v, t);
        return;
    }
    if (off < 4 * low_.size()) {
        low_[off >> 2] = v;
        return;
    }
    store_[addr::kFpgaBase + off] = v;
}

uint32_t Fpga::BoardSlot(uint32_t a, uint64_t t) const {
    if (a == addr::kMsCtrl) return MsCtrlRead(t);
    return StoreSlot(a);
}

void Fpga::BoardSlotWrite(uint32_t a, uint32_t v, uint64_t t) {
    if (a == addr::kMsCtrl) MsCtrlWrite(v, t);
    else store_[a] = v;
}

uint32_t Fpga::Read(uint32_t a, int bytes, uint64_t t) {
    if (a - addr::kFpgaBase < kFpgaSpan) {
        const uint32_t off = a - addr::kFpgaBase;
        if (off < 8) {
            const uint16_t v = off < 4 ? GangRead(t) : SingleRead(t);
            return bytes == 1 ? (v & 0xFFu) : bytes == 2 ? v : uint32_t(v) << 16;
        }
        if (off - kRamOffset < kRamBytes) {
            uint32_t r = 0;
            for (int i = 0; i < bytes; ++i) {
                const uint32_t x = off - kRamOffset + uint32_t(i);
                r = (r << 8) | (x < kRamBytes ? ram_[x] : 0u);
            }
            return r;
        }
        return Extract(SlotValue(off & ~3u, t), off, bytes);
    }
    if (a - addr::kPageRamAlias < kHrRamBytes) {
        uint32_t r = 0;
        for (int i = 0; i < bytes; ++i) r = (r << 8) | HrByte(a - addr::kPageRamAlias + uint32_t(i));
        return r;
    }
    if (a - kBoardBase < kBoardSpan) return Extract(BoardSlot(a & ~3u, t), a, bytes);
    if (a - addr::kImmr < kImmrSpan) {
        if ((a & ~3u) == addr::kCpmTimer1)
            return Extract(uint32_t((t / cfg_.timing.cpmTimerNsPerCount) & 0xFFFF) << 16, a, bytes);
        return Extract(StoreSlot(a & ~3u), a, bytes);
    }
    return Extract(StoreSlot(a & ~3u), a, bytes);
}

void Fpga::Write(uint32_t a, uint32_t v, int bytes, uint64_t t) {
    if (a - addr::kFpgaBase < kFpgaSpan) {
        const uint32_t off = a - addr::kFpgaBase;
        if (off < 8) {
            const uint16_t d = bytes == 1 ? uint16_t(v & 0xFF) : bytes == 2 ? uint16_t(v) : uint16_t(v >> 16);
            if (off < 4) GangWrite(d, t);
            else SingleWrite(d, t);
            return;
        }
        if (off - kRamOffset < kRamBytes) {
            for (int i = 0; i < bytes; ++i) {
                const uint32_t x = off - kRamOffset + uint32_t(i);
                if (x < kRamBytes) ram_[x] = uint8_t(v >> (8 * (bytes - 1 - i)));
            }
            return;
        }
        const uint32_t slot = off & ~3u;
        SlotWrite(slot, Merge(SlotValue(slot, t), off, v, bytes), t);
        return;
    }
    if (a - addr::kPageRamAlias < kHrRamBytes) {
        for (int i = 0; i < bytes; ++i) HrByte(a - addr::kPageRamAlias + uint32_t(i)) = uint8_t(v >> (8 * (bytes - 1 - i)));
        return;
    }
    if (a - kBoardBase < kBoardSpan) {
        const uint32_t slot = a & ~3u;
        BoardSlotWrite(slot, Merge(BoardSlot(slot, t), a, v, bytes), t);
        return;
    }
    if ((a & ~3u) == addr::kCpmTimer1) return;  // a free-running counter
    const uint32_t slot = a & ~3u;
    store_[slot] = Merge(StoreSlot(slot), a, v, bytes);
}

// ---------------------------------------------------------------------------
// State machine.
//
// A start strobe (0x100 program, 0x200 or 0x400 compare) reads the mode,
// word count, address block and page data and runs the whole page operation
// on the enabled sockets at once, in simulated time from the moment of the
// start: the machine's bus cycles take the NAND cycle time each, it waits for
// ready through R/B#, and it is busy (control bit 0) until its last cycle.
// The strobes read back as 0; reset (0x10000) and data-input select (0x20000)
// are levels.
//
// Program status: after the program the machine reads the status byte of
// each socket; a socket whose FAIL bit is set, or that does not become ready
// within the machine's limit, gets its time-out bit (4 + s) in the control
// register.  Time-out bits stay set after the operation ends, so the low
// byte does not read 0 and the module's result poll reports those sockets.
// With interleaved verify (mode 0x20) the machine then reads the page back and
// compares it with the page data.  It knows no bit-error allowance, so it
// fails no socket for a mismatch: the compare result and the bit-error count
// are left in the result registers as for a compare, and the module judges
// them against its allowance once the program result is collected.  Only a
// socket that does not become ready for the read-back gets its time-out bit.
//
// Compare results: bit s of the compare result is set when socket s differed
// in a bit that is compared (the data mask without the compare-mask
// register's bits); the bit-error register counts the differing bits, four bits
// per socket, saturating at 15, and a socket that went beyond 15, or timed
// out, also gets bit 4 + s of the compare result (not a countable failure).
// Result lifetime: results appear when the operation is done and stay until
// the next operation starts, the machine is reset, or its pins are switched
// off (the data-mask switch register written with 0).  So a result collected
// again after the pass switched the pins off, as at the first page of the
// next block, reads as no failure.

void Fpga::SmCtrlWrite(uint32_t v, uint64_t t) {
    smLevel_ = v & (kSmReset | kSmDataInputSel);
    const uint32_t start = v & (kSmStartProgram | kSmStartCompare | kSmStartCompare2);
    if (v & kSmReset) {
        if (t < hot.machineUntil) hot.machineUntil = t;
        timeouts_ = 0;
        compQ_ = 0;
        bitErr_ = 0;
        if (start) Misuse(t, uint16_t(start));
        return;
    }
    if (!start || !accelerated_) return;
    if (t < hot.machineUntil) {
        Misuse(t, uint16_t(start));
        return;
    }
    SmRun(start, t);
}

uint8_t Fpga::SmWaitReady(uint8_t mask, uint64_t& tt, uint64_t limit) {
    uint64_t end = tt;
    uint8_t ok = 0;
    for (int s = 0; s < 4; ++s) {
        if (!(mask & (1u << s))) continue;
        const uint64_t r = bus_.At(s)->ReadyAt(tt);
        if (r > tt + limit) {
            timeouts_ = uint8_t(timeouts_ | (1u << s));
            end = std::max(end, tt + limit);
        } else {
            ok = uint8_t(ok | (1u << s));
            end = std::max(end, r);
        }
    }
    tt = end;
    return ok;
}

void Fpga::SmAddressCycles(uint8_t mask, const uint32_t* aw, int nAddr, uint64_t& tt) {
    const uint32_t dt = cfg_.timing.nandCycleNs;
    for (int k = 0; k < nAddr; ++k) {
        uint16_t b[4];
        for (int s = 0; s < 4; ++s) b[s] = uint16_t((aw[k] >> (8 * s)) & 0xFF);
        tt += dt;
        bus_.CycleEach(BusCycle::kAddress, mask, b, tt, true);
    }
}

void Fpga::SmCompare(uint8_t mask, const uint32_t* aw, int nAddr, bool twoCmd, bool x16, uint32_t words,
                     uint64_t& tt, uint8_t* failed) {
    const uint32_t dt = cfg_.timing.nandCycleNs;
    const uint64_t delay = uint64_t(low_[kOffSmBusyWait >> 2]) * 1000 / 48;
    tt += dt;
    bus_.Cycle(BusCycle::kCommand, mask, 0x00, tt, true);
    SmAddressCycles(mask, aw, nAddr, tt);
    if (twoCmd) {
        tt += dt;
        bus_.Cycle(BusCycle::kCommand, mask, 0x30, tt, true);
    }
    tt += delay;
    const uint8_t before = timeouts_;
    mask = SmWaitReady(mask, tt, cfg_.timing.smReadLimitNs);
    const uint8_t late = uint8_t(timeouts_ & ~before);
    compQ_ |= late | (uint32_t(late) << 4);
    *failed = uint8_t(*failed | late);

    const uint16_t care = uint16_t(low_[kOffSmDataMask >> 2] & ~uint32_t(hot.cmp));
    smRead_.resize(words);
    for (int s = 0; s < 4; ++s) {
        if (!(mask & (1u << s))) continue;
        bus_.DataRead(s, smRead_.data(), words, tt, dt, true);
        uint32_t count = 0;
        bool any = false;
        for (uint32_t i = 0; i < words; ++i) {
            const uint16_t e = x16 ? uint16_t((smSrc_[2 * i] << 8) | smSrc_[2 * i + 1]) : smSrc_[i];
            const uint16_t d = uint16_t((smRead_[i] ^ e) & care);
            if (d) {
                any = true;
                count += uint32_t(__builtin_popcount(d));
            }
        }
        if (!any) continue;
        compQ_ |= 1u << s;
        *failed = uint8_t(*failed | (1u << s));
        if (count > 15) {
            compQ_ |= 1u << (4 + s);
            count = 15;
        }
        bitErr_ |= count << (4 * s);
    }
    tt += uint64_t(words) * dt;
}

void Fpga::SmRun(uint32_t start, uint64_t t) {
    ++machineOps_;
    timeouts_ = 0;
    compQ_ = 0;
    bitErr_ = 0;
    const uint32_t mode = low_[kOffSmMode >> 2];
    const uint32_t st = low_[kOffSmStart >> 2];
    const bool x16 = (mode & 0x400) != 0;
    const int nAddr = int(mode & 7);
    const bool twoCmd = (mode & 0x10) != 0;
    const bool interleaved = (mode & 0x20) != 0;
    const uint32_t words = st & 0xFFFF;
    const bool buf1 = (st & 0x20000000) != 0;
    const uint32_t wb = x16 ? 2 : 1;
    const uint32_t dt = cfg_.timing.nandCycleNs;
    uint8_t mask = hot.active;
    uint64_t tt = t;

    // The page data: the Hyper-Rush machine reads them at its page-RAM
    // offset register (in bus words, wrapping); the others from page
    // buffer 0 or 1, buffer 1 being where the FPGA revision puts it.
    const uint32_t bytes = words * wb;
    smSrc_.assign(bytes, 0xFF);
    if (hyperRush_) {
        const uint32_t ofs = (low_[kOffSmBramOfs >> 2] * wb) % kHrRamBytes;
        for (uint32_t i = 0; i < bytes; ++i) smSrc_[i] = HrByte(ofs + i);
    } else {
        const uint32_t base = buf1 ? (cfg_.fpga.revision >= 4 ? 0x4000u : 0x1000u) : 0u;
        const uint32_t n = std::min(bytes, kRamBytes - base);
        std::memcpy(smSrc_.data(), ram_.data() + base, n);
    }
    uint32_t aw[5];
    const uint8_t* ab = ram_.data() + kAddrBlockOffset + (buf1 ? 0x20 : 0);
    for (int k = 0; k < 5; ++k)
        aw[k] = (uint32_t(ab[4 * k]) << 24) | (uint32_t(ab[4 * k + 1]) << 16) | (uint32_t(ab[4 * k + 2]) << 8) |
                ab[4 * k + 3];

    // Without the switch registers set the machine's pins are not connected
    // to the sockets: its cycles go nowhere and a compare sees no device.
    const bool switched = low_[kOffSmDataMask >> 2] != 0 &&
                          (cfg_.wiring.legacyCe ||
                           (low_[kOffSmPinFlags >> 2] & (cleBit_ | aleBit_)) == (cleBit_ | aleBit_));
    if (!switched || nAddr < 3 || nAddr > 5 || (mode & 0x700) == 0) {
        Misuse(t, uint16_t(start));
        tt += uint64_t(words + uint32_t(nAddr) + 2) * dt;
        if (!(start & kSmStartProgram)) compQ_ = mask | (uint32_t(mask) << 4);
        hot.machineUntil = tt;
        return;
    }

    uint8_t failed = 0;
    if (start & kSmStartProgram) {
        const uint64_t delay = uint64_t(low_[kOffSmBusyWait >> 2]) * 1000 / 48;
        mask = SmWaitReady(mask, tt, cfg_.timing.smProgramLimitNs);
        tt += dt;
        bus_.Cycle(BusCycle::kCommand, mask, 0x80, tt, true);
        SmAddressCycles(mask, aw, nAddr, tt);
        if (x16) {
            smWords_.resize(words);
            for (uint32_t i = 0; i < words; ++i) smWords_[i] = uint16_t((smSrc_[2 * i] << 8) | smSrc_[2 * i + 1]);
            bus_.DataWrite16(mask, smWords_.data(), words, tt, dt, true);
        } else {
            bus_.DataWrite8(mask, smSrc_.data(), words, tt, dt, true);
        }
        tt += uint64_t(words) * dt;
        tt += dt;
        bus_.Cycle(BusCycle::kCommand, mask, 0x10, tt, true);
        tt += delay;
        mask = SmWaitReady(mask, tt, cfg_.timing.smProgramLimitNs);
        tt += dt;
        bus_.Cycle(BusCycle::kCommand, mask, 0x70, tt, true);
        uint16_t status[4] = {0, 0, 0, 0};
        tt += dt;
        bus_.ReadCycle(mask, tt, status, true);
        for (int s = 0; s < 4; ++s) {
            if ((mask & (1u << s)) && (status[s] & 0x01)) {
                timeouts_ = uint8_t(timeouts_ | (1u << s));
                mask = uint8_t(mask & ~(1u << s));
            }
        }
        if (interleaved && mask) SmCompare(mask, aw, nAddr, twoCmd, x16, words, tt, &failed);
    } else {
        SmCompare(mask, aw, nAddr, twoCmd, x16, words, tt, &failed);
    }
    hot.machineUntil = tt;
}

// ---------------------------------------------------------------------------
// Image-stream loader.
//
// Position rules.  The host's stream position (StreamPos, moved only by
// StreamSeek) names the first byte of the preload.  Writing the loader's
// page-RAM address register arms the loader there: the 0x2000 bytes of the
// stream from the host's position are placed just below that address (they
// are what the loader has already fetched ahead) and every sector load then
// continues with the bytes that follow them, at the armed address.  Past
// the end of the image the loader delivers 0xFF.  With address wrap on, the
// page RAM wraps at 0x4800 bytes; without it a load that reaches the end
// stops there and raises error bit 0x1000.  The half bit (0x4000) reads the
// half of the page RAM that the loader fills next.

void Fpga::StreamAttach(const uint8_t* image, uint64_t size) {
    ownStream_ = image ? std::make_unique<MemoryImage>(image, size) : nullptr;
    StreamAttach(ownStream_.get());
}

void Fpga::StreamAttach(const ImageSource* image) {
    if (image != ownStream_.get()) ownStream_.reset();
    stream_ = image;
    streamPos_ = 0;
    loaderRead_ = kPreloadBytes;
    loaderWrite_ = 0;
}

uint32_t Fpga::MsCtrlRead(uint64_t t) const {
    uint32_t v = msCtrl_ & (kMsMux | kMsCount | kMsWrap);
    if (t < loaderUntil_) v |= kMsBusy;
    v |= msErrors_;
    if ((loaderWrite_ % kHrRamBytes) >= kHrRamBytes / 2) v |= kMsHalf;
    return v;
}

void Fpga::MsCtrlWrite(uint32_t v, uint64_t t) {
    msCtrl_ = v & (kMsMux | kMsCount | kMsWrap | kMsHalf);
    if (!(v & kMsStart)) return;
    if (t < loaderUntil_) {
        Misuse(t, 0x20);
        return;
    }
    LoaderLoad(((v & kMsCount) >> 24) + 1, t);
}

void Fpga::BramAddrWrite(uint32_t v) {
    loaderWrite_ = (v / 2) % kHrRamBytes;
    const uint32_t base = (loaderWrite_ + kHrRamBytes - kPreloadBytes) % kHrRamBytes;
    StreamFetch(streamPos_, kPreloadBytes);
    for (uint32_t i = 0; i < kPreloadBytes; ++i) HrByte(base + i) = streamBuf_[i];
    loaderRead_ = streamPos_ + kPreloadBytes;
}

// n stream bytes from pos into streamBuf_; past the image's end (or with no
// image) 0xFF.
void Fpga::StreamFetch(uint64_t pos, uint32_t n) {
    streamBuf_.resize(n);
    if (stream_) stream_->Read(pos, streamBuf_.data(), n);
    else std::fill(streamBuf_.begin(), streamBuf_.end(), uint8_t(0xFF));
}

void Fpga::LoaderLoad(uint32_t sectors, uint64_t t) {
    const uint32_t bytes = sectors * 512;
    const bool wrap = (msCtrl_ & kMsWrap) != 0;
    StreamFetch(loaderRead_, bytes);
    for (uint32_t i = 0; i < bytes; ++i) {
        if (!wrap && loaderWrite_ >= kHrRamBytes) {
            msErrors_ |= 0x1000;
            break;
        }
        HrByte(loaderWrite_) = streamBuf_[i];
        ++loaderRead_;
        ++loaderWrite_;
        if (wrap) loaderWrite_ %= kHrRamBytes;
    }
    loaderUntil_ = t + uint64_t(bytes) * cfg_.timing.loaderNsPerByte;
    ++loads_;
    loaderSectors_ += sectors;
    if (cfg_.board.loaderErrorBits && loads_ == cfg_.board.loaderErrorAtLoad)
        msErrors_ |= cfg_.board.loaderErrorBits & kMsErrors;
}

}  // namespace sim
