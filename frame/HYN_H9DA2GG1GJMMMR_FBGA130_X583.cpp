// Device definition: Hynix H9DA2GG1GJMMMR in FBGA130 on socket adapter 583,
// a 2 Gbit 8-bit NAND with 2048 + 64-byte pages, 64 pages per block and
// 2048 blocks.
#include <new>

#include "DeviceDefinition.h"
#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "NandParams.h"

namespace devdef {

DEVPARMS _parms = {
    /*RecordVersion*/ 1, /*AdapterNumber*/ 583, 100, 0,
    /*MakerId*/ 0xAD, /*DeviceId*/ 0xAA, /*DataWidth*/ 8, 0,
    /*DeviceSize*/ 0x10800000, /*NumSectors*/ 2048, /*NumPins*/ 130,
    /*SupplyA*/ 185, /*SupplyParam*/ 800, /*SupplyB*/ 175, 0,
    /*EraseTimeout*/ 3000, /*ProgramTimeout*/ 500, 3,
    /*BBMarkOption*/ 0x8000, /*NandOptions*/ 1, /*NandOptions2*/ 0, /*DieOptions*/ 0,
    {0, 0, 0, 0, 0},
};

namespace {
struct PinTable {
    DEVPIN pins[130];
    constexpr PinTable() : pins() {
        for (auto& p : pins) p = {31, 0};
        const struct { int ball; uint32_t code, kind; } used[] = {
            {2, 187, 1},      {3, 189, 1},       {4, 1, 10},        {5, 8, 1},
            {6, 10, 1},       {12, 12, 1},       {13, 188, 1},      {14, 3, 11},
            {104, 35, 4},     {105, 37, 4},      {106, 0x10066, 4}, {107, 39, 4},
            {110, 32, 4},     {111, 33, 4},      {112, 34, 4},      {113, 0x10062, 4},
            {114, 1, 10},     {115, 38, 4},      {116, 0x10065, 4}, {117, 0x10067, 4},
            {121, 0x10060, 4}, {122, 0x10061, 4}, {123, 0x10063, 4}, {124, 0x10064, 4},
            {125, 3, 11},     {126, 36, 4},
        };
        for (const auto& u : used) pins[u.ball] = {u.code, u.kind};
    }
};
constexpr PinTable kPins;
}  // namespace

DEVPINS _pins[130] = {};
// Block 0 and the last block, counted with spare areas.
DEVSECTORS _sects[] = {{0x0, 0x20FFF}, {0x107DF000, 0x107FFFFF}};
const uint32_t kNumSects = sizeof _sects / sizeof _sects[0];

// Geometry, address cycles, poll counts and pins of the NAND algorithm.
StdNandParamsPins alg_params = {
    /*NumBlocks*/ 2048, /*NumUserBlocks*/ 2048, /*PagesPerBlock*/ 64, /*MaxBadBlocks*/ 40,
    /*MainColumns*/ 2048, /*SpareColumns*/ 64, /*AleStyle*/ 5,
    /*ReadTimeout*/ 300, /*ResetTimeout*/ 500,
    /*PinWE*/ 10, /*PinOE*/ 187, /*PinALE*/ 188, /*PinCLE*/ 189, /*PinCE*/ 8, /*PinSE*/ 0,
    /*BBTypeSettingName*/ nullptr, /*BlockOffset*/ 0, /*WaitStatesHi*/ 0, /*WaitStates*/ 0,
};

namespace {
struct PinInit {
    PinInit() {
        for (int i = 0; i < 130; ++i) _pins[i] = kPins.pins[i];
    }
} pinInit;
}  // namespace

}  // namespace devdef
