// Scheme 0x8C "BBM_ReadBack": for jobs that read a device into the image
// (master reading).  A window of chip blocks is read either to the same
// block positions of the image or moved to its start; bad blocks are read
// like good ones or left out, their image positions untouched.  No skip of
// its own, and a socket is never failed for its bad blocks.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    BBMgr_ReadBack(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                   u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                   u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                   u32 bb_mark_offset);
    ~BBMgr_ReadBack() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return !m_bStdBBMark; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

    // Read-only views for diagnostics.
    u32 ReadFrom() const { return m_dwReadFrom; }
    u32 ReadTotal() const { return m_dwReadTotal; }

private:
    // The chip block that image block `logical` is read from.
    u32 ChipBlock(u32 logical) const { return m_bMoveReadBlocks ? logical + m_dwReadFrom : logical; }
    u32 DeviceImageBlocks() const { return m_dev_blocks < m_user_blocks ? m_dev_blocks : m_user_blocks; }

    u8 m_bReadBadBlocks;
    u8 m_bMoveReadBlocks;
    u32 m_dwReadFrom;
    u32 m_dwReadTotal;
    u8 m_bStdBBMark;
    u16* m_pSpecialBBmark;
};
