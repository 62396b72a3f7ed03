// Scheme 0x36 "1000 Logical Block Skip 2.0": zones of 1024 physical blocks;
// zone z takes logical blocks 1000z to 1000z + 999, skipping bad blocks only
// inside its zone.  A zone has room for 24 bad blocks: a socket on which a
// zone's last logical block in the job would be pushed past the zone's end
// (onto the blocks of the next zone's first logical blocks) fails instead.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_2_1000_LogBlock_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_2_1000_LogBlock_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

protected:
    u16 m_wZoneCount = 0;
};
