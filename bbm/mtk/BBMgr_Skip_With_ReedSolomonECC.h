// Scheme 0xF2 "Skip With ReedSolomonECC": the class shell of the 6516
// writer without its mark block.  The extra logical block after the image
// stays and is placed by the ordinary skip with the image's own pages; the
// scheme writes nothing beside the image and computes no code.
// Apart from BBMgr_MTK6516 on purpose: no mark block, position code 0x0FFFFFFF stands for 0, not 24.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_With_ReedSolomonECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override;
    virtual void SwapBuff(unsigned char* buf, unsigned long bytes);

    u32 MarkPosition() const { return m_mark_pos; }

private:
    u32 m_mark_block = 0;
    u8 m_bSetBBTable = 0;
    u32 m_mark_pos = 0;
    u8* m_list[kMaxSockets] = {};
};
