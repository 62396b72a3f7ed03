// The NAND-specific records of a device definition: geometry, address
// cycles, poll counts, pins, the per-die table and the one-time-programmable
// sectors.  Plain constant data, read only by the algorithm.
#pragma once

#include <cstdint>

// Older form: geometry only, no pins.
struct StdNandParams {
    uint32_t NumBlocks;      // physical blocks of the device (all dies)
    uint32_t NumUserBlocks;  // blocks the image may cover
    uint32_t PagesPerBlock;
    uint32_t MaxBadBlocks;   // bad blocks allowed per socket
    uint32_t MainColumns;    // main-area bus words per page
    uint32_t SpareColumns;   // spare-area bus words per page
    uint32_t AleStyle;       // address-cycle style 0..7
    uint32_t ReadTimeout;    // status polls of a page read / the ready wait before erase
    uint32_t ResetTimeout;   // status polls after a reset
};

struct StdNandParamsPins {
    uint32_t NumBlocks;
    uint32_t NumUserBlocks;
    uint32_t PagesPerBlock;
    uint32_t MaxBadBlocks;
    uint32_t MainColumns;
    uint32_t SpareColumns;
    uint32_t AleStyle;
    uint32_t ReadTimeout;
    uint32_t ResetTimeout;
    uint32_t PinWE;
    uint32_t PinOE;
    uint32_t PinALE;
    uint32_t PinCLE;
    uint32_t PinCE;                 // CE# of die 0
    uint32_t PinSE;                 // spare-area enable, 0 = none
    const char* BBTypeSettingName;  // null: "Bad block handling type"
    uint32_t BlockOffset;           // added in every host block-selection call
    uint8_t WaitStatesHi;           // first byte of the slot, not read
    uint8_t WaitStates;             // FPGA access wait states for the bus layer
};

// One die of a multi-die device (32 bytes; the algorithm reads four words).
struct NandDieInfo {
    uint32_t DieDeviceId;  // low 16 bits: identity byte of this die
    uint32_t DieCePin;
    uint32_t FirstBlock;   // device block numbers, inclusive
    uint32_t LastBlock;
    uint32_t Reserved[4];
};

struct NAND_OTP_Entry {
    uint32_t SectorNumber;  // image sector index
    uint32_t Block;
    uint32_t Page;
    uint32_t Column;
};

struct NAND_OTP_Info {
    uint32_t NumOtpSectors;
    uint8_t NumEntryCmds;
    uint8_t EntryCmds[14];
    uint8_t OtpFlags;        // bit 0: confirm after read address; bit 1: confirm after program data
    uint8_t ConfirmCmd;
    uint8_t ProgConfirmCmd;
    const NAND_OTP_Entry* Entries;
};

// Bus parameters handed to the accelerated FPGA's state machine.
struct NAND_API_PARMS {
    uint32_t PageSize;       // bus words per page including the spare area
    uint32_t NumAddrBytes;   // address cycles per page
    uint32_t DataWidth;      // 8 or 16
    uint32_t WaitStates;
    bool TwoByteReadCmd;     // reads use 0x00 ... 0x30
    uint32_t uSdelayBusyPoll;
};

// The device definition's NAND record (frame/HYN_...).
namespace devdef {
extern StdNandParamsPins alg_params;
}
