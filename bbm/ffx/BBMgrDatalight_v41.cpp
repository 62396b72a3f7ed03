// Scheme 0xD2 "Datalight FlashFX Pro 4.1" (see BBMgrDatalight_v41.h).
#include "ffx/BBMgrDatalight_v41.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "os/ose.h"

BBMgrDatalight_v41::BBMgrDatalight_v41(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end, die_data_end,
                        dev_area_size, bb_mark_offset) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

BadBlockMgr* BBMgrDatalight_v41::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgrDatalight_v41>(p, 0);
}

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    FlashProgAPI* api = Host();
    const u32 P = m_spare_sz_bytes;
    u32 v = 0;
    if (api->SFValueGet("ECC1 store from", &v) && u64(v) + 3 <= P) m_ECC1StoreFrom_Byte = u16(v);
    if (api->SFValueGet("ECC2 store from", &v) && u64(v) + 3 <= P) {
        m_ECC2StoreFrom_Byte = u16(v);
        m_BlockStatusPos_Byte = u16(v - 1);
    }
    if (api->SFValueGet("Hardware ECC", &v) && v == 1) {
        m_bHWECC = 1;
        m_BlockStatusPos_Byte = 3;
    }
    if (api->SFValueGet("Block Status Position", &v)) m_BlockStatusPos_Byte = u16(v);

    char msg[128];
    if (m_bHWECC)
        std::snprintf(msg, sizeof msg, "HW ECC will be used for the header.");
    else
        std::snprintf(msg, sizeof msg, "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                      int(m_ECC1StoreFrom_Byte), int(m_ECC2StoreFrom_Byte));
    api->EvtLogPost(msg);
    if (m_BlockStatusPos_Byte < P) {
        std::snprintf(msg, sizeof msg,
                      "Block Status is stored at #%dth byte of spare area, 0 based. will be updated",
                      int(m_BlockStatusPos_Byte));
        api->EvtLogPost(msg);
    }
    if (api->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_bHeaderECC = 0;
}

void BBMgrDatalight_v41::PatchSpare(u8* page) {
    const u32 B = m_mainarea_sz_bytes;
    const u32 P = m_spare_sz_bytes;
    // The status byte goes in at the buffer's own position.
    if (m_BlockStatusPos_Byte < P) page[B + m_BlockStatusPos_Byte] = 0x0F;
    if (m_bHWECC) return;
    // The codes are computed and stored in the target's byte order.
    BBMgr_SwapEndian(page, m_dwBMPBufferBytes, nullptr, 0);
    const u32 gap = u32(std::abs(int(m_ECC1StoreFrom_Byte) - int(m_ECC2StoreFrom_Byte)));
    // Two copies never overlap: pieces stop where the next would reach the
    // other copy.
    for (u32 k = 0; k < B / 512 && 3 * k + 3 <= gap; ++k) {
        const u32 e = DclEccGenerate(page + 512 * k, 512);
        const u8 code[3] = {u8(e >> 14), u8(e >> 6), u8(((e & 0x3F) << 2) | 0x03)};
        for (u32 from : {u32(m_ECC1StoreFrom_Byte), u32(m_ECC2StoreFrom_Byte)}) {
            const u32 at = from + 3 * k;
            if (u64(at) + 3 > P) continue;
            for (u32 i = 0; i < 3; ++i) page[B + at + i] = code[i];
        }
    }
    BBMgr_SwapEndian(page, m_dwBMPBufferBytes, nullptr, 0);
}

void BBMgrDatalight_v41::MapPagePatch(u8* page) {
    if (m_bHeaderECC == 1) PatchSpare(page);
}

BB_SCHEME_REGISTER(0xD2, "Datalight FlashFX Pro 4.1", "BBMgr_Datalight_v41.cpp", BBMgrDatalight_v41)
