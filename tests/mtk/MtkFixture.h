// The MTK schemes on the simulated programmer: the PCB fixture's board and
// host with an image the test composes, the partition settings, and
// reference codes written straight from the position-sum definition.
#pragma once

#include "pcb/PcbFixture.h"

namespace mtktest {

using pcbtest::Bytes;

// A = XOR of the positions 8i + j of the one bits, B = XOR of (p ^ mask).
inline void PosSums(const uint8_t* d, size_t n, uint32_t mask, uint32_t& a, uint32_t& b) {
    a = b = 0;
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < 8; ++j)
            if (d[i] >> j & 1) {
                a ^= uint32_t(8 * i + j);
                b ^= uint32_t(8 * i + j) ^ mask;
            }
}
inline Bytes Ref512(const uint8_t* d) {
    uint32_t a, b;
    PosSums(d, 512, 0xFFF, a, b);
    return {uint8_t(b), uint8_t(b >> 8 & 0xF), uint8_t(a), uint8_t(a >> 8 & 0xF)};
}
inline Bytes Ref256(const uint8_t* d) {
    uint32_t a, b;
    PosSums(d, 256, 0x7FF, a, b);
    const uint32_t v = ((~b & 0x7FF) << 12) | (~a & 0x7FF);
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes Ref8(const uint8_t* d) {
    uint32_t a, b;
    PosSums(d, 8, 0x7F, a, b);
    return {uint8_t(b ^ 0x7F), uint8_t(a ^ 0x7F)};
}
inline uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

struct Part {
    uint32_t start = 0xFFFFFFFFu, size = 0, code = 0, flag = 0, maxblk = 0;
};

class MtkJob : public pcbtest::PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        dev_.mainBytes = 2048;
        dev_.spareBytes = 64;
        dev_.blocks = 64;
        dev_.pagesPerBlock = 4;
        dev_.maxBad = 4;
    }
    // The sixteen partitions' settings (FDM 4.5 names when fdm45).
    void Parts(const std::vector<Part>& parts, bool fdm45) {
        for (uint32_t i = 0; i < 16; ++i) {
            const Part p = i < parts.size() ? parts[i] : Part{};
            const std::string n = "MTK Partition " + std::to_string(i + 1);
            Set(n + " Start", p.start);
            Set(n + " Size", p.size);
            Set(n + " CodeFlag", p.code);
            if (fdm45) {
                Set(n + " MRFlag", p.flag);
                Set(n + " Max blocks", p.maxblk);
            } else {
                Set(n + " MFlag", p.flag);
            }
        }
    }
    // Board, host and algorithm object with a random image of n blocks that
    // patch may change first.
    void StartImage(uint32_t imageBlocks, const std::function<void(Bytes&)>& patch) {
        sim::Geometry g;
        g.mainBytes = dev_.mainBytes;
        g.spareBytes = dev_.spareBytes;
        g.pagesPerBlock = dev_.pagesPerBlock;
        g.blocks = dev_.blocks;
        image_ = sim::MakePatternImage(sim::ImagePattern::Random, imageBlocks, 11, g);
        if (patch) patch(image_);
        for (auto& s : cfg_.sockets) {
            s.geometry.busWidth = dev_.busWidth;
            s.geometry.mainBytes = dev_.mainBytes;
            s.geometry.spareBytes = dev_.spareBytes;
            s.geometry.blocks = dev_.blocks;
            s.geometry.pagesPerBlock = dev_.pagesPerBlock;
            s.geometry.bbMarkColumn = markColumn_;
        }
        setup_.blocks = dev_.blocks;
        parms_ = devdef::_parms;
        parms_.DataWidth = uint8_t(dev_.busWidth);
        parms_.BBMarkOption = 0x8000u | markColumn_;
        parms_.NumSectors = dev_.blocks;
        np_ = devdef::alg_params;
        np_.NumBlocks = dev_.blocks;
        np_.NumUserBlocks = dev_.userBlocks ? dev_.userBlocks : dev_.blocks;
        np_.MaxBadBlocks = dev_.maxBad;
        np_.PagesPerBlock = dev_.pagesPerBlock;
        np_.MainColumns = dev_.mainBytes * 8 / uint32_t(dev_.busWidth);
        np_.SpareColumns = dev_.spareBytes * 8 / uint32_t(dev_.busWidth);
        board_ = std::make_unique<sim::Programmer>(cfg_);
        hw::BusAttach(board_.get());
        Board() = board_.get();
        ose::host::set_clock(&Clock);
        host_ = std::make_unique<sim::SimHost>(*board_, setup_, image_);
        alg_ = StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, dev_.busWidth == 16);
        ASSERT_NE(alg_, nullptr);
        tw_ = static_cast<FlashAlg*>(alg_);
        tw_->ProgApiPtrSet(host_.get());
    }
    // Page bytes [at, at + n) of a page.
    static Bytes At(const Bytes& p, size_t at, size_t n) { return Bytes(p.begin() + at, p.begin() + at + n); }
    // The page with bytes [at, at + n) replaced by the image's: everything
    // else as the image has it?
    bool SameExcept(const Bytes& got, const Bytes& img, std::vector<std::pair<size_t, size_t>> ranges) const {
        Bytes a = got, b = img;
        for (auto& r : ranges)
            for (size_t i = r.first; i < r.first + r.second; ++i) a[i] = b[i] = 0;
        return a == b;
    }
};

}  // namespace mtktest
