// Scheme 0x3C "Skip with Specail Bad Block Mark": the plain skip from
// block 0, with the factory bad-block mark judged by a table built from
// "Bad Block Marker Offset" and "Bad Block Mark Masks".
#pragma once

#include "cust/skip/MarkTableSkip.h"

class BBMgr_Skip_BBMark : public MarkTableSkip {
public:
    static constexpr u32 kMarkEntries = 32;

    using MarkTableSkip::MarkTableSkip;
    ~BBMgr_Skip_BBMark() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    bool HasSpecialBBmark() override { return true; }

protected:
    const char* File() const override;
};
