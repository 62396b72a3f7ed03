// Scheme 0xDB "QMP with Special BB Mark": the QMP scheme that finds the
// factory bad blocks itself, page by page: a block is bad on a socket when
// chosen main-area bytes of any of the chosen pages are not all 0xFF
// ("BBM location Page within Block", "BBM location Pages", "BBM location in
// Main Area", "BBM bytes in Main Area").
#pragma once

#include "qmp/BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    BBMgr_QMP_spBBM(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                    u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                    u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                    u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_QMP_spBBM() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* expect, u16* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, u16* result) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(u8* info) override;

    u16 FirstPage() const { return m_usBBMPageInBlock; }
    u16 Pages() const { return m_usBBMPages; }
    u16 Column() const { return m_usBBMColumn; }
    u16 Bytes() const { return m_usBBMBytes; }

private:
    void CheckWidth(u16 line) const;

    u8* m_BBTable = nullptr;  // heap, one BadBlockInfo byte per device block
    u16 m_usBBMPageInBlock = 0;
    u16 m_usBBMPages = 2;
    u16 m_usBBMColumn = 0;
    u16 m_usBBMBytes = 0;
};
