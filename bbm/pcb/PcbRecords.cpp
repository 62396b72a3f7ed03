#include "pcb/PcbRecords.h"

#include <cstdio>
#include <cstring>

#include "ecc/HammingParity.h"
#include "ecc/SmEcc512.h"

const char PcbHeader::kUnlockedSig[9] = "ULOCKPCH";
const char PcbHeader::kLockedSig[9] = "LOCKPCHD";
const u8 PcbBlockMap::kMagic[4] = {0xFE, 0xFC, 0x01, 0x00};
const char PcbBlockMap::kUnlockedName[5] = "UBMP";
const char PcbBlockMap::kLockedName[5] = "LBMP";
const char PcbPartTable::kXsrSig[9] = "XSRPARTI";
const u8 PcbPartTable::kPartiSig[8] = {'P', 'A', 'R', 'T', 'I', 0, 0, 0};

void PcbSwapWords(u8* buf, size_t bytes) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const u8 t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

void PcbHeader::Write(u8* dst, const char* sig8, u32 block) {
    std::memcpy(dst, sig8, 8);
    PcbPutLe16(dst + 8, 1);
    PcbPutLe16(dst + 10, block & 0xFFFFu);
    std::memset(dst + 12, 0, 8);
}

u32 PcbBlockMap::Write(u8* dst, size_t room, const BadBlockMgr::BadBlkTable* table, u32 entries,
                       u32 lo, u32 hi, u32 rbaStart) {
    if (room < kHeadBytes) return 0;
    std::memcpy(dst, kMagic, kHeadBytes);
    u32 n = 0;
    for (u32 i = 0; i < entries && i < kMaxEntries; ++i) {
        const u32 b = table[i].bad_block;
        if (b < lo || b >= hi) continue;
        u8* e = dst + kHeadBytes + kEntryBytes * n;
        if (size_t(e - dst) + kEntryBytes > room) break;
        PcbPutLe16(e, b & 0xFFFFu);
        PcbPutLe16(e + 2, (table[i].repl_block - rbaStart) & 0xFFFFu);
        ++n;
    }
    return n;
}

size_t PcbPartTable::Write(u8* dst, size_t room, const u8* sig8, u32 version,
                           const PcbPartEntry* entries, u32 n) {
    if (room < kHeadBytes) return 0;
    std::memcpy(dst, sig8, 8);
    PcbPutLe32(dst + 8, version);
    PcbPutLe32(dst + 12, n);
    size_t at = kHeadBytes;
    for (u32 i = 0; i < n && at + kEntryBytes <= room; ++i, at += kEntryBytes) {
        PcbPutLe32(dst + at, entries[i].id);
        PcbPutLe32(dst + at + 4, entries[i].attribute);
        PcbPutLe32(dst + at + 8, entries[i].start);
        PcbPutLe32(dst + at + 12, entries[i].length);
    }
    return at;
}

void PcbPartitionList::Name(char* buf, size_t size, u32 number, int field) {
    static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
    std::snprintf(buf, size, "Partition %u %s", unsigned(number), kFields[field & 3]);
}

void PcbPartitionList::Read(FlashProgAPI* api) {
    read = 0;
    ended = false;
    u32* const fields[4] = {id, attribute, start, length};
    for (u32 i = 0; i < PcbPartTable::kMaxEntries; ++i) {
        for (int f = 0; f < 4; ++f) {
            char name[40];
            Name(name, sizeof name, i + 1, f);
            u32 v = 0;
            if (!api->SFValueGet(name, &v)) {
                ended = true;
                return;
            }
            fields[f][i] = v;
        }
        ++read;
    }
}

u32 PcbSpareLayout::SmallPageAddress(u8 kind, u32 rbaStart, u32 devBlocks, u32 ppb) {
    switch (kind) {
    case kPcbUnlockedHeader: return rbaStart * ppb;
    case kPcbLockedHeader: return (devBlocks - 1) * ppb;
    case kPcbUnlockedMap: return rbaStart * ppb + 2;
    default: return 0;
    }
}

void PcbSpareLayout::SmallPage(const u8* main, u8* spare, u8 kind, u32 rbaStart, u32 devBlocks,
                               u32 ppb) {
    u8 e[3];
    ecc::sm_ecc512(main, e, false);
    if (kind == kPcbPartTable) return;
    u8* p = spare;
    if (kind == kPcbUnlockedHeader || kind == kPcbLockedHeader || kind == kPcbUnlockedMap) {
        const u32 a = SmallPageAddress(kind, rbaStart, devBlocks, ppb);
        p[0] = u8(a);
        p[1] = u8(a >> 8);
        p[2] = u8(a >> 16);
        p += 3;
    }
    const u8 tail[13] = {0xFE, 0xFF, 0xFF, e[0], e[1], e[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(p, tail, sizeof tail);
}

void PcbSpareLayout::LargeMarker(u8* spare) {
    static const u8 kMarker[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    std::memcpy(spare, kMarker, sizeof kMarker);
}

void PcbSpareLayout::SmallPageX16(u8* spare, size_t spareBytes) {
    std::memset(spare, 0xFF, spareBytes);
    if (spareBytes > 5) spare[5] = 0xFE;
    if (spareBytes > 21) spare[21] = 0xFE;
}

void PcbSpareLayout::Ecc4(const u8* data, u8* out) {
    ecc::sm_ecc512(data, out, true);
    const ecc::HammingParity h = ecc::hamming_parity(data, 512);
    const bool p = h.total_parity();
    out[3] = p ? 0xA0 : 0xF0;
}

void PcbSpareLayout::EccRot3(const u8* data, u8* out) {
    const ecc::HammingParity h = ecc::hamming_parity(data, 512);
    u32 w = 0;
    for (unsigned k = 0; k < 18; ++k) w |= u32(h.lp(k)) << k;
    for (unsigned k = 0; k < 6; ++k) w |= u32(h.cpk(k)) << (18 + k);
    w = ~w & 0xFFFFFFu;
    w = ((w >> 6) | (w << 18)) & 0xFFFFFFu;
    out[0] = u8(w);
    out[1] = u8(w >> 8);
    out[2] = u8(w >> 16);
}

void PcbSpareLayout::EccSector3(const u8* data, u8* out) {
    const ecc::HammingParity h = ecc::hamming_parity(data, 512);
    u8 b0 = 0, b1 = 0, b2 = 0;
    for (unsigned k = 0; k < 8; ++k) b0 |= u8(h.lp(2 + k) << k);   // bit 0 = LP2 .. bit 7 = LP9
    for (unsigned k = 0; k < 8; ++k) b1 |= u8(h.lp(10 + k) << k);  // bit 0 = LP10 .. bit 7 = LP17
    b2 = u8(h.cp & 0x3F);
    b2 |= u8(h.lp(1) << 6);
    b2 |= u8(h.lp(0) << 7);
    out[0] = u8(~b0);
    out[1] = u8(~b1);
    out[2] = u8(~b2);
}
