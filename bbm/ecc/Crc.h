// Crc.h - generic table-driven CRC (the Rocksoft / "catalogue" model):
// width 1..64, polynomial, preset, input and output reflection, final XOR.
//
// The register is the remainder engine of PolyRemainder.h with a single
// 64-bit word, so a CRC and a binary BCH parity are computed by the same
// code; the reflected CRC-32 polynomial (CRC-32/ISO-HDLC and its relatives)
// runs on the four-lane form of Crc32.h instead, with the same results.  Declare a Crc constexpr to have its table built at compile time:
//
//     constexpr ecc::Crc<> kCrc32(ecc::crc_models::kCrc32IsoHdlc);
//     std::uint64_t v = kCrc32.compute(data, len);     // 0xCBF43926 for "123456789"
//
// Incremental use: s = begin(); update(s, ...); ...; finish(s).
#ifndef ECC_CRC_H
#define ECC_CRC_H

#include <cstddef>
#include <cstdint>

#include "ecc/BitPoly.h"
#include "ecc/Crc32.h"
#include "ecc/PolyRemainder.h"

namespace ecc {

struct CrcModel {
    unsigned width;       // 1 .. 64
    std::uint64_t poly;   // generator without its x^width term, normal (unreflected) notation
    std::uint64_t init;   // register preset, normal notation
    bool refin;           // bytes enter least significant bit first
    bool refout;          // register reflected before the final XOR
    std::uint64_t xorout; // final XOR
};

template <unsigned Slices = 4>
class Crc {
public:
    using Engine = PolyRemainder<1, Slices>;
    using State = typename Engine::State;

    constexpr explicit Crc(const CrcModel& m)
        : m_(m), eng_(m.width, m.poly, m.refin), crc32_(m.width == 32 && m.poly == kCrc32Poly && m.refin) {}

    constexpr const CrcModel& model() const { return m_; }

    State begin() const { return eng_.start_with(m_.init); }
    void update(State& s, const void* data, std::size_t len) const {
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The reflected CRC-32 register is the engine's register as it
        // stands (its low 32 bits), so it may run on the faster lanes.
        if (crc32_) s.r[0] = crc32_reflected_update(static_cast<std::uint32_t>(s.r[0]), p, len);
        else eng_.update(s, p, len);
    }
    std::uint64_t finish(const State& s) const {
        std::uint64_t r = eng_.low_u64(s);
        if (m_.refout) r = reflect(r, m_.width);
        r ^= m_.xorout;
        return m_.width == 64 ? r : (r & ((std::uint64_t{1} << m_.width) - 1u));
    }
    std::uint64_t compute(const void* data, std::size_t len) const {
        State s = begin();
        update(s, data, len);
        return finish(s);
    }

private:
    CrcModel m_;
    Engine eng_;
    bool crc32_;  // the reflected CRC-32 polynomial: Crc32.h
};

// A few catalogue models (parameters as in the usual CRC catalogues; the
// check value is the CRC of the nine ASCII bytes "123456789").
namespace crc_models {
// CRC-16/ARC (check 0xBB3D).
constexpr CrcModel kCrc16Arc{16, 0x8005, 0x0000, true, true, 0x0000};
// CRC-16/MODBUS (check 0x4B37).
constexpr CrcModel kCrc16Modbus{16, 0x8005, 0xFFFF, true, true, 0x0000};
// CRC-16/UMTS, also BUYPASS (check 0xFEE8).
constexpr CrcModel kCrc16Umts{16, 0x8005, 0x0000, false, false, 0x0000};
// CRC-16/MCRF4XX (check 0x6F91).
constexpr CrcModel kCrc16Mcrf4xx{16, 0x1021, 0xFFFF, true, true, 0x0000};
// CRC-16/XMODEM (check 0x31C3).
constexpr CrcModel kCrc16Xmodem{16, 0x1021, 0x0000, false, false, 0x0000};
// CRC-32/ISO-HDLC, the zlib / Ethernet CRC-32 (check 0xCBF43926).
constexpr CrcModel kCrc32IsoHdlc{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF};
// CRC-32/BZIP2 (check 0xFC891918).
constexpr CrcModel kCrc32Bzip2{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF};
// CRC-32/MPEG-2 (check 0x0376E6E7).
constexpr CrcModel kCrc32Mpeg2{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0x00000000};
// CRC-32/ISCSI, CRC-32C (check 0xE3069283).
constexpr CrcModel kCrc32Iscsi{32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF};
// CRC-64/XZ (check 0x995DC9BBDF1939FA).
constexpr CrcModel kCrc64Xz{64, 0x42F0E1EBA9EA3693ull, ~0ull, true, true, ~0ull};
}  // namespace crc_models

}  // namespace ecc

#endif
