/*
 * Joins the sockets, the NAND bus and the FPGA behind one register interface and keeps the
 * simulated clock. An access adds its bus time to the clock and then takes a short path for a few
 * hot registers or goes to the FPGA's decoder. The sockets can lag behind during a run of verify
 * reads, so other register accesses and the socket lookup settle the bus first. Supply, pin and
 * driver changes are passed on to all sockets. Sockets with the same page size share one page
 * store, so equal content is held once across them.
 */
#include "hw/Programmer.h"

#include <cstdio>

#include "AddressMap.h"
#include "hw/Fpga.h"
#include "hw/NandBus.h"
#include "hw/NandDie.h"
#include "hw/PageStore.h"
#include "hw/Socket.h"

namespace sim {

// ---------------------------------------------------------------------------
// Configuration helpers.

DieGeometry DieGeometry::SmallPage512(int addrCycles, uint32_t blocks, int busWidth) {
    DieGeometry g;
    g.mainBytes = 512;
    g.spareBytes = 16;
    g.pagesPerBlock = 32;
    g.blocks = blocks;
    g.busWidth = busWidth;
    g.addrCycles = addrCycles;
    g.bbMarkColumn = busWidth == 16 ? 0 : 5;
    g.bbMarkPages = {0};
    g.id = {0xAD, busWidth == 16 ? uint8_t(0x56) : uint8_t(0x76)};
    return g;
}

DieGeometry DieGeometry::LargePage4k(uint32_t spareBytes, uint32_t blocks, int busWidth) {
    DieGeometry g;
    g.mainBytes = 4096;
    g.spareBytes = spareBytes;
    g.pagesPerBlock = 64;
    g.blocks = blocks;
    g.busWidth = busWidth;
    g.addrCycles = 5;
    g.id = {0xAD, busWidth == 16 ? uint8_t(0xC3) : uint8_t(0xD3), 0x51, 0x95, 0x58};
    return g;
}

// The first test takes every version with bits 12 to 15 clear, so 0x0019 is standard while 0xF019
// is kNandx16. Versions with any of those bits set need an exact match to be more than standard.
FpgaKind FpgaConfig::Kind() const {
    if ((version & 0xF000) == 0) return FpgaKind::kStandard;
    if (version == 0xF019) return FpgaKind::kNandx16;
    if (version == 0xF110 || version == 0xF111) return FpgaKind::kAccelerated;
    if (version == 0xF112) return FpgaKind::kHyperRush;
    return FpgaKind::kStandard;  // another special FPGA: no acceleration
}

const char* ViolationKindName(ViolationKind k) {
    switch (k) {
        case ViolationKind::kCommandBeforeReset: return "command before the first reset";
        case ViolationKind::kCommandWhileBusy: return "command while busy";
        case ViolationKind::kAddressWhileBusy: return "address cycle while busy";
        case ViolationKind::kDataWhileBusy: return "data cycle while busy";
        case ViolationKind::kUnknownCommand: return "unknown command";
        case ViolationKind::kAddressOutOfSequence: return "address cycle out of sequence";
        case ViolationKind::kTooManyAddressCycles: return "too many address cycles";
        case ViolationKind::kTooFewAddressCycles: return "too few address cycles";
        case ViolationKind::kDataOutOfSequence: return "data cycle out of sequence";
        case ViolationKind::kColumnBeyondPage: return "column beyond the page";
        case ViolationKind::kRowBeyondDevice: return "row beyond the device";
        case ViolationKind::kConfirmWithoutSetup: return "confirm without its set-up command";
        case ViolationKind::kProgramAborted: return "program set-up abandoned";
        case ViolationKind::kBusContention: return "two dies drive the bus";
        case ViolationKind::kCycleWhileMachineBusy: return "processor bus cycle while the state machine runs";
        case ViolationKind::kMachineMisuse: return "state machine or loader misused";
    }
    return "?";
}

std::string Violation::ToString() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "t=%llu ns socket %d die %d: %s (value 0x%X, row 0x%X)",
                  static_cast<unsigned long long>(timeNs), socket, die, ViolationKindName(kind), unsigned(value),
                  unsigned(row));
    return buf;
}

// ---------------------------------------------------------------------------

Programmer::Programmer(ProgrammerConfig config) : config_(std::move(config)) {
    accessNs_ = config_.timing.regAccessNs;
    // A single stuck bit turns off all the short paths, because stuck bits are applied in ReadSlow
    // alone.
    fastDecode_ = config_.board.stuckBits.empty();
    auto storeFor = [&](uint32_t pageBytes) -> PageStore& {
        for (auto& st : stores_)
            if (st->PageBytes() == pageBytes) return *st;
        // The stores sit behind unique_ptr, so references already handed to sockets stay valid
        // when stores_ grows.
        stores_.push_back(std::make_unique<PageStore>(pageBytes));
        return *stores_.back();
    };
    std::array<Socket*, 4> raw{};
    for (int s = 0; s < 4; ++s) {
        const SocketConfig& sc = config_.sockets[size_t(s)];
        sockets_[size_t(s)] = std::make_unique<Socket>(s, sc, storeFor(sc.geometry.PageBytes()));
        raw[size_t(s)] = sockets_[size_t(s)].get();
    }
    fpgaLog_ = std::make_unique<ViolationLog>();
    // The bus needs the socket pointers, and the FPGA needs the bus and the log, hence this order.
    // The members are declared in the same order, so destruction runs in reverse and users go
    // before what they use.
    bus_ = std::make_unique<NandBus>(raw);
    fpga_ = std::make_unique<Fpga>(config_, *bus_, *fpgaLog_);
}

// Defined here because the unique_ptr members need complete types, which the header only forward
// declares.
Programmer::~Programmer() = default;

// ---------------------------------------------------------------------------
// Register bus.  The data, expected-data and state-machine control registers
// are decoded here first with plain compares; everything else goes through
// the FPGA's decoder.

void Programmer::Settle() const { bus_->Settle(); }

// The callers have settled the bus (Settle) before they come here.
uint32_t Programmer::ReadSlow(hw::BusAddr a, int bytes) {
    uint32_t v = fpga_->Read(a, bytes, Now());
    if (!fastDecode_) {
        for (const StuckBit& sb : config_.board.stuckBits) {
            for (int i = 0; i < bytes; ++i) {
                const uint32_t x = a + uint32_t(i);
                // A stuck-bit entry covers a 16-bit register with its high byte at sb.addr, and
                // byte 0 of an access is the most significant. In a 4-byte read at a with sb.addr
                // = a + 2, i = 2 applies the high half of the mask at shift 8 and i = 3 the low
                // half at shift 0. Working by bytes also serves a read that covers just half of
                // the register.
                const int shift = 8 * (bytes - 1 - i);
                uint32_t m = 0, val = 0;
                if (x == sb.addr) {
                    m = sb.mask >> 8;
                    val = sb.value >> 8;
                } else if (x == sb.addr + 1) {
                    m = sb.mask & 0xFF;
                    val = sb.value & 0xFF;
                } else {
                    continue;
                }
                v = (v & ~(m << shift)) | ((val & m) << shift);
            }
        }
    }
    return v;
}

// Stuck bits are not applied to writes: the FPGA receives the full value, and the stuck bits show
// when it is read back.
void Programmer::WriteSlow(hw::BusAddr a, uint32_t v, int bytes) { fpga_->Write(a, v, bytes, Now()); }

uint8_t Programmer::Read8(hw::BusAddr a) {
    Settle();
    Tick();
    return uint8_t(ReadSlow(a, 1));
}

// The verify's compare read.  A unison run (NandBus.h) lasts only while
// nothing but these reads and expected-data writes reach the programmer:
// every other access settles it first, so the FPGA state it started under
// (sockets, compare mask, no machine, no drive-only) still holds.
uint16_t Programmer::Read16(hw::BusAddr a) {
    Tick();
    if (__builtin_expect(fastDecode_ && a == addr::kGangData, 1)) {
        // In unison the expected value is all the bus needs. Calling Settle on this path would
        // give up the run that makes it fast.
        if (__builtin_expect(bus_->InUnison(), 1)) return bus_->UnisonRead(fpga_->hot.exp);
        const Fpga::Hot& h = fpga_->hot;
        const uint64_t now = Now();
        // While the state machine runs, or in drive-only mode, the read falls through to
        // Read16Other, which settles the bus and asks the decoder.
        if (__builtin_expect(now >= h.machineUntil && !h.driveOnly, 1))
            return bus_->CompareReadHot(h.active, h.exp, h.perSocketCompare ? h.dut : nullptr, h.cmp, now);
    }
    return Read16Other(a);
}

uint16_t Programmer::Read16Other(hw::BusAddr a) {
    Settle();
    if (fastDecode_ && a == addr::kSingleData) return fpga_->SingleRead(Now());
    return uint16_t(ReadSlow(a, 2));
}

uint32_t Programmer::Read32(hw::BusAddr a) {
    Settle();
    Tick();
    if (fastDecode_ && a == addr::kSmCtrl) return fpga_->SmCtrlRead(Now());
    return ReadSlow(a, 4);
}

void Programmer::Write8(hw::BusAddr a, uint8_t v) {
    Settle();
    Tick();
    if (fastDecode_ && a == addr::kGangData) {
        fpga_->GangWrite(v, Now());
        return;
    }
    WriteSlow(a, v, 1);
}

void Programmer::Write16(hw::BusAddr a, uint16_t v) {
    // This branch must stay free of Settle, or a unison run could not last from one compare read
    // to the next. An 8-bit write to the same address does settle and goes to the decoder.
    if (fastDecode_ && a == addr::kExpData) {
        TickExpected();
        fpga_->hot.exp = v;
        return;
    }
    Tick();
    Settle();
    if (fastDecode_ && a == addr::kGangData) {
        fpga_->GangWrite(v, Now());
        return;
    }
    WriteSlow(a, v, 2);
}

void Programmer::Write32(hw::BusAddr a, uint32_t v) {
    Settle();
    Tick();
    if (fastDecode_ && Fpga::InRam(a, 4)) {
        fpga_->RamWrite32(a, v);
        return;
    }
    WriteSlow(a, v, 4);
}

void Programmer::Write16Rep(hw::BusAddr a, const uint16_t* v, size_t n) {
    Settle();
    if (!fastDecode_ || a != addr::kGangData) {
        for (size_t i = 0; i < n; ++i) Write16(a, v[i]);
        return;
    }
    // The start time is taken before the ticks are added. With accessNs_ at 40 and t0 at 1000,
    // three single writes would be stamped 1040, 1080 and 1120; the FPGA gets start and step to
    // time them, and the clock ends at 1120 either way. The loop above adds no ticks because
    // Write16 counts its own.
    const uint64_t t0 = Now();
    ticks_ += n;
    fpga_->GangWrite16Rep(v, n, t0, accessNs_);
}

void Programmer::Write8Rep(hw::BusAddr a, const uint8_t* v, size_t n) {
    Settle();
    if (!fastDecode_ || a != addr::kGangData) {
        for (size_t i = 0; i < n; ++i) Write8(a, v[i]);
        return;
    }
    const uint64_t t0 = Now();
    ticks_ += n;
    fpga_->GangWrite8Rep(v, n, t0, accessNs_);
}

void Programmer::Read16Rep(hw::BusAddr a, uint16_t* v, size_t n) {
    Settle();
    if (!fastDecode_ || a != addr::kSingleData) {
        for (size_t i = 0; i < n; ++i) v[i] = Read16(a);
        return;
    }
    const uint64_t t0 = Now();
    ticks_ += n;
    fpga_->SingleRead16Rep(v, n, t0, accessNs_);
}

// The verify's compare reads.  While the sockets' runs are in unison
// (NandBus.h) a whole stretch of pairs is one scan of the run against the
// expected bytes; otherwise, and around it, each pair is the two single
// accesses.  The clock and the counters move as for the single accesses.
// (16-bit compares never run in unison: the bus's own pairs serve them.)
hw::RegBus::PairReads Programmer::WriteRead8Rep(hw::BusAddr w, const uint8_t* v, hw::BusAddr r, size_t n,
                                                uint16_t stop) {
    if (!fastDecode_ || w != addr::kExpData || r != addr::kGangData) return RegBus::WriteRead8Rep(w, v, r, n, stop);
    PairReads p;
    while (p.done < n) {
        if (bus_->InUnison()) {
            // UnisonCompare has to take at least one pair while InUnison holds: the loop's
            // progress and the index p.done - 1 rest on it. Both counters move by k because a pair
            // is one write and one read, so 100 pairs at 40 ns advance the clock by 8000 ns.
            const size_t k = bus_->UnisonCompare(v + p.done, n - p.done, stop, &p.any, &p.last);
            ticks_ += k;
            expTicks_ += k;
            p.done += k;
            // Single writes would have left the last byte in the register, and a later compare
            // read uses it.
            fpga_->hot.exp = v[p.done - 1];
            if (p.last & stop) break;
            continue;
        }
        // done moves before the read, so the pair that hits a stop bit is counted: a hit on the
        // third pair returns 3.
        Write16(w, v[p.done++]);
        p.last = Read16(r);
        p.any = uint16_t(p.any | p.last);
        if (p.last & stop) break;
    }
    return p;
}

uint32_t Programmer::SprRead(int spr) { return spr == 638 ? addr::kImmr : 0; }

void Programmer::Spin(uint32_t loops) {
    spinLoops_ += loops;
    // Pause time goes to baseNs_, which keeps it out of RegisterAccesses. The cast makes the
    // product 64 bits wide: 50,000,000 loops of 100 ns are 5,000,000,000 ns, more than 32 bits
    // hold.
    baseNs_ += uint64_t(loops) * config_.timing.spinLoopNs;
}

// ---------------------------------------------------------------------------
// Board.

void Programmer::SupplySet(int which, uint16_t value) {
    Settle();
    if (which < 0 || which > 2) return;
    supply_[which] = value;
    const bool on = supply_[0] != 0;  // the devices run from supply A
    // The sockets hear only of a change between off and on. Moving supply 0 from one nonzero value
    // to another is recorded but not passed on, and neither are supplies 1 and 2.
    if (on == powered_) return;
    powered_ = on;
    for (auto& s : sockets_) s->SetPower(on, Now());
}

void Programmer::PinLevelSet(int pin, int level) {
    Settle();
    pins_[pin] = level;
    const AdapterWiring& w = config_.wiring;
    // With legacyCe set, chip-enable pins are only recorded here. Otherwise a pin listed for two
    // dies drives both, in all four sockets.
    if (!w.legacyCe) {
        for (size_t d = 0; d < w.cePins.size(); ++d)
            if (w.cePins[d] == pin)
                for (auto& s : sockets_) s->SetCe(int(d), level != 0, Now());
    }
    // The senses differ: SetWpPin gets true for a low pin, SetCe gets true for a high one.
    if (pin == w.wpPin)
        for (auto& s : sockets_) s->SetWpPin(level == 0);
}

void Programmer::PinModeSet(int, int, int) {}

void Programmer::PinDriversEnable(bool on) {
    Settle();
    drivers_ = on;
    for (auto& s : sockets_) s->SetDrivers(on);
}

uint64_t Programmer::NowNs() const { return Now(); }
void Programmer::AdvanceNs(uint64_t ns) { baseNs_ += ns; }
void Programmer::StreamAttach(const uint8_t* image, uint64_t size) { fpga_->StreamAttach(image, size); }
void Programmer::StreamAttach(const ImageSource* image) { fpga_->StreamAttach(image); }
uint64_t Programmer::StreamPos() const { return fpga_->StreamPos(); }
void Programmer::StreamSeek(uint64_t pos) { fpga_->StreamSeek(pos); }

bool Programmer::Powered() const { return powered_; }
bool Programmer::DriversOn() const { return drivers_; }
int Programmer::PinLevel(int pin) const {
    auto it = pins_.find(pin);
    return it == pins_.end() ? 1 : it->second;
}
uint16_t Programmer::Supply(int which) const { return which >= 0 && which < 3 ? supply_[which] : 0; }

// ---------------------------------------------------------------------------
// Devices.

const Socket* Programmer::SocketAt(int socket) const {
    // Settling here lets queries see the sockets with pending verify reads applied. The null for a
    // number outside 0 to 3 also makes Violations and ViolationCount fall back to the FPGA's log.
    Settle();
    return socket >= 0 && socket < 4 ? sockets_[size_t(socket)].get() : nullptr;
}

bool Programmer::SocketPresent(int socket) const {
    const Socket* s = SocketAt(socket);
    return s && s->Present();
}

// The number wraps instead of being rejected: 4 gives socket 0 and -1 gives socket 3. The answer
// comes from the configuration, so an empty socket has one too.
const DieGeometry& Programmer::Geometry(int socket) const { return config_.sockets[size_t(socket & 3)].geometry; }

std::vector<uint8_t> Programmer::ReadPage(int socket, uint32_t block, uint32_t page) const {
    const Socket* s = SocketAt(socket);
    if (!s || !s->Present()) return {};
    const DieGeometry& g = s->Geometry();
    // Device block numbers run on across the dies, and g.blocks is the count for one die. With
    // 4096 per die, block 5000 is block 904 of die 1.
    const NandDie* d = s->Die(int(block / g.blocks));
    if (!d || page >= g.pagesPerBlock) return {};
    std::vector<uint8_t> out(g.PageBytes());
    d->PeekPage(block % g.blocks, page, out.data());
    return out;
}

bool Programmer::PageErased(int socket, uint32_t block, uint32_t page) const {
    const Socket* s = SocketAt(socket);
    // An empty socket, a missing die and a page past the block all count as erased, so true does
    // not prove that the page exists. ReadPage returns an empty vector in these cases.
    if (!s || !s->Present()) return true;
    const DieGeometry& g = s->Geometry();
    const NandDie* d = s->Die(int(block / g.blocks));
    return !d || page >= g.pagesPerBlock || d->PageErased(block % g.blocks, page);
}

void Programmer::WritePage(int socket, uint32_t block, uint32_t page, const uint8_t* data) {
    Settle();
    if (socket < 0 || socket > 3) return;
    Socket& s = *sockets_[size_t(socket)];
    const DieGeometry& g = s.Geometry();
    NandDie* d = s.Die(int(block / g.blocks));
    if (d && page < g.pagesPerBlock) d->PokePage(block % g.blocks, page, data);
}

void Programmer::MarkBlockBad(int socket, uint32_t block) {
    Settle();
    if (socket >= 0 && socket < 4) sockets_[size_t(socket)]->MarkBad(block);
}

void Programmer::DumpDevice(int socket, const std::function<void(const uint8_t*, size_t)>& sink) const {
    const Socket* s = SocketAt(socket);
    if (!s || !s->Present()) return;
    const DieGeometry& g = s->Geometry();
    // One buffer serves every page, so a sink must copy what it wants to keep before it returns.
    std::vector<uint8_t> page(g.PageBytes());
    for (int di = 0; di < s->DieCount(); ++di) {
        const NandDie* d = s->Die(di);
        for (uint32_t b = 0; b < g.blocks; ++b)
            for (uint32_t p = 0; p < g.pagesPerBlock; ++p) {
                d->PeekPage(b, p, page.data());
                sink(page.data(), page.size());
            }
    }
}

std::vector<uint8_t> Programmer::DumpDevice(int socket) const {
    std::vector<uint8_t> out;
    if (SocketPresent(socket)) out.reserve(size_t(Geometry(socket).DeviceBytes()));
    DumpDevice(socket, [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
    return out;
}

// ---------------------------------------------------------------------------
// Counters and logs.

uint64_t Programmer::MachineOps() const { return fpga_->MachineOps(); }
uint64_t Programmer::LoaderSectors() const { return fpga_->LoaderSectors(); }

SocketCounters Programmer::Counters(int socket) const {
    const Socket* s = SocketAt(socket);
    return s ? s->Counters() : SocketCounters{};
}

const std::vector<Violation>& Programmer::Violations(int socket) const {
    const Socket* s = SocketAt(socket);
    // Any number outside 0 to 3 selects the FPGA's log, not just -1. The result is a reference, so
    // copy it if it must outlive ClearViolations.
    return s ? s->Log().Kept() : fpgaLog_->Kept();
}

uint64_t Programmer::ViolationCount(int socket) const {
    const Socket* s = SocketAt(socket);
    return s ? s->Log().Count() : fpgaLog_->Count();
}

std::vector<Violation> Programmer::AllViolations() const {
    // The FPGA's entries come first, then those of each socket in turn, so the whole list is not
    // in time order.
    std::vector<Violation> all = fpgaLog_->Kept();
    for (const auto& s : sockets_) all.insert(all.end(), s->Log().Kept().begin(), s->Log().Kept().end());
    return all;
}

uint64_t Programmer::TotalViolations() const {
    uint64_t n = fpgaLog_->Count();
    for (const auto& s : sockets_) n += s->Log().Count();
    return n;
}

void Programmer::ClearViolations() {
    fpgaLog_->Clear();
    for (auto& s : sockets_) s->Log().Clear();
}

uint64_t Programmer::StoredPageBytes() const {
    // The sum runs over stores, not sockets, because one store can serve several sockets and would
    // be counted more than once.
    uint64_t n = 0;
    for (const auto& st : stores_) n += st->StoredBytes();
    return n;
}

uint64_t Programmer::StoredPages() const {
    uint64_t n = 0;
    for (const auto& st : stores_) n += st->StoredPages();
    return n;
}

uint64_t Programmer::FootprintBytes() const {
    uint64_t n = sizeof(*this) + sizeof(Fpga) + sizeof(NandBus);
    for (const auto& st : stores_) n += st->FootprintBytes();
    for (const auto& s : sockets_) n += sizeof(Socket) + s->TableBytes();
    return n;
}

void Programmer::ShareImagePages(const uint8_t* image, uint64_t bytes) {
    // Each store cuts the image by its own page size, and a rest shorter than a page is left out:
    // 10000 bytes at 528 per page give 18 pages and leave 496 bytes. Content a store already holds
    // as its own copy stays that way, so sharing before programming saves the most.
    for (auto& st : stores_) st->Share(image, bytes / st->PageBytes());
}

uint32_t Programmer::PeekRegSlot(int index) const { return fpga_->PeekRegSlot(index); }

void Programmer::TraceCycles(std::function<void(const BusCycle&)> fn) { bus_->SetTrace(std::move(fn)); }

}  // namespace sim
