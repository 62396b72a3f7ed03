// The on-device bad-block table of the i.MX NAND-controller schemes: one
// page per socket, page 0 of a table block near the top of the device.
//
//   BbtBitmap           two bits per block, 11 good, 00 bad (01 and 10 read
//                       as good); block 4i + k in bits 2k, 2k + 1 of byte i.
//   NfcInterleavedPage  the controller's page layout: sectors of 528 bytes,
//                       512 data bytes then 16 spare bytes, of which bytes
//                       7..15 hold the sector's code.
//   BbtPage             bitmap bytes 0..511 in sector 0's data, 512..1023 in
//                       sector 1's data (page byte i + 16: the bitmap steps
//                       over sector 0's spare bytes); page bytes 512..518 the
//                       signature "Bbt0" (mirror "1tbB"), version 0x01, two
//                       0xFF; the codes at 519..527 and 1047..1055.
//
// On a 16-bit bus the page is built in this byte order and then every byte
// pair is exchanged before the codes are computed; a reader exchanges the
// pairs back before it looks at the page.  Only what fits two sectors is a
// table: at most 4096 blocks, and a page of at least 1056 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct NfcInterleavedPage {
    static constexpr uint32_t kSectorBytes = 528;
    static constexpr uint32_t kDataBytes = 512;
    static constexpr uint32_t kSpareBytes = 16;
    static constexpr uint32_t kInfoBytes = 7;  // spare bytes 0..6 carry the sector's information
    static constexpr uint32_t kEccBytes = 9;   // spare bytes 7..15: the Reed-Solomon code

    static uint32_t SectorOffset(uint32_t k) { return k * kSectorBytes; }
    static uint32_t SpareOffset(uint32_t k) { return k * kSectorBytes + kDataBytes; }
    static uint32_t EccOffset(uint32_t k) { return SpareOffset(k) + kInfoBytes; }
};

struct BbtBitmap {
    // The AND mask that records block b bad in its byte (FC, F3, CF, 3F).
    static uint8_t BadMask(uint32_t block) { return uint8_t(~(3u << (2u * (block & 3u)))); }
    // Field k (0..3) of a bitmap byte reads bad: both bits clear.
    static bool FieldBad(uint8_t byte, uint32_t k) { return ((byte >> (2u * k)) & 3u) == 0; }
};

struct BbtPage {
    static constexpr uint32_t kSignatureOffset = 512;
    static constexpr uint32_t kVersionOffset = 516;
    static constexpr uint8_t kVersion = 0x01;
    static constexpr uint32_t kMaxBlocks = 4096;
    // Two sectors: sector 1's code ends at byte 1055.
    static constexpr uint32_t kMinPageBytes = 2 * NfcInterleavedPage::kSectorBytes;
    static const uint8_t kMainSignature[4];    // "Bbt0"
    static const uint8_t kMirrorSignature[4];  // "1tbB"

    // Page offset of bitmap byte i.
    static uint32_t BitmapOffset(uint32_t i) {
        return i < NfcInterleavedPage::kDataBytes ? i : i + NfcInterleavedPage::kSpareBytes;
    }
    // Page offset of block b's byte.
    static uint32_t BlockOffset(uint32_t block) { return BitmapOffset(block / 4u); }

    // A device of devBlocks blocks with pages of pageBytes bytes can hold
    // the table.
    static bool Fits(uint32_t devBlocks, uint32_t pageBytes) {
        return devBlocks <= kMaxBlocks && pageBytes >= kMinPageBytes;
    }

    // Bytes 512..518: signature, version, 0xFF, 0xFF.
    static void PutHeader(uint8_t* page, bool mirror);
    // Records block b bad (the page must fit it: Fits()).
    static void MarkBad(uint8_t* page, uint32_t block) { page[BlockOffset(block)] &= BbtBitmap::BadMask(block); }
    // Exchanges bytes 2i and 2i + 1 for every pair below n.
    static void SwapPairs(uint8_t* page, uint32_t n);
    // Bytes 512..517 are "Bbt0", 0x01, 0xFF: a main table (mirrors are
    // never recognised).  False for a page too short to hold them.
    static bool IsMainTable(const uint8_t* page, uint32_t pageBytes);
    // Walks the bitmap bytes i while i < mainBytes and 4i < devBlocks (and
    // the byte lies inside pageBytes); calls bad(block, ctx) for every 00
    // field.  Answers the number of bad fields.
    static uint32_t Decode(const uint8_t* page, uint32_t pageBytes, uint32_t mainBytes, uint32_t devBlocks,
                           void (*bad)(uint32_t block, void* ctx), void* ctx);
};
