// The relocation-table schemes on the simulated programmer: the PCB
// fixture's small device and host, plus the views of the Monahans table
// page in the device's byte order.
#pragma once

#include "pcb/PcbFixture.h"

namespace reloctest {

using pcbtest::Bytes;

class RelocJob : public pcbtest::PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        dev_.blocks = 32;
        dev_.maxBad = 8;
    }
    // Page of socket s in the device's byte order (on a 16-bit device the
    // buffer holds each word high byte first).
    Bytes Layout(int s, uint32_t block, uint32_t page) const {
        return pcbtest::Stored(Page(s, block, page), dev_.busWidth == 16);
    }
    Bytes ImageLayout(uint32_t block, uint32_t page) const {
        return pcbtest::Stored(ImagePage(block, page), dev_.busWidth == 16);
    }
    bool DebugHas(const std::string& line) const {
        auto lines = ose::host::debug_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The table bytes 0 .. 3 + 4R of a relocation table built by hand.
    static Bytes Table(uint32_t R, std::vector<std::pair<uint32_t, uint32_t>> entries) {
        Bytes b = {0x4E, 0x52, uint8_t(entries.size()), uint8_t(entries.size() >> 8)};
        for (auto& e : entries) {
            b.push_back(uint8_t(e.first));
            b.push_back(uint8_t(e.first >> 8));
            b.push_back(uint8_t(e.second));
            b.push_back(uint8_t(e.second >> 8));
        }
        b.resize(4 + 4 * R, 0xFF);
        return b;
    }
};

// The 6-byte Monahans code straight from its definition, bit by bit: words
// of the sector little-endian, code A the even bits, code B the odd ones.
inline Bytes RefEcc6(const uint8_t* sector) {
    uint64_t v = 0;
    for (int x = 0; x < 2; ++x) {
        for (int k = 0; k < 22; ++k) {
            unsigned p = 0;
            for (int w = 0; w < 256; ++w) {
                const unsigned word = sector[2 * w] | (sector[2 * w + 1] << 8);
                for (int c = 0; c < 8; ++c) {
                    if (!((word >> (2 * c + x)) & 1)) continue;
                    bool in;
                    if (k < 3) in = !(c & (1 << k));
                    else if (k < 11) in = !(w & (1 << (k - 3)));
                    else if (k < 14) in = (c & (1 << (k - 11))) != 0;
                    else in = (w & (1 << (k - 14))) != 0;
                    if (in) p ^= 1;
                }
            }
            v |= uint64_t(p) << (2 * k + x);
        }
    }
    Bytes out(6);
    for (int i = 0; i < 6; ++i) out[i] = uint8_t(v >> (8 * i));
    return out;
}

}  // namespace reloctest
