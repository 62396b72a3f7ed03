// The plain skip from block 0 of the single-customer schemes that judge the
// factory marks by a table of their own: the table (given back with the
// scheme), the skip under the scheme's name and the block count of the
// plain skip.  Each scheme builds its table in Initialize.
#pragma once

#include "cust/skip/CustSkip.h"

class MarkTableSkip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    // Gives the table back, after the scheme's destructor has named the
    // scheme in the debug log.
    ~MarkTableSkip() override;

    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

    // Added after the framework's operations: the skip from block start on.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

protected:
    // The scheme's file name, as its error reports give it.
    virtual const char* File() const = 0;

    u16* m_pSpecialBBmark = nullptr;
};
