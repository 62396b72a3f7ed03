// The reserved-block-area layout shared by the PCB family and the reserve
// schemes: the device divided into an untouched area, the locked area (from
// "UBA area: Start block"), the unlocked area (from "Unlocked area: Start
// block") and the reserved block area (RBA) at the device end, whose good
// blocks hold the control blocks and the replacements of bad blocks.
//
// RbaLayout is plain data plus pure rules; reading the settings and raising
// errors stays with the scheme, which knows its host and its file name.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

struct RbaLayout {
    u32 dev_blocks = 0;      // D
    u32 user_blocks = 0;     // blocks the image may cover
    u32 uba_start = 0;       // first block of the locked area
    u32 unlocked_start = 0;  // first block of the unlocked area
    u32 rba_start = 0;       // first block of the reserved block area
    u32 rba_count = 0;       // blocks of the reserved block area

    // Name of the unlocked-area setting (the UBA and RBA names are the
    // framework's m_spec_func_UBA_start, m_spec_func_RBA_start/_size).
    static const char* const kUnlockedStartName;    // "Unlocked area: Start block"

    // Texts of the layout checks, in the order Check runs them.
    static const char* const kErrImageBlocks;       // "Image blks exceed device blks"
    static const char* const kErrUbaSize;           // "UBA area exceeds device size."
    static const char* const kErrRbaSize;           // "RBA area exceeds device size."
    static const char* const kErrRbaNotAtEnd;       // "RBA area is not at the end of the device"
    static const char* const kErrUbaInRba;          // "UBA start block is in RBA area."
    static const char* const kErrUnlockedBelowUba;  // "Start of second partition is below UBA start"
    static const char* const kErrUnlockedInRba;     // "Start of second partition overlaps with RBA area"
    // Refusal of an RBA too small for the scheme's control blocks.
    static const char* const kErrRbaTooSmall;       // "RBA area too small for the PCB blocks"

    // The seven layout checks; the text of the first that fails, null when
    // the layout stands.  Sums are taken in 64 bits so huge settings cannot
    // wrap into a layout that seems to fit.
    const char* Check() const;

    // Image blocks the scheme places from the UBA start on.
    u32 ImageCount() const;

    // Physical block of image block L before replacement: UBA start + L,
    // stepping over the RBA when it lies inside the range.  64 bits: the
    // caller compares it with D.
    u64 ImageBlockPhys(u32 logical) const;

    enum Area : int { kUntouched = 0, kLocked = 1, kUnlocked = 2, kReserved = 3 };
    Area AreaOf(u32 block) const;
};

// Hands out the good RBA blocks of one socket: `up` control blocks upward
// from the RBA start, `down` control blocks downward from the device end,
// then one replacement per bad block of the table, in table order: blocks
// below the unlocked start from the top, unlocked-area blocks from the
// bottom, RBA blocks keep their own number, blocks below noReplaceBelow get
// none (their second word is left alone).  The cursors skip only bad
// blocks; the answer is false when the two directions met (or a cursor left
// the RBA), which the schemes report as "RBA table overflow".
bool RbaAssignBlocks(const RbaLayout& layout, BadBlockMgr::BadBlkTable* table, u32 entries,
                     u32 up, u32* upBlocks, u32 down, u32* downBlocks, u32 noReplaceBelow);

// The replacement of a block in a socket's table (first match in table
// order), or the block itself.
u32 RbaReplacementOf(const BadBlockMgr::BadBlkTable* table, u32 entries, u32 block);
