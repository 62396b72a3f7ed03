// Scheme 0xD4 "FlashFX Pro 4.1 with OMAP": the FlashFX 3.0 scheme for OMAP
// targets running FlashFX 4.1.  The map pages carry 0x00 in spare byte 3,
// and the device's on-chip ECC is expected from block "OMAP ECC Block Cnt"
// (default 4) on.  "ECC store from" (default 2) names where the target keeps
// its own code in the spare area; it is only checked and logged.
#pragma once

#include "ffx/BBMgrDatalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    BBMgrDatalight_v41_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                            u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                            u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                            u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgrDatalight_v41_OMAP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    int QueryExpOnChipECCState(int block) override;

    u16 EccStoreFrom() const { return m_ECCStoreFrom_Byte; }

protected:
    // Spare byte 3 of every map page handed out (target's byte order) is 0x00.
    void MapPagePatch(u8* page) override;

    u16 m_ECCStoreFrom_Byte = 2;
    u32 m_OmapEccBlockCnt = 4;
};
