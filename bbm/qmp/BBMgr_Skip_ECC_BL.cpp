#include "qmp/BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "ecc/SmEcc256.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_ECC_BL";
}

const QmpTraits& BBMgr_Skip_ECC_BL::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on SKT %d \n");
    return t;
}

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() {
    dbgprintf("BBMgr_Skip_ECC_BL: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api) {
            if (m_pBootMap[s]) api->MemFree(m_pBootMap[s]);
            if (m_pBootPage[s]) api->MemFree(m_pBootPage[s]);
        }
        m_pBootMap[s] = nullptr;
        m_pBootPage[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_Skip_ECC_BL::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_ECC_BL>(p, 0);
}

bool BBMgr_Skip_ECC_BL::HasSpecialBBmark() { return false; }

u16* BBMgr_Skip_ECC_BL::GetSpecialBBmark() { return nullptr; }

void BBMgr_Skip_ECC_BL::Initialize() {
    // The boot page is defined for a 2048-byte main area with room for eight
    // codes in the spare area; on any other page the codes and the map would
    // fall outside the page or cover only part of it.
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kMinSpareBytes)
        ErrorThrowF(553, __LINE__, kFile,
                    "The boot page needs 2048 main and %u spare bytes per page, the device has %u + %u.",
                    unsigned(kMinSpareBytes), unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));
    BBMgr_QmpBase::Initialize();
    FlashProgAPI* api = Host();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pBootMap[s]) {
            m_pBootMap[s] = static_cast<u8*>(api->MemAlloc(kMapAlloc));
            if (!m_pBootMap[s]) ErrorThrow(553, __LINE__, kFile, "Not Enough Available Memory for the boot map");
            std::memset(m_pBootMap[s], 0xFF, kMapAlloc);
        }
        if (!m_pBootPage[s]) {
            m_pBootPage[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes + kPageSlack));
            if (!m_pBootPage[s]) ErrorThrow(553, __LINE__, kFile, "Not Enough Available Memory for the boot page");
            std::memset(m_pBootPage[s], 0xFF, m_page_sz_bytes + kPageSlack);
        }
    }
}

bool BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
    const bool noneLeft = BBMgr_QmpBase::BadBlocksReadNotify();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pBootMap[s]) continue;
        for (u32 i = 0; i < kMapBytes; ++i) m_pBootMap[s][i] = u8(m_qmp.MapEntry(s, i + 1) & 0xFFu);
    }
    return noneLeft;
}

void BBMgr_Skip_ECC_BL::BuildBootPage(const u8* image, const u8* map, u8* out, u32 pageBytes) {
    std::memset(out, 0xFF, pageBytes);
    std::memcpy(out, image, kMainBytes);
    std::memcpy(out + kMapOffset, map, kMapBytes);
    u8* spare = out + kMainBytes;
    for (u32 j = 0; j < kSectors; ++j) {
        unsigned char ecc1, ecc2, ecc3;
        ecc::SmartMediaEcc21(out + j * kSectorBytes, &ecc1, &ecc2, &ecc3);
        spare[4 * j] = ecc2;
        spare[4 * j + 1] = ecc1;
        spare[4 * j + 2] = ecc3;
    }
}

void BBMgr_Skip_ECC_BL::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                    ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    mode = DATA_MODE_SHARED;
    if (block != 0 || page != 0) return;
    // Rebuilt at every request from the last scan's maps, so that verify
    // compares with what was programmed.
    const u8* image = data[0];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pBootPage[s] || !m_pBootMap[s]) ErrorThrow(32, __LINE__, kFile, "not intialized");
        BuildBootPage(image, m_pBootMap[s], m_pBootPage[s], m_page_sz_bytes);
    }
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pBootPage[s];
}

BB_SCHEME_REGISTER(0x105, "Skip ECC BL", "BBMgr_Skip_ECC_BL.cpp", BBMgr_Skip_ECC_BL)
