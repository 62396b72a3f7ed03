// Scheme 0x107 "Datalight FlashFX Tera" (see BBMgr_Datalight_FlashFX_Tera.h).
#include "ffx/BBMgr_Datalight_FlashFX_Tera.h"

#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Datalight_FlashFX_Tera.cpp";
// Reserve (D x 20) >> 10; the header in logical block U - 1 on the highest
// good block, naming the next good block below.
const FlashFX33Scheme::Variant kVariant{kFile, 20, 1, true};
const u8 kTagSmall[6] = {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF};
const u8 kTagLarge[6] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
constexpr u32 kC2Small = 11;
constexpr u32 kC2Large = 44;
}  // namespace

const FlashFX33Scheme::Variant& BBMgr_Datalight_FlashFX_Tera::SchemeVariant() const { return kVariant; }

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() { dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n"); }

BadBlockMgr* BBMgr_Datalight_FlashFX_Tera::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Datalight_FlashFX_Tera>(p, 0);
}

void BBMgr_Datalight_FlashFX_Tera::OwnSettingsRead() {
    if (!Host()->SFValueGet("ECC store from", &m_ECCStoreFrom_Byte))
        ErrorThrow(545, __LINE__, kFile, "<<ECC store from>> missed, check Database !!!");
    dbgprintf("m_ECCStoreFrom_Byte = %x\n", m_ECCStoreFrom_Byte);
}

void BBMgr_Datalight_FlashFX_Tera::OwnLayoutCheck() {
    // The tag and the C2 bytes sit at fixed places of the two page sizes the
    // driver knows; refuse any other before a single block is programmed.
    const u32 B = m_mainarea_sz_bytes;
    if (B != 512 && B != 2048) ErrorThrow(545, __LINE__, kFile, nullptr);
    if ((B == 512 ? kC2Small : kC2Large) + 2u > m_spare_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "Spare area too small for the header page tag");
    // Every piece code must land inside the spare area.
    if (u64(m_ECCStoreFrom_Byte) + 3u * (B / 512u) > m_spare_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "<<ECC store from>> exceeds the spare area");
}

void BBMgr_Datalight_FlashFX_Tera::HeaderPagePatch(u8* page) {
    const u32 B = m_mainarea_sz_bytes;
    const u32 P = m_spare_sz_bytes;
    // The tag and C2 bytes sit at fixed places of the two page sizes.
    const u32 c2 = B == 512 ? kC2Small : kC2Large;
    if ((B != 512 && B != 2048) || c2 + 2 > P) ErrorThrow(545, __LINE__, kFile, nullptr);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, u8(m_dev_width));
    u8* spare = page + B;
    std::memcpy(spare, B == 512 ? kTagSmall : kTagLarge, 6);
    spare[c2] = 0xC2;
    spare[c2 + 1] = 0xC2;
    ffx33::StorePieceEccs(page, B, spare + m_ECCStoreFrom_Byte);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, u8(m_dev_width));
}

BB_SCHEME_REGISTER(0x107, "Datalight FlashFX Tera", "BBMgr_Datalight_FlashFX_Tera.cpp", BBMgr_Datalight_FlashFX_Tera)
