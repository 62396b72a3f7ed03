/*
 * Finds good blocks at the top of a device to stand in for bad ones, packs the result into a byte
 * header closed by a CRC, and computes a 24-bit Hamming code for page data. AssignReplacements and
 * BuildHeader meet in the bad block table: the first writes repl_block, the second reads it, so
 * the assignment has to run first. Both need the two header blocks already chosen. No state is
 * kept between calls.
 */
#include "ffx/FlashFX33Common.h"

#include <cstring>

#include "ecc/Crc.h"
#include "ecc/HammingParity.h"

namespace ffx33 {

namespace {

constexpr ecc::Crc<1> kCrc32(ecc::crc_models::kCrc32IsoHdlc);
const u8 kSignature[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};

void Put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void Put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

}  // namespace

u32 NANDCalcSwEcc(const u8* data, u32 count) {
    if (!data || count == 0) return 0;
    const ecc::HammingParity h = ecc::hamming_parity(data, count);
    // Indices count modulo 512: only the low nine index bits take part.  The
    // parity of the bytes with index bit j clear is the odd one's complement
    // when the whole block has odd parity.
    const u32 odd = h.lp_odd & 0x1FFu;
    // A lone 0x01 at index 5 gives odd = 0x005 and an odd total, so even = 0x1FA; the mask drops
    // the high bits the complement sets.
    const u32 even = (h.total_parity() ? ~odd : odd) & 0x1FFu;
    u32 v = 0;
    v |= u32(h.cpk(1)) << 0;
    v |= u32(h.cpk(3)) << 1;
    v |= u32(h.cpk(5)) << 2;
    v |= odd << 3;
    v |= u32(h.cpk(0)) << 12;
    v |= u32(h.cpk(2)) << 13;
    v |= u32(h.cpk(4)) << 14;
    v |= even << 15;
    return v;
}

void SwEccStore(u32 ecc, u8* out) {
    out[0] = u8(~ecc);
    out[1] = u8(~(ecc >> 8));
    out[2] = u8(~(ecc >> 16));
}

void StorePieceEccs(const u8* main, u32 mainBytes, u8* out) {
    // A piece of 512 FF bytes has even parity throughout, so its code is 0 and FF FF FF is stored,
    // which matches an erased spare area.
    for (u32 k = 0; k < mainBytes / 512u; ++k) SwEccStore(NANDCalcSwEcc(main + 512u * k, 512), out + 3u * k);
}

u32 Crc32(const u8* data, u32 length) { return u32(kCrc32.compute(data, length)); }

u32 PageSizeShift(u32 bytes) {
    // 2048 bytes give 11 and 2112 give 12; stopping at 31 keeps the shift inside 32 bits.
    u32 k = 1;
    while (k < 31 && (u32(1) << k) < bytes) ++k;
    return k;
}

bool BadList::Has(u32 block) const {
    if (!table) return false;
    for (u32 i = 0; i < count; ++i)
        if (table[i].bad_block == block) return true;
    return false;
}

u32 HighestGood(const BadList& list, u32 from, bool* lowered) {
    u32 c = from;
    bool moved = false;
    while (c > 0 && list.Has(c)) {
        --c;
        moved = true;
    }
    if (lowered) *lowered = moved;
    return c;
}

bool AssignReplacements(const BadList& list, const ReserveLayout& l, u32* badAt) {
    const u32 D = l.devBlocks;
    const u32 reserveStart = D - (l.allowed + 2u);
    // c lives across the loop, so no block is handed out twice. With D = 1024, m = 24, header
    // blocks 1023 and 1022 and bad blocks 10 and 1021, block 10 gets 1020 and 1021 keeps itself.
    u32 c = D;
    for (u32 i = 0; i < list.count; ++i) {
        BadBlockMgr::BadBlkTable& e = list.table[i];
        const u32 b = e.bad_block;
        e.repl_block = 0;
        if (b > D - l.allowed) {
            e.repl_block = b;
            continue;
        }
        bool room = c > 0;
        if (room) {
            --c;
            while (c > 0 && (c == l.header[0] || c == l.header[1] || list.Has(c))) --c;
            room = !(ImageUses(l, c) || c < reserveStart || c == l.header[0] || c == l.header[1] || list.Has(c));
        }
        if (!room) {
            if (badAt) *badAt = b;
            return false;
        }
        e.repl_block = c;
    }
    return true;
}

void BuildHeader(u8* hdr, const HeaderFields& f, const BadList& list) {
    const u32 HB = HeaderBytes(f.reserved);
    const u32 D = f.devBlocks;
    std::memset(hdr, 0xFF, HB);
    std::memcpy(hdr, kSignature, sizeof kSignature);
    Put32(hdr + 8, f.serial);
    Put32(hdr + 12, 12);
    Put16(hdr + 16, f.pagesPerBlock);
    hdr[18] = u8(PageSizeShift(f.mainBytes));
    hdr[19] = 0;
    Put16(hdr + 20, f.reserved);
    Put16(hdr + 22, 0);
    Put32(hdr + 24, D - f.reserved);
    Put32(hdr + 28, f.reserved);
    Put32(hdr + 32, 1);
    Put32(hdr + 36, f.namedBlock & 0x00FFFFFFu);
    Put32(hdr + 40, 0);
    Put32(hdr + kCrcAt, 0);

    // Slot k describes physical block D - k; a block outside the slots has
    // nothing to record (its replacement was refused before).
    auto slot = [&](u32 block, u32 value) {
        if (block >= D || D - block < 1 || D - block > f.reserved) return;
        Put32(hdr + kCrcAt + 4u * (D - block), value);
    };
    for (u32 i = 0; list.table && i < list.count; ++i) {
        const BadBlockMgr::BadBlkTable& e = list.table[i];
        if (e.repl_block == 0) continue;
        // With D = 1024, bad block 10 replaced by 1020 is stored as 0000000A at offset 44 + 4 * 4
        // = 60.
        slot(e.repl_block, e.bad_block & kBlockBits);
    }
    for (u32 h : f.header) slot(h, (h & kBlockBits) | kHeaderKind);

    // Has to come last: the CRC covers every slot, with its own field still zero.
    Put32(hdr + kCrcAt, Crc32(hdr, HB));
}

}  // namespace ffx33
