// Module-wide state of the NAND algorithm shared by its source files.
#pragma once

#include <cstdint>

namespace stdnand {

constexpr char kFile[] = "stdnand";

// Commands of the NAND bus.
enum : uint8_t {
    kCmdRead = 0x00,
    kCmdReadConfirm = 0x30,
    kCmdReadSpare = 0x50,
    kCmdErase = 0x60,
    kCmdStatus = 0x70,
    kCmdProgram = 0x80,
    kCmdProgConfirm = 0x10,
    kCmdId = 0x90,
    kCmdEraseConfirm = 0xD0,
    kCmdReset = 0xFF,
};

// Pins the algorithm drives besides the NAND bus.
constexpr uint32_t kPinWP = 12;
constexpr uint32_t kPinAdapterEnable = 179;

// Table codes of a SpecialBBmarkTable.
constexpr uint16_t kMarkEnd = 15;
constexpr int kDefaultTableEntries = 33;
// Entries a scheme's table may hold: one per spare word of a large page.
constexpr uint32_t kLongestMarkTable = 64;

// Once true, the Hyper-Rush transfer stays off for the life of the module.
extern bool bDisable_HR;
// The default mark table of 16-bit small-page devices; the settings of a
// job rewrite it for every later job.
extern uint16_t default_BBmark_16bitsmallpage[kDefaultTableEntries];
// Mark pages per block, worked out once for the life of the module (0: not yet).
extern int g_MarkPageCount;

}  // namespace stdnand
