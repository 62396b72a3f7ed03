// Scheme 0xA6 "Skip HCC EFFS" (see BBMgr_Skip_HCC_EFFS.h).
#include "ffx/BBMgr_Skip_HCC_EFFS.h"

#include <cstdio>
#include <cstring>

#include "ecc/Crc.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_HCC_EFFS.cpp";
const u8 kSignature[4] = {0x42, 0x23, 0x1A, 0xBB};
const u8 kSpareMagic[4] = {0x53, 0x74, 0x98, 0x78};
// The file system's list CRC: reflected 0x84088000 (0x00011021 unreflected),
// register preset 1, no final inversion.
constexpr ecc::Crc<1> kListCrc(ecc::CrcModel{32, 0x00011021u, 0x80000000u, true, true, 0});

void Put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
}  // namespace

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
    dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
    // The pages are host memory: give them back with the scheme.
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_pEffsBbtPage[s] && api) api->MemFree(m_pEffsBbtPage[s]);
        m_pEffsBbtPage[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_Skip_HCC_EFFS::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_HCC_EFFS>(p, 0); }

void BBMgr_Skip_HCC_EFFS::Initialize() {
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSpareBytes)
        ErrorThrow(553, __LINE__, kFile, "EFFS bad block page needs 2048-byte pages with 12 spare bytes");
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pEffsBbtPage[s]) m_pEffsBbtPage[s] = static_cast<u8*>(api->MemAlloc(m_dwPageBytes));
        if (!m_pEffsBbtPage[s]) ErrorThrow(553, __LINE__, kFile, "Not enough memory for the EFFS bad block page");
        std::memset(m_pEffsBbtPage[s], 0xFF, m_dwPageBytes);
    }
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(unsigned char* out, unsigned char* data, unsigned long length) {
    u32 code = 0;
    for (u32 i = 0; data && i < u32(length); ++i) {
        const u32 d = data[i];
        for (u32 b = 0; b < 8; ++b)
            if ((d >> b) & 1u) code ^= (8u * i + b + 1u) * 0xFFFFu;
    }
    if (out) Put32(out, code);
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    bool noneLeft = BBMgr_Skip::BadBlocksReadNotify();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* pg = m_pEffsBbtPage[s];
        if (!pg) continue;
        u32 n = m_bb_table[s] ? m_bb_listed[s] : 0;
        if (n > kMaxEntries) {
            // The list area holds no more: the target would miss the rest.
            char msg[96];
            std::snprintf(msg, sizeof msg, "Too many bad blocks for the EFFS bad block page on Skt%u",
                          SocketNumChange(s + 1));
            if (FailSocketBadBlocks(s, msg)) noneLeft = true;
            n = kMaxEntries;
        }
        std::memset(pg, 0xFF, m_dwPageBytes);
        std::memcpy(pg, kSignature, sizeof kSignature);
        pg[8] = u8(n);
        pg[9] = u8(n >> 8);
        for (u32 i = 0; i < n; ++i) {
            const u32 b = m_bb_table[s][i].bad_block;
            pg[10 + 2 * i] = u8(b);
            pg[11 + 2 * i] = u8(b >> 8);
        }
        u8* spare = pg + kMainBytes;
        std::memcpy(spare + 8, kSpareMagic, sizeof kSpareMagic);
        Put32(pg + 4, u32(kListCrc.compute(pg + 8, kMainBytes - 8)));
        CalculateECC_SpareArea(spare + 4, pg, kMainBytes);
    }
    return noneLeft;
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block == 0 && page + 1 == m_pages_per_block) {
        if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pEffsBbtPage[s];
        return;
    }
    BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
}

BB_SCHEME_REGISTER(0xA6, "Skip HCC EFFS", "BBMgr_Skip_HCC_EFFS.cpp", BBMgr_Skip_HCC_EFFS)
