// Device geometry presets beyond the module's own device (the older ones
// live beside the programmer).
#include "hw/Config.h"

namespace sim {

DieGeometry DieGeometry::LargePage2kX16(uint32_t blocks) {
    DieGeometry g;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.pagesPerBlock = 64;
    g.blocks = blocks;
    g.busWidth = 16;
    // Two cycles carry the column, leaving two for the row: 1024 blocks of 64 pages give 65536
    // rows, all that 16 bits can address.
    g.addrCycles = 4;
    g.id = {0xAD, 0xB1, 0x80, 0x55};
    g.bbMarkColumn = 0;
    g.bbMarkPages = {0};
    return g;
}

DieGeometry DieGeometry::TwoDieX8(uint32_t dieBlocks) {
    DieGeometry g = Module2GbitX8();
    g.blocks = dieBlocks;
    g.dies = 2;
    // Rows restart in each die: with 128 blocks a die, device block 130 is block 2 of die 1.
    g.absoluteDieRows = false;
    return g;
}

DieGeometry DieGeometry::LargePage2kOtp(uint32_t blocks, uint32_t otpPages) {
    DieGeometry g;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.pagesPerBlock = 64;
    g.blocks = blocks;
    g.busWidth = 8;
    g.addrCycles = 4;
    g.id = {0xAD, 0xA1, 0x80, 0x15};
    g.otpPages = otpPages;
    // The entry run and both confirms must match the OTP record in TestDevices.cpp.
    g.otpEntry = {0x29, 0x17, 0x04, 0x19};
    g.otpReadConfirm = 0x30;
    g.otpProgConfirm = 0x10;
    return g;
}

}  // namespace sim
