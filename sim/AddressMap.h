// Bus addresses of the simulated programmer, laid out like the controller's
// memory map: the internal memory map (IMMR) at 0xFA200000, the FPGA on chip
// select 3 at 0xFA400000, the board registers at 0xFA800000.
//
// Access widths (the FPGA sits on a 32-bit big-endian port):
// - a 16-bit register occupies the upper half of its 4-byte slot; a 32-bit
//   access to the slot carries it in bits 31..16;
// - the gang and single-socket data registers take one bus cycle per access
//   of any width; an 8-bit access carries the NAND byte (written, or read
//   back in the low byte), a 32-bit access the upper half as above;
// - page RAM and address blocks are big-endian byte storage: the byte at the
//   lowest address is the first data byte or the most significant one of a
//   32-bit word;
// - registers without a function (and those the self tests write and read
//   back) are plain storage; the version and read-back registers are
//   read-only, configuration register 2 is eight bits wide.
#pragma once

#include <cstdint>

namespace sim::addr {

constexpr uint32_t kImmr = 0xFA200000;     // value of special register 638
constexpr uint32_t kBR0 = kImmr + 0x100;
constexpr uint32_t kOR0 = kImmr + 0x104;
constexpr uint32_t kBR3 = kImmr + 0x118;
constexpr uint32_t kOR3 = kImmr + 0x11C;
constexpr uint32_t kCpmTimer1 = kImmr + 0x99C;  // CPM timer 1 counter (16-bit)

constexpr uint32_t kFpgaBase = 0xFA400000;
constexpr uint32_t kGangData = kFpgaBase + 0x0000;     // GangSktBaseAddrGet
constexpr uint32_t kSingleData = kFpgaBase + 0x0004;   // SingleSktBaseAddrGet
constexpr uint32_t kExpData = kFpgaBase + 0x0008;      // ExpDataRegAddrGet
constexpr uint32_t kScopePin = kFpgaBase + 0x000C;     // socket control with low half 0x000C
constexpr uint32_t kCmpMask = kFpgaBase + 0x0010;      // CmpMaskRegAddrGet

// HWRegAddrGet(index): one 32-bit slot per index.  16-bit registers sit in
// the upper half of their slot (big-endian bus: address slot + 0).
constexpr uint32_t kRegFile = kFpgaBase + 0x0400;
constexpr uint32_t RegIndexAddr(int index) { return kRegFile + uint32_t(index) * 4; }
constexpr int kNumRegIndices = 32;

// Register indices the module asks for.
enum RegIndex : int {
    kDutData0 = 0, kDutData1 = 1, kDutData2 = 2, kDutData3 = 3,
    kNandCtrl = 4, kModeReg = 5, kSocketCtrl = 6, kDutSpecific = 7,
    kCfgReg = 8, kCfg2Reg = 9, kVersion = 12,
    kDutRead0 = 13, kDutRead1 = 14, kDutRead2 = 15, kDutRead3 = 16,
    kPinRoute = 21, kNandMode = 26,
};

// Accelerated FPGA, relative to the FPGA base.
constexpr uint32_t kSmCtrl = kFpgaBase + 0x80;
constexpr uint32_t kSmMode = kFpgaBase + 0x84;
constexpr uint32_t kSmStartAddr = kFpgaBase + 0x88;
constexpr uint32_t kSmCompQ = kFpgaBase + 0x8C;
constexpr uint32_t kSmDataMask = kFpgaBase + 0x90;
constexpr uint32_t kSmPinFlags = kFpgaBase + 0x94;
constexpr uint32_t kSmOeWe = kFpgaBase + 0x98;
constexpr uint32_t kSmPinSel = kFpgaBase + 0xA0;
constexpr uint32_t kSmBitErr = kFpgaBase + 0xA4;
constexpr uint32_t kExtPin = kFpgaBase + 0xA8;
constexpr uint32_t kSmBusyWait = kFpgaBase + 0xAC;
constexpr uint32_t kSmBramOfs = kFpgaBase + 0xB0;
constexpr uint32_t kBramAddr = kFpgaBase + 0x250;
constexpr uint32_t kPageRam = kFpgaBase + 0x10000;
constexpr uint32_t kPageRamAddrBlocks = kFpgaBase + 0x12000;
constexpr uint32_t kPageRamBuf1 = kFpgaBase + 0x14000;
constexpr uint32_t kHrPageRam = kFpgaBase + 0x18000;
constexpr uint32_t kHrPageRamHalf = kFpgaBase + 0x1A400;

// The control-register bit that drives programmer pin 160 + n (the FPGA's
// address lines): the CLE and ALE bits of an adapter are those of its pins.
constexpr uint32_t CtrlBitOfPin(int pin) { return pin >= 160 && pin <= 191 ? 1u << (pin - 160) : 0u; }

constexpr uint32_t kHrPageRamBytes = 0x4800;  // Hyper-Rush page RAM, both halves

// Board registers of the image-stream loader.
constexpr uint32_t kMsCtrl = 0xFA800218;
constexpr uint32_t kMsLen = 0xFA800228;
constexpr uint32_t kMsLen2 = 0xFA800240;
constexpr uint32_t kPageRamAlias = 0xFA824000;

}  // namespace sim::addr
