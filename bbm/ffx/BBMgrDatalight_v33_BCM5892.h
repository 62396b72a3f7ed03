// Scheme 0xD0 "FlashFX Pro 3.3 with BCM5892": the FlashFX 3.3 reserved area
// and header of BBMgrDatalight_v33, with the spare area of every header
// page in the form the BCM5892 boot loader reads: a tag, the software ECC
// of each 512-byte piece of the main area from spare byte E ("ECC store
// from"; 8 on 512-byte pages, else 32) and a 2-byte code of the tag area
// behind them.  The rest of the spare area keeps the image page's bytes.
#pragma once

#include "ffx/BBMgrDatalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    BBMgrDatalight_v33_BCM5892(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                               u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                               u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgrDatalight_v33_BCM5892() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;

    u32 EccStoreFrom() const { return m_ECCStoreFrom_Byte; }

protected:
    // Tag, codes and tag-area code into one header page in the target's
    // byte order.
    void HeaderPagePatch(u8* page) override;

private:
    u16 m_ECCStoreFrom_Byte = 0;
};
