// Scheme 0xF2 "Skip With ReedSolomonECC": the class shell of the 6516
// writer without its mark block.  The extra logical block after the image
// stays and is placed by the ordinary skip with the image's own pages; the
// scheme writes nothing beside the image and computes no code.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    BBMgr_Skip_With_ReedSolomonECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                   u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                   u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                   u32 dev_area_size, u32 bb_mark_offset);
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
