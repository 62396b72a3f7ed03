// Scheme 0xD4 "FlashFX Pro 4.1 with OMAP" (see BBMgrDatalight_v41_OMAP.h).
#include "ffx/BBMgrDatalight_v41_OMAP.h"

#include <cstdio>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Datalight_v41_OMAP.cpp";
}

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                 u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                 FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                                 u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end, die_data_end,
                        dev_area_size, bb_mark_offset),
      m_ECCStoreFrom_Byte(2),
      m_OmapEccBlockCnt(4) {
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

bool BBMgrDatalight_v41_OMAP::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
    return block < int(m_OmapEccBlockCnt) ? 0 : 15;
}

void BBMgrDatalight_v41_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                          ImagePageInfo& ipi) {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, ipi);
    const u32 L = m_dwBMPLogicalBlock;
    if (block < L || page != 0) return;
    const u32 copy = block - L;
    if (copy >= 2) ErrorThrow(32, __LINE__, kFile, "assert failed: bmp_copy<2 && bmp_copy>=0");
    if (m_spare_sz_bytes < 4) return;  // no spare byte 3 to clear
    mode = DATA_MODE_PER_SOCKET;
    // Spare byte 3 in the target's byte order.
    const u32 at = m_mainarea_sz_bytes + 3;
    const u32 pos = m_dev_word_size == 2 ? (at ^ 1u) : at;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        data[s] = m_pBMPBuffer[s][copy];
        data[s][pos] = 0x00;
    }
}

BB_SCHEME_REGISTER(0xD4, "FlashFX Pro 4.1 with OMAP", "BBMgr_Datalight_v41_OMAP.cpp", BBMgrDatalight_v41_OMAP)
