// Scheme 0xD4 "FlashFX Pro 4.1 with OMAP" (see BBMgrDatalight_v41_OMAP.h).
#include "ffx/BBMgrDatalight_v41_OMAP.h"

#include <cstdio>

#include "os/ose.h"

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                 u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                 FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                                 u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end, die_data_end,
                        dev_area_size, bb_mark_offset) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

BadBlockMgr* BBMgrDatalight_v41_OMAP::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgrDatalight_v41_OMAP>(p, 0);
}

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    FlashProgAPI* api = Host();
    api->SFValueGet("OMAP ECC Block Cnt", &m_OmapEccBlockCnt);
    // The target's codes, three bytes per 512 main bytes, must fit behind
    // the offset.
    const long long limit = (long long)m_spare_sz_bytes - (long long)(m_mainarea_sz_bytes / 512) * 3;
    u32 v = 0;
    char msg[128];
    if (api->SFValueGet("ECC store from", &v)) {
        if ((long long)v < limit) {
            m_ECCStoreFrom_Byte = u16(v);
        } else {
            std::snprintf(msg, sizeof msg, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                          int(v), int(limit - 1));
            api->EvtLogPost(msg);
        }
    }
    std::snprintf(msg, sizeof msg, "OMAP ECC result store from #%d byte of spare area, 0 based.\n",
                  int(m_ECCStoreFrom_Byte));
    api->EvtLogPost(msg);
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
    return block < int(m_OmapEccBlockCnt) ? 0 : 15;
}

void BBMgrDatalight_v41_OMAP::MapPagePatch(u8* page) {
    if (m_spare_sz_bytes < 4) return;  // no spare byte 3 to clear
    const u32 at = m_mainarea_sz_bytes + 3;
    page[m_dev_word_size == 2 ? (at ^ 1u) : at] = 0x00;
}

BB_SCHEME_REGISTER(0xD4, "FlashFX Pro 4.1 with OMAP", "BBMgr_Datalight_v41_OMAP.cpp", BBMgrDatalight_v41_OMAP)
