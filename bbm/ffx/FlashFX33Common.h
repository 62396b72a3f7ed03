// What the FlashFX 3.3 schemes share: the reserved area at the top of each
// device with its two header blocks and the replacements of the bad blocks
// below it, the DBBM5 header that records them for the target's driver, and
// the driver's 24-bit software Hamming code of the header pages.
//
// The header (little-endian fields, HB = 48 + 4 RA bytes):
//   0  "dBBM5.00"             8  serial number       12 the constant 12
//   16 pages per block (u16)  18 page-size shift      19 0
//   20 RA (u16)               22 0                    24 first reserved block D - RA
//   28 RA                     32 the constant 1       36 a header block (24 bits), 39 0
//   40 0                      44 CRC-32 of the header with these four bytes zero
//   44 + 4k, k = 1 .. RA: the slot of physical block D - k (all ones: free;
//   bits 0..27 a block, kind 1 in bits 28..31 for a header block).
#pragma once

#include "BadBlockMgr.h"

namespace ffx33 {

// Fixed part of the header in front of its slots.
constexpr u32 kHeaderFixedBytes = 48;
constexpr u32 kCrcAt = 44;
// Kind of a header block's slot.
constexpr u32 kHeaderKind = 0x10000000u;
constexpr u32 kBlockBits = 0x0FFFFFFFu;

inline u32 HeaderBytes(u32 reservedBlocks) { return kHeaderFixedBytes + 4u * reservedBlocks; }

// The driver's software ECC of count bytes (index taken modulo 512): bits 0-2
// the column parities of the odd bit halves (CP1, CP3, CP5), bits 3-11 the
// line parities of the bytes whose index has bit j set, bits 12-14 CP0, CP2,
// CP4, bits 15-23 the line parities of the bytes whose index has bit j clear.
u32 NANDCalcSwEcc(const u8* data, u32 count);
// The three stored bytes of a code: each byte of bits 0-7, 8-15, 16-23
// complemented.
void SwEccStore(u32 ecc, u8* out);
// The stored code of each 512-byte piece of a page's main area, piece k at
// out + 3k.
void StorePieceEccs(const u8* main, u32 mainBytes, u8* out);

// The published CRC-32 (reflected 0xEDB88320, preset and result inverted).
u32 Crc32(const u8* data, u32 length);

// Smallest k >= 1 with 2^k >= bytes.
u32 PageSizeShift(u32 bytes);

// One socket's stored bad blocks, in ascending order.
struct BadList {
    BadBlockMgr::BadBlkTable* table;
    u32 count;
    bool Has(u32 block) const;
};

// The highest block at or below from that is not listed; *lowered tells
// whether it moved.  Never goes below block 0.
u32 HighestGood(const BadList& list, u32 from, bool* lowered);

// Where the replacements may go and which blocks they must keep clear of.
struct ReserveLayout {
    u32 devBlocks;      // D
    u32 allowed;        // m: blocks D - m .. D - 1 are out of the image
    u32 userBlocks;     // U: the image's logical blocks
    u32 headerLogical;  // the image block that carries the header
    u32 header[2];      // the two header blocks of the socket
};

// The image itself programs the block: it lies below D - m and below U and
// is not the header's logical block (whose data go to a header block).
inline bool ImageUses(const ReserveLayout& l, u32 block) {
    return block < l.devBlocks - l.allowed && block < l.userBlocks && block != l.headerLogical;
}

// Gives each listed bad block its replacement in repl_block: a block above
// D - m keeps itself; any other takes the next free block from the top,
// stepping over both header blocks and every listed bad block.  A
// replacement that would fall on a block the image itself programs (below
// D - m and below U, other than the header's logical block) or below the
// reserved area would put two blocks' data into one: answers false with
// *badAt = the bad block that found no room (its replacement stays 0).
bool AssignReplacements(const BadList& list, const ReserveLayout& l, u32* badAt);

// The fields of one socket's header.
struct HeaderFields {
    u32 devBlocks;      // D
    u32 reserved;       // RA
    u32 pagesPerBlock;
    u32 mainBytes;      // B
    u32 serial;
    u32 namedBlock;     // the header block named at offset 36
    u32 header[2];      // the two header blocks (kind 1 in their slots)
};

// Writes the HB header bytes (CRC included) into hdr, target byte order.
void BuildHeader(u8* hdr, const HeaderFields& f, const BadList& list);

}  // namespace ffx33
