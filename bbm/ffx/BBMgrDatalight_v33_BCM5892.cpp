// Scheme 0xD0 "FlashFX Pro 3.3 with BCM5892" (see BBMgrDatalight_v33_BCM5892.h).
#include "ffx/BBMgrDatalight_v33_BCM5892.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
// Adds a tag and error-correction codes to the spare area of FlashFX 3.3 header pages. Initialize
// settles where the codes start, from a default or a setting, and rejects geometries that cannot
// hold them. HeaderPagePatch relies on that offset, so Initialize has to run first; it then writes
// the tag, the piece codes and a code over the tag area, in that order.
const char kFile[] = "BBMgr_Datalight_v33_BCM5892.cpp";
const u8 kTag[4] = {0x42, 0x64, 0xD9, 0x12};
// Spare bytes covered by the tag-area code.
constexpr u32 kTagAreaSmall = 8;
constexpr u32 kTagAreaLarge = 32;
// Bytes of the tag-area code behind the piece codes.
constexpr u32 kTagCodeBytes = 2;
const char kSpareTooSmall[] = "Spare area too small for the header page tag and ECC";
}  // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                       u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                       FlashProgAPI* flash_api_p, u8 dev_width,
                                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgrDatalight_v33(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                         flash_api_p, dev_width, die_area_start, die_data_start, die_area_end, die_data_end,
                         dev_area_size, bb_mark_offset) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n");
    dbgprintf("BBMgrDatalight_v33_BCM5892: dtor\n");
}

BadBlockMgr* BBMgrDatalight_v33_BCM5892::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgrDatalight_v33_BCM5892>(p, 0);
}

void BBMgrDatalight_v33_BCM5892::Initialize() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    BBMgrDatalight_v33::Initialize();
    FlashProgAPI* api = Host();
    const u32 B = m_mainarea_sz_bytes;
    const u32 P = m_spare_sz_bytes;
    const u32 K = B / 512u;
    // The tag sits at fixed places of the two page sizes the loader knows;
    // refuse any other before a single block is programmed.
    if (B != 512 && B != 2048) ErrorThrow(553, __LINE__, kFile, "Page size note supported yet!\n");
    m_ECCStoreFrom_Byte = u16(B == 512 ? 8 : 32);
    // Offsets below the limit keep the piece codes and the 2-byte tag-area
    // code behind them inside the spare area.
    const u32 need = 3u * K + kTagCodeBytes;
    // Exclusive bound. With B = 2048 and P = 64, K is 4 and need is 14, so limit is 51: offset 50
    // ends exactly at byte 64. A spare area smaller than need gives 0, which accepts no setting.
    const u32 limit = P >= need ? P - need + 1 : 0;
    u32 v = 0;
    char text[160];
    if (api->SFValueGet("ECC store from", &v)) {
        if (v < limit) {
            m_ECCStoreFrom_Byte = u16(v);
        } else {
            std::snprintf(text, sizeof text, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                          int(v), int(limit) - 1);
            api->EvtLogPost(text);
        }
    }
    std::snprintf(text, sizeof text, "ECC result store from #%d byte of spare area, 0 based.\n",
                  int(m_ECCStoreFrom_Byte));
    api->EvtLogPost(text);
    // Only a spare area too small for the default offset gets here.
    if (m_ECCStoreFrom_Byte + need > P || P < 6) ErrorThrow(553, __LINE__, kFile, kSpareTooSmall);
}

void BBMgrDatalight_v33_BCM5892::HeaderPagePatch(u8* page) {
    const u32 B = m_mainarea_sz_bytes;
    const u32 P = m_spare_sz_bytes;
    const u32 K = B / 512u;
    const u32 E = m_ECCStoreFrom_Byte;
    if (B != 512 && B != 2048) ErrorThrow(553, __LINE__, kFile, "Page size note supported yet!\n");
    // Checked before the page is touched; the larger layout puts its last tag byte at spare[5],
    // hence the minimum of 6.
    if (E + 3u * K + kTagCodeBytes > P || P < 6) ErrorThrow(553, __LINE__, kFile, kSpareTooSmall);

    // Tag and codes are placed between two identical swap calls, so they pass through the second
    // one with the rest of the page.
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, u8(m_dev_width));
    u8* spare = page + B;
    if (B == 512) {
        std::memcpy(spare, kTag, sizeof kTag);
        spare[4] = 0x0F;
    } else {
        spare[1] = 0x0F;
        std::memcpy(spare + 2, kTag, sizeof kTag);
    }
    // Must precede the copy below: at offset 20 on a 2048-byte page the piece codes fill bytes 20
    // to 31, inside the 32 bytes the tag-area code covers.
    ffx33::StorePieceEccs(page, B, spare + E);

    u8 area[512];
    std::memset(area, 0xFF, sizeof area);
    const u32 span = B == 512 ? kTagAreaSmall : kTagAreaLarge;
    // The code is computed over 512 bytes, so the rest stays 0xFF; capping at P keeps the copy
    // within the spare area.
    std::memcpy(area, spare, span < P ? span : P);
    const u32 S = ~ffx33::NANDCalcSwEcc(area, sizeof area) & 0x00FFFFFFu;
    spare[E + 3u * K] = u8(S);
    // Only 16 of the 24 bits are kept: bits 0 to 7, then bits 12 to 19. S = 0xABCDEF is stored as
    // EF BC.
    spare[E + 3u * K + 1] = u8(((S >> 12) & 0x0Fu) | (((S >> 16) & 0x0Fu) << 4));
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, u8(m_dev_width));
}

BB_SCHEME_REGISTER(0xD0, "FlashFX Pro 3.3 with BCM5892", "BBMgr_Datalight_v33_BCM5892.cpp", BBMgrDatalight_v33_BCM5892)
