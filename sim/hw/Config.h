// Configuration of the simulated programmer: the FPGA fitted, the adapter's
// wiring, the bus and device timing, and for each of the four sockets the
// device it holds and the faults it is to show.
//
// Everything here is plain data; a default-constructed ProgrammerConfig is a
// standard-FPGA programmer with four good 2 Gbit x8 devices (2048 + 64-byte
// pages, 64 pages per block, 2048 blocks, maker 0xAD, device 0xAA).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// ---------------------------------------------------------------------------
// Device geometry and timing.

struct DieGeometry {
    uint32_t mainBytes = 2048;      // main-area bytes per page (x16: twice the columns)
    uint32_t spareBytes = 64;       // spare-area bytes per page
    uint32_t pagesPerBlock = 64;
    uint32_t blocks = 2048;         // blocks of ONE die; the device has blocks * dies
    int busWidth = 8;               // 8 or 16
    int addrCycles = 5;             // column + row cycles of a page address
    // Identity bytes after 0x90, 0x00: maker, device, then the extra bytes.
    std::vector<uint8_t> id = {0xAD, 0xAA, 0x90, 0x15, 0x44};
    int dies = 1;                   // dies in the package, one CE# each

    // How a die decodes the block part of a row address: relative to the die
    // (every die answers rows from block 0), or absolute (die d answers the
    // device blocks d * blocks .. (d + 1) * blocks - 1, lower rows are
    // outside it).
    bool absoluteDieRows = false;

    // Factory bad-block mark: spare column (a bus word on x16) and the pages
    // of the block that carry it.
    uint32_t bbMarkColumn = 0;
    std::vector<uint32_t> bbMarkPages = {0};

    // One-time-programmable area, entered by a run of command cycles and left
    // by a reset.  0 for a confirm command means the device has none: an OTP
    // read then delivers data straight after its address cycles, an OTP
    // program takes effect when its data input ends (next command or CE#
    // high).
    uint32_t otpPages = 0;
    std::vector<uint8_t> otpEntry;
    uint8_t otpReadConfirm = 0x30;
    uint8_t otpProgConfirm = 0x10;

    // Derived values.
    uint32_t PageBytes() const { return mainBytes + spareBytes; }
    uint32_t PageColumns() const { return PageBytes() / uint32_t(busWidth / 8); }
    uint32_t MainColumns() const { return mainBytes / uint32_t(busWidth / 8); }
    bool SmallPage() const { return mainBytes <= 512; }
    int ColumnCycles() const { return SmallPage() ? 1 : 2; }
    int RowCycles() const { return addrCycles - ColumnCycles(); }
    uint32_t RowsPerDie() const { return blocks * pagesPerBlock; }
    uint32_t DeviceBlocks() const { return blocks * uint32_t(dies); }
    uint64_t DeviceBytes() const { return uint64_t(DeviceBlocks()) * pagesPerBlock * PageBytes(); }

    // The module's own device: 2 Gbit x8, 2048 + 64, 64 pages, 2048 blocks.
    static DieGeometry Module2GbitX8() { return DieGeometry{}; }
    // 512 + 16-byte pages, 32 pages per block, 3 or 4 address cycles.
    static DieGeometry SmallPage512(int addrCycles, uint32_t blocks = 1024, int busWidth = 8);
    // 4096-byte pages with 128 or 224 spare bytes.
    static DieGeometry LargePage4k(uint32_t spareBytes, uint32_t blocks = 2048, int busWidth = 8);
    // 1 Gbit x16: 2048 + 64-byte pages (1024 + 32 bus words), 64 pages per
    // block, 1024 blocks, 4 address cycles, mark in spare word 0 of page 0.
    static DieGeometry LargePage2kX16(uint32_t blocks = 1024);
    // Two x8 dies of the module's kind (2048 + 64-byte pages, 64 pages per
    // block, 5 address cycles, identity 0xAD 0xAA) with dieBlocks blocks each
    // in one package, one CE# each; both answer row addresses from block 0
    // (the host subtracts a die's first block).
    static DieGeometry TwoDieX8(uint32_t dieBlocks = 2048);
    // A small x8 device with a one-time-programmable area: 2048 + 64-byte
    // pages, 64 pages per block, 4 address cycles, otpPages OTP pages reached
    // by the entry sequence 0x29 0x17 0x04 0x19, read confirm 0x30, program
    // confirm 0x10.
    static DieGeometry LargePage2kOtp(uint32_t blocks = 128, uint32_t otpPages = 2);
};

// Device times in nanoseconds, close to a typical 2 Gbit SLC part.
struct DieTiming {
    uint64_t tR = 25000;            // array to page register
    uint64_t tProg = 200000;        // page program
    uint64_t tBers = 2000000;       // block erase
    uint64_t tRst = 5000;           // reset when idle
    uint64_t tRstFirst = 100000;    // the first reset after power-on
    uint64_t tPowerOn = 100000;     // busy after the supply comes up
};

// ---------------------------------------------------------------------------
// Faults of one socket.  Block numbers are device blocks (die d's block b is
// d * DieGeometry::blocks + b).

// When a grown bad-block mark appears.  A mark that the module's own
// power-down re-scan is to find must appear before it: after the n-th erase
// or program of the job, or by Programmer::MarkBlockBad just before the
// power-down; kAtPowerOff marks are found by the next power-up.
enum class MarkTrigger : uint8_t {
    kAfterErases,     // after the socket's count-th completed erase
    kAfterPrograms,   // after the socket's count-th completed page program
    kAtPowerOff,      // when supply A goes off
};

struct GrownBadBlock {
    uint32_t block = 0;
    MarkTrigger trigger = MarkTrigger::kAfterPrograms;
    uint64_t count = 1;
};

struct IdFault {
    int byteIndex = 1;      // 0 maker, 1 device, 2.. extra bytes
    uint8_t value = 0x00;
    uint32_t onlyRead = 0;  // 0: every identity read; n: only the n-th 0x90 the die receives
};

struct PageAddr {
    uint32_t block = 0;
    uint32_t page = 0;
};

struct BitFlip {
    uint32_t block = 0;
    uint32_t page = 0;
    uint32_t byte = 0;      // byte offset in the page (main + spare)
    uint8_t bits = 0x01;    // XORed into the byte at every array read of the page
};

struct SocketFaults {
    std::vector<uint32_t> factoryBadBlocks;  // marked before the job
    uint8_t markValue = 0x00;                // value written at the mark column
    std::vector<GrownBadBlock> grownBadBlocks;
    std::vector<IdFault> idFaults;
    std::vector<PageAddr> programFails;      // program of this page reports FAIL
    std::vector<uint32_t> eraseFails;        // erase of this block reports FAIL
    std::vector<int> neverReadyDies;         // die index that never becomes ready
    std::vector<BitFlip> bitFlips;
    bool writeProtected = false;             // WP# held low on this socket
};

// Faults of the board and FPGA.
struct StuckBit {
    uint32_t addr = 0;      // bus address of a 16-bit register (or page-RAM halfword)
    uint16_t mask = 0;      // bits that are stuck
    uint16_t value = 0;     // what they are stuck at
};

struct BoardFaults {
    uint32_t loaderErrorBits = 0;   // 0x800, 0x1000, 0x2000 of the loader control register
    uint32_t loaderErrorAtLoad = 1; // ... raised by the n-th sector load (1 = first)
    std::vector<StuckBit> stuckBits;
};

// ---------------------------------------------------------------------------
// FPGA, adapter and bus.

enum class FpgaKind : uint8_t { kStandard, kNandx16, kAccelerated, kHyperRush };

struct FpgaConfig {
    uint16_t version = 0x0008;  // bits 15..0 of the version register
    uint8_t revision = 0;       // bits 31..24

    FpgaKind Kind() const;
    bool IsAccelerated() const { return Kind() == FpgaKind::kAccelerated || Kind() == FpgaKind::kHyperRush; }
    bool IsHyperRush() const { return Kind() == FpgaKind::kHyperRush; }
    uint32_t VersionWord() const { return uint32_t(version) | (uint32_t(revision) << 24); }

    static FpgaConfig Standard(uint16_t version = 0x0008) { return {version, 0}; }
    static FpgaConfig Nandx16() { return {0xF019, 0}; }
    static FpgaConfig Accelerated(uint16_t version = 0xF111, uint8_t revision = 6) { return {version, revision}; }
    static FpgaConfig HyperRush(uint8_t revision = 2) { return {0xF112, revision}; }
};

// How the socket adapter connects the device to the programmer's pins.  The
// FPGA drives pin 160 + n from bit n of the NAND control register, so CLE and
// ALE are the control bits 1 << (pin - 160) of the pins below.
struct AdapterWiring {
    int clePin = 189;
    int alePin = 188;
    int wpPin = 12;                          // WP#, low = protected
    std::vector<int> cePins = {8, 4, 26, 225};  // CE# of die 0, 1, 2, 3
    bool legacyCe = false;                   // CE# of socket s is bit s of the NAND control register
};

// Times of the programmer itself, in nanoseconds.
struct BusTiming {
    uint32_t regAccessNs = 40;        // one register access of the processor (one bus cycle)
    uint32_t spinLoopNs = 80;         // one pass of a software pause loop (a few instructions)
    uint32_t nandCycleNs = 25;        // one bus cycle issued by the state machine
    uint32_t loaderNsPerByte = 20;    // image-stream loader throughput
    uint32_t cpmTimerNsPerCount = 1000;  // CPM timer 1 counts microseconds
    uint64_t smProgramLimitNs = 5000000;  // state machine gives up on a busy socket (program)
    uint64_t smReadLimitNs = 1000000;     // ... (read for compare)
};

struct SocketConfig {
    bool present = true;
    DieGeometry geometry;
    DieTiming timing;
    SocketFaults faults;
};

struct ProgrammerConfig {
    FpgaConfig fpga;
    AdapterWiring wiring;
    BusTiming timing;
    std::array<SocketConfig, 4> sockets;
    BoardFaults board;
};

// ---------------------------------------------------------------------------
// What the simulation records.

enum class ViolationKind : uint8_t {
    kCommandBeforeReset,      // first command after power-on was not 0xFF
    kCommandWhileBusy,
    kAddressWhileBusy,
    kDataWhileBusy,
    kUnknownCommand,
    kAddressOutOfSequence,    // address cycle with no command that takes one
    kTooManyAddressCycles,
    kTooFewAddressCycles,     // confirm before the address was complete
    kDataOutOfSequence,       // data cycle the device does not expect
    kColumnBeyondPage,
    kRowBeyondDevice,
    kConfirmWithoutSetup,     // 0x30, 0x10, 0xD0, 0xE0 without their first command
    kProgramAborted,          // program data input ended by another command
    kBusContention,           // two dies of a socket drive the bus
    kCycleWhileMachineBusy,   // processor bus cycle while the state machine runs
    kMachineMisuse,           // state machine or loader started wrongly
};

const char* ViolationKindName(ViolationKind k);

struct Violation {
    uint64_t timeNs = 0;
    int socket = -1;          // -1: the FPGA itself
    int die = -1;
    ViolationKind kind = ViolationKind::kUnknownCommand;
    uint16_t value = 0;       // the command, address or data value concerned
    uint32_t row = 0;         // row address where it matters
    std::string ToString() const;
};

// Counters of one socket (summed over its dies).
struct SocketCounters {
    uint64_t commands = 0;
    uint64_t addressCycles = 0;
    uint64_t dataIn = 0;
    uint64_t dataOut = 0;
    uint64_t resets = 0;
    uint64_t idReads = 0;
    uint64_t pageReads = 0;
    uint64_t programs = 0;         // completed page programs (array changed or not)
    uint64_t erases = 0;           // completed block erases
    uint64_t programFails = 0;
    uint64_t eraseFails = 0;
    uint64_t refusedByWp = 0;      // program or erase refused for WP# low
    uint64_t badBlockErases = 0;   // erases of a block that carries a bad-block mark
    uint64_t otpPrograms = 0;
    uint64_t otpReads = 0;

    SocketCounters& operator+=(const SocketCounters& o);
};

// One bus cycle as seen on the NAND bus, for traces.
struct BusCycle {
    enum Kind : uint8_t { kCommand, kAddress, kDataIn, kDataOut };
    uint64_t timeNs = 0;
    Kind kind = kCommand;
    uint8_t sockets = 0;        // sockets the cycle reached (bit s)
    uint16_t value[4] = {0, 0, 0, 0};  // per socket: value driven or read
    bool fromMachine = false;   // issued by the state machine
};

}  // namespace sim
