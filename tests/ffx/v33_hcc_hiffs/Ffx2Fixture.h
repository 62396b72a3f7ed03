// The FlashFX 3.3, HCC EFFS and HIFFS schemes on the simulated programmer:
// the PCB fixture's host, board and helpers, started either on the module's
// own kind of device (any bus width, page size and block count) or on the
// small-page test device (512 + 16 bytes, 32 pages, 3 address cycles), with
// a hook to shape the image before the host gets it.  Also the codes the
// schemes write, computed bit by bit from their definitions.
#pragma once

#include <map>

#include "TestDevices.h"
#include "pcb/PcbFixture.h"

namespace ffx2test {

using pcbtest::Bytes;

class FfxJob : public pcbtest::PcbJob {
protected:
    // Board, host and algorithm object; smallPage picks the 512 + 16-byte
    // test device (dev_.blocks of them), else the module's device with the
    // geometry of dev_.
    void StartDev(uint32_t imageBlocks, bool smallPage, uint32_t seed = 7) {
        const devdef::DeviceDefinitionSet* set = nullptr;
        sim::DieGeometry die;
        if (smallPage) {
            const sim::TestDevice* td = sim::FindTestDevice("small-page-3");
            ASSERT_NE(td, nullptr);
            set = td->Select();
            die = td->geometry;
            dev_.busWidth = 8;
            dev_.mainBytes = 512;
            dev_.spareBytes = 16;
            dev_.pagesPerBlock = 32;
        }
        sim::Geometry g;
        g.mainBytes = dev_.mainBytes;
        g.spareBytes = dev_.spareBytes;
        g.pagesPerBlock = dev_.pagesPerBlock;
        g.blocks = dev_.blocks;
        image_ = sim::MakePatternImage(sim::ImagePattern::Random, imageBlocks, seed, g);
        if (editImage_) editImage_(image_);
        for (auto& s : cfg_.sockets) {
            if (smallPage) {
                s.geometry = die;
            } else {
                s.geometry.busWidth = dev_.busWidth;
                s.geometry.mainBytes = dev_.mainBytes;
                s.geometry.spareBytes = dev_.spareBytes;
                s.geometry.pagesPerBlock = dev_.pagesPerBlock;
                s.geometry.bbMarkColumn = markColumn_;
            }
            s.geometry.blocks = dev_.blocks;
        }
        setup_.blocks = dev_.blocks;
        DEVPINS* pins = devdef::_pins;
        if (smallPage) {
            parms_ = *set->parms;
            np_ = *set->nand;
            pins = set->pins;
        } else {
            parms_ = devdef::_parms;
            parms_.DataWidth = uint8_t(dev_.busWidth);
            parms_.BBMarkOption = 0x8000u | markColumn_;
            np_ = devdef::alg_params;
            np_.MainColumns = dev_.mainBytes * 8 / uint32_t(dev_.busWidth);
            np_.SpareColumns = dev_.spareBytes * 8 / uint32_t(dev_.busWidth);
            np_.PagesPerBlock = dev_.pagesPerBlock;
        }
        parms_.NumSectors = dev_.blocks;
        np_.NumBlocks = dev_.blocks;
        np_.NumUserBlocks = dev_.userBlocks ? dev_.userBlocks : dev_.blocks;
        np_.MaxBadBlocks = dev_.maxBad;
        board_ = std::make_unique<sim::Programmer>(cfg_);
        hw::BusAttach(board_.get());
        Board() = board_.get();
        ose::host::set_clock(&Clock);
        host_ = std::make_unique<sim::SimHost>(*board_, setup_, image_);
        alg_ = StdNand::CreateObj(&parms_, pins, nullptr, &np_, 0, 0, 0, 0, 0, dev_.busWidth == 16);
        ASSERT_NE(alg_, nullptr);
        tw_ = static_cast<FlashAlg*>(alg_);
        tw_->ProgApiPtrSet(host_.get());
    }
    void UpDev(uint32_t imageBlocks, bool smallPage = false) {
        StartDev(imageBlocks, smallPage);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }
    // Erase, then program and verify the listed windows (first, count).
    void ProgramBlocks(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, uint32_t windowBlocks = 4) {
        int r = -1;
        MustRun([&] { r = alg_->Erase(); });
        EXPECT_EQ(r, 0) << "erase";
        for (bool prog : {true, false})
            for (auto& w : ranges) {
                MustRun([&] { r = Window(prog, w.first, w.second, windowBlocks); });
                EXPECT_EQ(r, 0) << (prog ? "program " : "verify ") << w.first;
            }
    }
    bool Erased(int s, uint32_t block) const {
        for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p)
            if (!board_->PageErased(s, block, p)) return false;
        return true;
    }
    bool LogHas(const std::string& t) const { return pcbtest::LogHas(*host_, t); }
    bool Failed(uint8_t mask) const { return pcbtest::Reported(*host_, mask); }
    std::vector<uint32_t> Translate(uint32_t logical) {
        u32 phys[4] = {};
        alg_->Scheme()->BlockNumTranslate(logical, phys);
        return {phys[0], phys[1], phys[2], phys[3]};
    }
    // A debug line ends with the text (a longer text printed before it
    // without its line end may stand in front of it).
    bool DebugHas(const std::string& line) const {
        for (const auto& l : ose::host::debug_lines())
            if (l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0) return true;
        return false;
    }

    // Header page p as the device holds it: the header in the target's
    // order (exchanged in pairs on a 16-bit bus), then 0xFF, then the image
    // page's spare area.
    Bytes ExpectedHeaderPage(const Bytes& hdr, uint32_t logical, uint32_t p) const {
        Bytes main = pcbtest::Padded(hdr, std::max<size_t>(hdr.size(), (p + 1) * size_t(dev_.mainBytes)));
        main = pcbtest::Stored(main, dev_.busWidth == 16);
        Bytes pg(main.begin() + p * dev_.mainBytes, main.begin() + (p + 1) * dev_.mainBytes);
        const Bytes img = ImagePage(logical, p);
        pg.insert(pg.end(), img.begin() + dev_.mainBytes, img.end());
        return pg;
    }

    std::function<void(Bytes&)> editImage_;
};

inline uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The published CRC-32, bit by bit (reflected 0xEDB88320, preset and
// result inverted).
inline uint32_t RefCrc32(const uint8_t* d, size_t n) {
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        r ^= d[i];
        for (int b = 0; b < 8; ++b) r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
    }
    return ~r;
}

// The FlashFX software ECC from its definition, byte by byte and bit by bit.
inline uint32_t RefSwEcc(const uint8_t* d, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned x = d[i];
        auto bit = [&](int k) { return (x >> k) & 1u; };
        const unsigned par = bit(0) ^ bit(1) ^ bit(2) ^ bit(3) ^ bit(4) ^ bit(5) ^ bit(6) ^ bit(7);
        v ^= (bit(1) ^ bit(3) ^ bit(5) ^ bit(7)) << 0;
        v ^= (bit(2) ^ bit(3) ^ bit(6) ^ bit(7)) << 1;
        v ^= (bit(4) ^ bit(5) ^ bit(6) ^ bit(7)) << 2;
        v ^= (bit(0) ^ bit(2) ^ bit(4) ^ bit(6)) << 12;
        v ^= (bit(0) ^ bit(1) ^ bit(4) ^ bit(5)) << 13;
        v ^= (bit(0) ^ bit(1) ^ bit(2) ^ bit(3)) << 14;
        const unsigned idx = unsigned(i % 512);
        for (int j = 0; j < 9; ++j) {
            const unsigned ij = (idx >> j) & 1u;
            v ^= (par & ij) << (3 + j);
            v ^= (par & (ij ^ 1u)) << (15 + j);
        }
    }
    return v;
}
inline Bytes RefSwEccStored(const uint8_t* d, size_t n) {
    const uint32_t v = RefSwEcc(d, n);
    return {uint8_t(~v), uint8_t(~(v >> 8)), uint8_t(~(v >> 16))};
}

// The DBBM5 header as the target's driver reads it, built from its field
// list.
struct HeaderSpec {
    uint32_t D = 0, RA = 0, pagesPerBlock = 0, shift = 0, serial = 0, named = 0;
    std::map<uint32_t, uint32_t> slots;  // physical block -> slot value
};
inline Bytes ExpectedHeader(const HeaderSpec& h) {
    const size_t HB = 48 + 4 * h.RA;
    Bytes b(HB, 0xFF);
    const char sig[] = "dBBM5.00";
    std::copy(sig, sig + 8, b.begin());
    PutLe32(b, 8, h.serial);
    PutLe32(b, 12, 12);
    b[16] = uint8_t(h.pagesPerBlock);
    b[17] = uint8_t(h.pagesPerBlock >> 8);
    b[18] = uint8_t(h.shift);
    b[19] = 0;
    b[20] = uint8_t(h.RA);
    b[21] = uint8_t(h.RA >> 8);
    b[22] = b[23] = 0;
    PutLe32(b, 24, h.D - h.RA);
    PutLe32(b, 28, h.RA);
    PutLe32(b, 32, 1);
    PutLe32(b, 36, h.named & 0xFFFFFF);
    PutLe32(b, 40, 0);
    PutLe32(b, 44, 0);
    for (auto& s : h.slots) PutLe32(b, 44 + 4 * (h.D - s.first), s.second);
    PutLe32(b, 44, RefCrc32(b.data(), b.size()));
    return b;
}
constexpr uint32_t kKind1 = 0x10000000u;

}  // namespace ffx2test
