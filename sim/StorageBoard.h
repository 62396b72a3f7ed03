// A board without sockets: every register is plain storage, the controller's
// memory map identifies chip select 3 as the FPGA's, and the version register
// holds a chosen FPGA version.  Enough for the frame and host tests.
#pragma once

#include <unordered_map>

#include "AddressMap.h"
#include "Board.h"

namespace sim {

class StorageBoard : public Board {
public:
    explicit StorageBoard(uint32_t fpgaVersionWord = 0x0008);

    uint8_t Read8(hw::BusAddr a) override;
    uint16_t Read16(hw::BusAddr a) override;
    uint32_t Read32(hw::BusAddr a) override;
    void Write8(hw::BusAddr a, uint8_t v) override;
    void Write16(hw::BusAddr a, uint16_t v) override;
    void Write32(hw::BusAddr a, uint32_t v) override;
    uint32_t SprRead(int spr) override;
    void Spin(uint32_t loops) override;

    uint64_t NowNs() const override { return now_; }
    void AdvanceNs(uint64_t ns) override { now_ += ns; }

    uint64_t spins() const { return spins_; }

private:
    std::unordered_map<uint32_t, uint8_t> mem_;  // byte storage, big-endian words
    uint64_t now_ = 0;
    uint64_t spins_ = 0;
};

}  // namespace sim
