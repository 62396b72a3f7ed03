// Scheme 0xCE "Datalight FlashFX Pro 3.3": the top blocks of each device are
// a reserved area of RA = m + 2 blocks (m = "BB: max allowed" when below the
// device size, else (D x 24) >> 10).  Its highest good block and the next
// good one below are the two header blocks; every bad block up to D - m is
// replaced by the next free block from the top.  Per socket a DBBM5 header
// (see ffx/FlashFX33Common.h) records the replacements, the bad blocks of
// the area and the header blocks; it is programmed as the first pages of the
// image's logical block U - 2, which goes to the socket's lower header
// block.  The top m logical blocks (below U) are taken out of the program
// selection; the upper header block stays erased.  The body of the scheme
// is FlashFX33Scheme.
#pragma once

#include "ffx/FlashFX33Scheme.h"

class BBMgrDatalight_v33 : public FlashFX33Scheme {
public:
    using FlashFX33Scheme::FlashFX33Scheme;
    ~BBMgrDatalight_v33() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    const Variant& SchemeVariant() const override;
};
