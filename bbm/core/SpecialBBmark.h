// Builders of the special bad-block-mark tables the multi-partition schemes
// hand StdNand: one u16 code per spare-area bus word, read from the first
// spare column, ended by code 15.
//
// The settings table: the mark sits in spare word 0, also in spare word 5
// on 512-byte pages, and at "Bad Block Marker Offset" when "Special BB Mark
// Valid" is nonzero; 8-bit devices test the byte (code 3), 16-bit devices
// the whole word (code 1) or, by "Bad Block Mark Masks" 1 / 2, its low /
// high byte (code 3 / 5).
//
// Tables live in the host's memory (MemAlloc); the scheme returns them with
// MemFree.  Every error ends the job with 553 and names the caller's file.
#pragma once

#include "BadBlockMgr.h"

struct SpecialBBmark {
    // Codes (their meaning belongs to StdNand's mark checks).
    static constexpr u16 kSkip = 0;
    static constexpr u16 kWord = 1;   // whole bus word, any-one-erased
    static constexpr u16 kLow = 3;    // low byte (the byte of an 8-bit bus)
    static constexpr u16 kHigh = 5;   // high byte
    static constexpr u16 kEnd = 15;

    // Setting names.
    static const char* const kValidSetting;   // "Special BB Mark Valid"
    static const char* const kOffsetSetting;  // "Bad Block Marker Offset"
    static const char* const kMasksSetting;   // "Bad Block Mark Masks"

    // Entries of the settings table for a device: one per spare-area bus
    // word, the last of them the end code (StdNand reads one bus word per
    // entry, so the table never reaches past the spare area).
    static u32 SettingsTableEntries(u32 spareWords) { return spareWords; }

    // A table of n entries from the host: 0 .. n-2 skip, n-1 the end code.
    // 553 when n < 2 or the host has no memory.
    static u16* Alloc(FlashProgAPI* api, u32 n, const char* file);

    // Reads the three settings (in the order Valid, Offset, Masks) and sets
    // the codes of an n-entry table as described above.  mainWords: main
    // area bus words per page; width: bus width in bits.  553 "device data
    // width specified niether 16 nor 8!?" for another width (after the
    // reads); 553 for a marker offset that is not below the end code's entry
    // or, on 512-byte pages, a table too short for spare word 5.
    static void ApplySettings(FlashProgAPI* api, u16* table, u32 n, u32 mainWords, u32 width,
                              const char* file);

    // Alloc (into table, before anything can fail, so the owner frees it
    // whatever happens) + ApplySettings, with SettingsTableEntries entries.
    static void BuildFromSettings(FlashProgAPI* api, u16*& table, u32 spareWords, u32 mainWords,
                                  u32 width, const char* file);

    // The fixed seven-entry table of spare words 0 and 5 (codes 3 on 8-bit,
    // 1 on 16-bit devices, end at entry 6) in 18 bytes of host memory, into
    // table; 553 "device data width specified niether 16 nor 8!?" for
    // another width.
    static void BuildWords0And5(FlashProgAPI* api, u16*& table, u32 width, const char* file);

    // The end code's index, or n when there is none within n entries.
    static u32 EndIndex(const u16* table, u32 n);
};
