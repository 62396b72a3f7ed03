// Scheme 0x8E "FlashFX Pro 3.0 with MarvelECC" (see BBMgrDatalight_v3MVECC.h).
#include "ffx/BBMgrDatalight_v3MVECC.h"

#include <new>

#include "ecc/MonahansEcc6.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Datalight_v3_MVECC.cpp";
constexpr u32 kEccAt = 40;
constexpr u32 kEccBytes = 6;
}  // namespace

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

BadBlockMgr* BBMgrDatalight_v3MVECC::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgrDatalight_v3MVECC>(p, 0);
}

void BBMgrDatalight_v3MVECC::Initialize() {
    // Every 512-byte piece of the main area has its 6-byte code in the spare.
    if (u64(kEccAt) + u64(kEccBytes) * (m_mainarea_sz_bytes / 512) > m_spare_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "Spare area too small for the Marvell ECC.");
    Ffx3Initialize();
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    const u32 N = MapEntries();
    u32* map = new (std::nothrow) u32[N];
    if (!map) ErrorThrow(553, __LINE__, kFile, "Malloc is not successful.");
    bool noneLeft = false;
    const u32 B = m_mainarea_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        WalkAndCheck(s, map, 0, false, noneLeft);
        WriteMapPages(s, map, DefaultHeader());
        for (u32 c = 0; c < 2; ++c) {
            u8* page = m_pBMPBuffer[s][c];
            for (u32 k = 0; k < B / 512; ++k) {
                u8 code[kEccBytes];
                ecc::ECC_Monahans_6BYTE(page + 512 * k, code, u8(m_dev_word_size));
                for (u32 i = 0; i < kEccBytes; ++i) {
                    const u32 at = B + kEccAt + kEccBytes * k + i;
                    page[m_dev_word_size == 2 ? (at ^ 1u) : at] = code[i];
                }
            }
        }
    }
    delete[] map;
    return noneLeft;
}

BB_SCHEME_REGISTER(0x8E, "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC.cpp", BBMgrDatalight_v3MVECC)
