// The two-copy bad-block table of the SG schemes (SgBbtPage), one per
// socket, in the two highest good blocks of the device.
//
// One copy is two pages, every number little-endian:
//   page 0: "BBT" 00, 0, the copy number (0 or 1), 00 02 00 00, the count of
//           the socket's listed bad blocks, zeros up to byte 30, 0xFF after;
//   page 1: the two-bit-per-block bitmap (block b in byte b / 4, bits
//           2 (b mod 4) and the next; 11 good, 00 bad);
//   spare of each page: bytes 2k, 2k + 1 (k = 0..7) the 16-bit code word of
//           main-area bytes k (main / 8) .. + 255, low byte first; 0xFF after.
// In the host work buffer socket s owns four pages from 4 s page bytes on:
// copy 0 pages 0 and 1, then copy 1 pages 0 and 1.
#pragma once

#include "BadBlockMgr.h"
#include "PskipCommon.h"

namespace sgbbt {

constexpr u32 kPagesPerSocket = 4;
constexpr u32 kWorkPages = 4 * kPagesPerSocket;

// The code word over 256 bytes: data bit i = 8 x byte + bit (bit 0 the
// least significant); word bits 0..10 the XOR of the data bits whose index
// has that bit set, bit 12 (13) the XOR of those whose index has bit 0 (1)
// clear, bit 15 the XOR of word bits 1..10 and 13; bits 11 and 14 zero.
u16 Ecc1(const u8* data, u32 length);

// The socket's four pages back to the empty table: in each copy bytes 0..30
// of page 0 zero, every other byte 0xFF.
void Reset(u8* area, u32 pageBytes);

// Fills the socket's copies from its stored bad-block list.
void Build(u8* area, u32 pageBytes, u32 mainBytes, const pskip::BadList& bad);

// The physical block of table block T (devBlocks - 1: the highest good
// block, devBlocks - 2: the one below it) on a socket; unmapped when the
// socket has no such good block.
u32 TableBlock(const pskip::BadList& bad, u32 devBlocks, u32 T);

// Maps the two table blocks of every socket, keeps the image clear of them
// (an image block of the program range that would land on a table block
// fails its socket) and builds every socket's tables in the work buffer.
// Answers true when such failures left no socket.
bool FinishTables(const BadBlockMgr& mgr, FlashProgAPI* api, u32* const maps[4], u32 devBlocks, u8* work,
                  u32 pageBytes, u32 mainBytes);

// Where socket s's page `page` (0 or 1) of table copy `copy` lies.
inline u8* PageOf(u8* work, u32 pageBytes, u32 s, u32 copy, u32 page) {
    return work + size_t(kPagesPerSocket * s + 2 * copy + page) * pageBytes;
}

}  // namespace sgbbt
