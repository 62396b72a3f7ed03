// Scheme 0x4C "Datalight FlashFX Pro 3.0": the FlashFX 3.0 map-page design
// (Ffx3MapScheme.h) with a reserved area of D x 24 / 1024 blocks at the top
// of the device.  The BBM pair is the highest two adjacent good blocks of
// the area; replacements are then taken from the top of the device down,
// stepping over the pair and the area's bad blocks, so the lowest bad block
// gets the highest free block.
#pragma once

#include "ffx/Ffx3MapScheme.h"

class BBMgrDatalight_v3 : public Ffx3MapScheme {
public:
    using Ffx3MapScheme::Ffx3MapScheme;
    ~BBMgrDatalight_v3() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    bool BMPBufferGenerate() override;
    // Fills one socket's reserve map, chooses the BBM pair and gives every
    // bad block below the area its replacement; answers the block of BBM
    // copy 1.  stopQuietly: the socket has failed already, so running out
    // of free blocks only stops the replacements.
    virtual u32 BlockMapGenerate(int socket, u32* map, bool fromTop, bool stopQuietly = false);

protected:
    // The pair chosen at this power-up lies on two good blocks.
    bool m_pair_good[kMaxSockets] = {true, true, true, true};
};
