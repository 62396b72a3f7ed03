// Scheme 0x6B "Skip Bad Blocks within PrivateArea": the plain skip from
// block 0 on large-page devices, with the image capped at the job's
// "Blocks of Private Area" logical blocks.
#pragma once

#include "cust/skip/CustSkip.h"

class BBMgr_Skip_PRA : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_PRA() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    // Added after the framework's operations: the skip from block start on.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    u32 m_dwPrivateAreaBlocks = 0;
};
