// Scheme 0x99 "Multiple Parition Skip for MLC": the QMP partition placement
// with the 64-entry mark table of the Harman scheme; while programming, an
// image page that is erased through and through (every byte 0xFF) is left
// unprogrammed on every socket, so that an MLC page is never programmed
// with the erased pattern.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_SkipMPF_MLC : public TraitsScheme<BBMgr_SkipMPF_MLC, BBMgr_QmpBase> {
public:
    // Takes the erased page from the heap.
    BBMgr_SkipMPF_MLC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                      u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                      u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                      u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_SkipMPF_MLC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // The image page; during a program operation null pointers for an
    // all-0xFF page (main and spare area).
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

protected:
    void BuildMarkTable() override;

    // A whole page (main + spare bytes) of 0xFF, the pattern an image page
    // is compared with; heap memory.
    unsigned char* m_pFFPage = nullptr;
};
