/*
 * Keeps registers as single bytes in a map keyed by bus address. Wider accesses split into byte
 * accesses, high byte first, so 0x1234 written at a leaves 0x12 at a and 0x34 at a + 1.
 */
#include "StorageBoard.h"

namespace sim {

StorageBoard::StorageBoard(uint32_t fpgaVersionWord) {
    Write32(addr::kBR3, addr::kFpgaBase | 0x1);  // FPGA on chip select 3
    Write32(addr::kOR3, 0xFFFF0000 | (8u << 4));  // 8 wait states
    Write32(addr::kBR0, 0xFE000001);             // boot flash
    Write32(addr::kOR0, 0xFE000000 | (4u << 4));
    Write32(addr::RegIndexAddr(addr::kVersion), fpgaVersionWord);
}

uint8_t StorageBoard::Read8(hw::BusAddr a) {
    // Looking up with find keeps reads from adding entries; an unwritten address reads as 0.
    auto it = mem_.find(a);
    return it == mem_.end() ? 0 : it->second;
}
uint16_t StorageBoard::Read16(hw::BusAddr a) { return uint16_t((Read8(a) << 8) | Read8(a + 1)); }
uint32_t StorageBoard::Read32(hw::BusAddr a) {
    return (uint32_t(Read16(a)) << 16) | Read16(a + 2);
}
void StorageBoard::Write8(hw::BusAddr a, uint8_t v) { mem_[a] = v; }
void StorageBoard::Write16(hw::BusAddr a, uint16_t v) {
    Write8(a, uint8_t(v >> 8));
    Write8(a + 1, uint8_t(v));
}
void StorageBoard::Write32(hw::BusAddr a, uint32_t v) {
    Write16(a, uint16_t(v >> 16));
    Write16(a + 2, uint16_t(v));
}
uint32_t StorageBoard::SprRead(int spr) { return spr == 638 ? addr::kImmr : 0; }
void StorageBoard::Spin(uint32_t loops) {
    spins_ += loops;
    // The 64-bit factor keeps long spins from wrapping, which 32 bits would do above 429496729
    // loops.
    now_ += loops * 10ull;  // about 10 ns a loop pass on the controller
}

}  // namespace sim
