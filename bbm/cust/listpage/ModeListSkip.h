// The common code of the two Techsonic list-page skip schemes: the first
// good block of each device carries a page listing the device's bad blocks,
// the image follows one good block later.  The two differ in the header
// text, the width of the count field and where the list starts.
#pragma once

#include "BBMgr_Skip.h"

class ModeListSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~ModeListSkip() override;

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    const u8* ListPage(u32 socket) const { return socket < kMaxSockets ? m_pListPage[socket] : nullptr; }
    u32 DevBlkOffset() const { return m_dwDevBlkOffset; }

    static const char* const m_spec_func_offset;

    // What tells the two list pages apart.
    struct Format {
        const char* header;  // 13 characters
        u32 countBytes;      // 1 or 2, low byte first
        const char* file;
    };

protected:
    virtual const Format& Fmt() const = 0;

    // min(user blocks, usable blocks) and the table block behind them.
    u32 ImageBlocks() const;
    void BuildListPage(u32 socket);

    u8* m_pListPage[kMaxSockets]{};
    u32 m_dwDevBlkOffset = 0;
};
