// Scheme 0x5E "Skip with Required Good Blocks": the plain skip from block 0
// on large-page devices; a bad block inside the area given by the two
// required-good-area settings fails its socket as soon as the scan reports
// it, and the block is not stored.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_Skip_RGB : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_RGB() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    int ReportBadBlock(u16 socketMask, u32 block) override;
    // The table is built but the factory marks are read the device's way.
    bool HasSpecialBBmark() override { return false; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

    // Added after the framework's operations: the skip from block start on.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    u32 m_dwReqGoodStart = 0;
    u32 m_dwReqGoodBlocks = 0;
    u16* m_pSpecialBBmark = nullptr;
};
