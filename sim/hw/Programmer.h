// The simulated gang programmer: four NAND sockets on one FPGA bus, the
// FPGA's register file, its program/compare state machine and page RAM, the
// image-stream loader, the controller's memory map and a clock.  The host
// firmware drives it through sim::Board; the module reaches it only through
// the register bus.
//
// Nothing sleeps: time is simulated.  Every register access costs one bus
// access time, pause loops and host delays advance the clock, devices are
// busy until a simulated time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Board.h"
#include "hw/Config.h"

namespace sim {

class Fpga;
class NandBus;
class PageStore;
class Socket;
class ViolationLog;

class Programmer final : public Board {
public:
    explicit Programmer(ProgrammerConfig config = {});
    ~Programmer() override;
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    // --- hw::RegBus ---------------------------------------------------------
    uint8_t Read8(hw::BusAddr a) override;
    uint16_t Read16(hw::BusAddr a) override;
    uint32_t Read32(hw::BusAddr a) override;
    void Write8(hw::BusAddr a, uint8_t v) override;
    void Write16(hw::BusAddr a, uint16_t v) override;
    void Write32(hw::BusAddr a, uint32_t v) override;
    void Write16Rep(hw::BusAddr a, const uint16_t* v, size_t n) override;
    void Read16Rep(hw::BusAddr a, uint16_t* v, size_t n) override;
    void Write8Rep(hw::BusAddr a, const uint8_t* v, size_t n) override;
    PairReads WriteRead8Rep(hw::BusAddr w, const uint8_t* v, hw::BusAddr r, size_t n, uint16_t stop) override;
    uint32_t SprRead(int spr) override;
    void Spin(uint32_t loops) override;

    // --- sim::Board -----------------------------------------------------------
    void SupplySet(int which, uint16_t value) override;
    void PinLevelSet(int pin, int level) override;
    void PinModeSet(int pin, int mode, int flag) override;
    void PinDriversEnable(bool on) override;
    uint64_t NowNs() const override;
    void AdvanceNs(uint64_t ns) override;
    void StreamAttach(const uint8_t* image, uint64_t size) override;
    void StreamAttach(const ImageSource* image) override;
    uint64_t StreamPos() const override;
    void StreamSeek(uint64_t pos) override;

    // --- configuration and state ----------------------------------------------
    const ProgrammerConfig& Config() const { return config_; }
    bool Powered() const;             // supply A on: the devices have power
    bool DriversOn() const;
    int PinLevel(int pin) const;      // 1 for a pin never set (pull-up)
    uint16_t Supply(int which) const;

    // --- devices (socket 0..3, device block numbers, page 0..pagesPerBlock-1) -
    bool SocketPresent(int socket) const;
    const DieGeometry& Geometry(int socket) const;
    // Main + spare bytes of a page as stored in the array (no bit flips).
    std::vector<uint8_t> ReadPage(int socket, uint32_t block, uint32_t page) const;
    bool PageErased(int socket, uint32_t block, uint32_t page) const;
    // Replace a page's content (test set-up; not a NAND program).
    void WritePage(int socket, uint32_t block, uint32_t page, const uint8_t* data);
    // A bad-block mark appears now on the block (grown bad block).
    void MarkBlockBad(int socket, uint32_t block);
    // The whole device as raw page + spare bytes in page order (die 0 first),
    // erased pages as 0xFF.  The sink form streams it page by page.
    std::vector<uint8_t> DumpDevice(int socket) const;
    void DumpDevice(int socket, const std::function<void(const uint8_t* page, size_t bytes)>& sink) const;

    // --- counters, logs, footprint --------------------------------------------
    uint64_t RegisterAccesses() const { return ticks_ + expTicks_; }
    uint64_t SpinLoops() const { return spinLoops_; }
    uint64_t MachineOps() const;            // state-machine operations started
    uint64_t LoaderSectors() const;         // 512-byte sectors the loader moved
    SocketCounters Counters(int socket) const;
    // Protocol violations of a socket's devices, and of the FPGA (socket -1).
    // At most a few thousand are kept; the count goes on.
    const std::vector<Violation>& Violations(int socket) const;
    uint64_t ViolationCount(int socket) const;
    std::vector<Violation> AllViolations() const;
    uint64_t TotalViolations() const;
    void ClearViolations();
    // Bytes of page data held for all devices (shared pages counted once),
    // the number of distinct stored pages, and everything incl. row tables
    // (image pages shared with ShareImagePages are not the programmer's).
    uint64_t StoredPageBytes() const;
    uint64_t StoredPages() const;
    uint64_t FootprintBytes() const;
    // The host's image, pages of the devices' size back to back: device
    // pages equal to one of its pages refer to it instead of holding a copy.
    // The bytes must stay in place and unchanged while the programmer lives.
    void ShareImagePages(const uint8_t* image, uint64_t bytes);

    // --- introspection for tests ------------------------------------------------
    // Register-file slot (HWRegAddrGet index) as stored, without a bus access.
    uint32_t PeekRegSlot(int index) const;
    // Every bus cycle that reaches the sockets, while set (slows bulk paths).
    void TraceCycles(std::function<void(const BusCycle&)> fn);

private:
    // The clock counts register accesses apart from the rest of its time, and
    // the verify's expected-data writes apart from every other access: each
    // count then moves once per compared byte, not twice, which is what
    // bounds a verify's speed (the sum is the same).
    void Tick() { ++ticks_; }
    void TickExpected() { ++expTicks_; }
    uint64_t Now() const { return baseNs_ + (ticks_ + expTicks_) * accessNs_; }
    // Every access but the verify's compare reads and expected-data writes
    // first brings the sockets' lanes up to date (NandBus.h, unison).
    void Settle() const;
    uint32_t ReadSlow(hw::BusAddr a, int bytes);
    uint16_t Read16Other(hw::BusAddr a);
    void WriteSlow(hw::BusAddr a, uint32_t v, int bytes);
    const Socket* SocketAt(int socket) const;

    ProgrammerConfig config_;
    uint64_t baseNs_ = 0;     // pauses, host delays
    uint64_t ticks_ = 0;      // register accesses but expected-data writes
    uint64_t expTicks_ = 0;   // expected-data writes
    uint64_t spinLoops_ = 0;
    uint32_t accessNs_ = 40;
    bool fastDecode_ = true;   // no stuck register bits: the hot registers bypass the decoder
    uint16_t supply_[3] = {0, 0, 0};
    bool powered_ = false;
    bool drivers_ = false;
    std::map<int, int> pins_;
    std::vector<std::unique_ptr<PageStore>> stores_;
    std::array<std::unique_ptr<Socket>, 4> sockets_;
    std::unique_ptr<ViolationLog> fpgaLog_;
    std::unique_ptr<NandBus> bus_;
    std::unique_ptr<Fpga> fpga_;
};

}  // namespace sim
