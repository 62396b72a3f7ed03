// Scheme 0x8E "FlashFX Pro 3.0 with MarvelECC": the FlashFX 3.0 scheme for
// Marvell targets.  Its reserve map comes from the top-down walk (the BBM
// pair under the bad blocks at the top, the replacements from just below the
// pair downward), and the spare area of each map page carries the Monahans
// 6-byte code of every 512-byte piece of the main area at 40 + 6k.
#pragma once

#include "ffx/Ffx3MapScheme.h"

class BBMgrDatalight_v3MVECC : public Ffx3MapScheme {
public:
    using Ffx3MapScheme::Ffx3MapScheme;
    ~BBMgrDatalight_v3MVECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    bool BMPBufferGenerate() override;
};
