// Scheme 0x15 "1000 Logical Block Skip": zones of 1024 physical blocks;
// zone 0 takes logical blocks 0 to 1000, zone z >= 1 logical blocks
// 1000z + 1 to 1000z + 1000, each skipping bad blocks only inside its zone.
// A socket with more than 22 bad blocks in a zone fails.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_1000_Logical_Block_Skip : public BadBlockMgr {
public:
    static constexpr u32 kMaxBadPerZone = 22;

    BBMgr_1000_Logical_Block_Skip(CUST_SKIP_CTOR_PARAMS);
    ~BBMgr_1000_Logical_Block_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

protected:
    u16 m_wZoneCount;
};
