// Scheme 0xF7 "Skip BBT": the image skips bad blocks from block 0, but
// logical block 0 carries, per device, the map of the physical block of
// every logical block (16-bit entries, high byte first) and then blank
// pages.  "Special partition end block" ends the programmed range early.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_BBT() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    u16 SpecialPartEnd() const { return m_wSpecialPartEnd; }
    u32 MapEntries() const { return m_dwMapEntries; }

protected:
    u16 m_wSpecialPartEnd = u16(m_dev_blocks);
    u8* m_pBlkMap[kMaxSockets]{};  // n + 1 entries of two bytes, high byte first
    u8* m_pMapPage[kMaxSockets]{};
    u32 m_dwMapEntries = 0;
};
