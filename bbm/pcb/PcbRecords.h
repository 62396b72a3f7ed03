// The PCB records of the GBBM / XSR family, byte by byte, and the spare
// bytes of the pages that carry them.  Every multi-byte field is stored
// little-endian whatever the bus width or the host's byte order; the
// writers below compose bytes explicitly and never load or store native
// words.
//
//   PcbHeader     20 bytes: signature "ULOCKPCH" / "LOCKPCHD", 01 00, the
//                 named PCB block (16 bits), 8 zero bytes.
//   PcbBlockMap   FE FC 01 00, then per entry the bad block (16 bits) and
//                 its replacement minus the RBA start (16 bits); <= 127.
//   PcbPartTable  signature (8 bytes), version (32), count (32), then per
//                 entry ID, attribute, first block, blocks (32 each).
#pragma once

#include <cstddef>
#include <cstdint>

#include "BadBlockMgr.h"

// Index of a per-socket PCB page buffer.
enum PcbBufferKind : u8 {
    kPcbUnlockedHeader = 0,  // "ULOCKPCH"
    kPcbPartTable = 1,       // partition table (blank where a scheme has none)
    kPcbLockedHeader = 2,    // "LOCKPCHD"
    kPcbUnlockedMap = 3,     // UBMP
    kPcbLockedMap = 4,       // LBMP
    kPcbEmptyMap = 5,        // an empty map (the head alone)
};
constexpr u32 kPcbBufferKinds = 5;  // kinds every scheme keeps per socket

// Explicit little-endian stores and loads.
inline void PcbPutLe16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
inline void PcbPutLe32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
inline u32 PcbGetLe16(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8); }
inline u32 PcbGetLe32(const u8* p) {
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

// Exchanges the two bytes of every 16-bit word of a buffer (the page order
// of a 16-bit device whose image is not stored low byte first).  An odd last
// byte stays.
void PcbSwapWords(u8* buf, size_t bytes);

struct PcbHeader {
    static constexpr size_t kBytes = 20;
    static const char kUnlockedSig[9];  // "ULOCKPCH"
    static const char kLockedSig[9];    // "LOCKPCHD"
    // Writes the header naming `block` (low 16 bits) at dst[0..19].
    static void Write(u8* dst, const char* sig8, u32 block);
};

struct PcbBlockMap {
    static constexpr u32 kMaxEntries = 127;
    static constexpr size_t kHeadBytes = 4;
    static constexpr size_t kEntryBytes = 4;
    static const u8 kMagic[4];           // FE FC 01 00
    static const char kUnlockedName[5];  // "UBMP"
    static const char kLockedName[5];    // "LBMP"
    static constexpr size_t Bytes(u32 n) { return kHeadBytes + kEntryBytes * n; }
    // Writes the map of the table entries whose bad block lies in
    // [lo, hi), in table order, visiting at most the first kMaxEntries
    // entries; room is the space at dst (entries that would not fit are
    // dropped).  Answers the entries written.
    static u32 Write(u8* dst, size_t room, const BadBlockMgr::BadBlkTable* table, u32 entries,
                     u32 lo, u32 hi, u32 rbaStart);
};

struct PcbPartEntry {
    u32 id;
    u32 attribute;
    u32 start;
    u32 length;
};

struct PcbPartTable {
    static constexpr u32 kMaxEntries = 31;
    static constexpr size_t kHeadBytes = 16;
    static constexpr size_t kEntryBytes = 16;
    static const char kXsrSig[9];    // "XSRPARTI"
    static const u8 kPartiSig[8];    // "PARTI" and three 00 bytes
    static constexpr u32 kVersion11 = 0x00011000u;
    static constexpr u32 kVersion10 = 0x00010000u;
    static constexpr size_t Bytes(u32 n) { return kHeadBytes + kEntryBytes * n; }
    // Writes the table at dst; entries beyond room are not written (the
    // count field still says n only when all fit: it says how many are
    // there).  Answers the bytes written.
    static size_t Write(u8* dst, size_t room, const u8* sig8, u32 version,
                        const PcbPartEntry* entries, u32 n);
};

// The partition settings "Partition N ID", "Partition N Attribute",
// "Partition N Start", "Partition N Length", N = 1..31, read in that order
// until the first one missing (a missing setting ends the list; it does not
// stop the job).
struct PcbPartitionList {
    u32 id[PcbPartTable::kMaxEntries] = {};
    u32 attribute[PcbPartTable::kMaxEntries] = {};
    u32 start[PcbPartTable::kMaxEntries] = {};
    u32 length[PcbPartTable::kMaxEntries] = {};
    u32 read = 0;        // partitions read completely
    bool ended = false;  // a setting was missing
    // "Partition %u ID" etc. into buf.
    static void Name(char* buf, size_t size, u32 number, int field);
    void Read(FlashProgAPI* api);
};

// Spare bytes of the generated PCB pages.
struct PcbSpareLayout {
    // 512-byte pages on an 8-bit bus: after the page address (kinds 0, 2, 3;
    // none for 4 and 5) FE FF FF, the SmEcc512 bytes of main[0..511], 00 00
    // and five FF; kind 1 gets nothing.  The page address is fixed per kind.
    static void SmallPage(const u8* main, u8* spare, u8 kind, u32 rbaStart, u32 devBlocks,
                          u32 pagesPerBlock);
    // The fixed address that a small-page spare of the kind carries.
    static u32 SmallPageAddress(u8 kind, u32 rbaStart, u32 devBlocks, u32 pagesPerBlock);
    // Large pages: spare bytes 0..7 = FF FF FF FF FF FE FF FF.
    static void LargeMarker(u8* spare);
    // 512-byte pages on a 16-bit bus in the six-block family: FE at spare
    // bytes 5 and 21, the rest of the 32 bytes FF.
    static void SmallPageX16(u8* spare, size_t spareBytes);

    // Four-byte sector code of the six-block family: the complemented
    // SmEcc512 bytes, then 1, !P, 1, !P, 0, 0, 0, 0 (P = parity of all bits).
    static void Ecc4(const u8* data512, u8* out4);
    // Three-byte code of the eight-block boot-area scheme: the 24 parities
    // as W (bit k = LPk, bit 18 + k = CPk), complemented, rotated right by 6,
    // least significant byte first.
    static void EccRot3(const u8* data512, u8* out3);
    // Sector code of the "PARTI" scheme, over the sector as the page holds
    // it: byte 0 = !LP9..!LP2, byte 1 = !LP17..!LP10, byte 2 = !LP0 !LP1
    // !CP5..!CP0.
    static void EccSector3(const u8* data512, u8* out3);
};
