// Scheme 0xB1 "Skip_MX51": the i.MX51 boot-parameter skip scheme on
// 4096 + 224-byte pages.  The structure spans the first four pages of each
// of the four top blocks in the controller's 538-byte chunks with their BCH
// code; the image's bad-block list page (BADT) gets each socket's list.
#pragma once

#include "cust/ImxDpsSkip.h"

class BBMgr_Skip_MX51 : public ImxDpsSkip {
public:
    BBMgr_Skip_MX51(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                    u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                    u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                    u32 bb_mark_offset);
    ~BBMgr_Skip_MX51() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_mark; }

    // Logical block of the bad-block list page; all ones when the image has none.
    u32 BadtBlock() const { return m_badt_block; }

protected:
    void CheckGeometry() override;
    void SelectBlocks() override;
    [[noreturn]] void WrongSignature() override;
    void PatchArea(u8* area) override;
    void CodeArea(u8* area) override;
    void EntriesRead() override;

private:
    static constexpr u32 kMarkCodes = 200;
    u16* m_mark;
    u32 m_badt_block;
};
