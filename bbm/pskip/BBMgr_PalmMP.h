// Scheme 0x5D "Palm MultiPartition": three partitions at fixed physical
// blocks -- boot code from block 0, tokens, and the OS image to the
// device's end.  The boot-code and tokens partitions end in a reserve that
// is never programmed; inside each partition the image blocks skip the
// socket's bad blocks from the partition's first block on.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_PalmMP : public BadBlockMgr {
public:
    BBMgr_PalmMP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                 u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                 u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                 u32 bb_mark_offset);
    ~BBMgr_PalmMP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

private:
    bool InReserve(u32 logical) const;

    u32 m_dwBootCodeMaxBB;
    u32 m_dwTokensMaxBB;
    u32 m_dwTokensPhyStartBlock;
    u32 m_dwOSImagePhyStartBlock;
};
