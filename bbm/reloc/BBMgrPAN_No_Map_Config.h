// Scheme 0xA9 "PAN No Map Config style": the PAN boot area, with the
// bad blocks inside the boot area held to "# of Allowable Bad Blocks in Boot
// Area" (the reserve when the setting is absent).
#pragma once

#include "reloc/PanBootArea.h"

class BBMgrPAN_No_Map_Config : public PanBootArea {
public:
    BBMgrPAN_No_Map_Config(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                           u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                           u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                           u32 bb_mark_offset);
    ~BBMgrPAN_No_Map_Config() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    u32 BootBadAllowed() const { return m_boot_bad_allowed; }

protected:
    bool OverLimit(u32 s) override;
    const char* File() const override { return "BBMgr_PAN_No_Map_Config"; }

    u32 m_boot_bad_allowed;
};
