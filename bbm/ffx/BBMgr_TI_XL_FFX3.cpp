// Scheme 0x8D "TI X-Loader and FFX3.0" (see BBMgr_TI_XL_FFX3.h).
#include "ffx/BBMgr_TI_XL_FFX3.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_TI_XL_FFX3.cpp";
}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
    dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_pBootMap[s] && api) api->MemFree(m_pBootMap[s]);
        m_pBootMap[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_TI_XL_FFX3::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_TI_XL_FFX3>(p, 0); }

void BBMgr_TI_XL_FFX3::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_dwImage1Start = 0;
    m_dwImage2Start = 53;
    m_dwFSStart = 165;
    m_dwImage1Blocks = 52;
    m_dwImage2Blocks = 56;
    api->SFValueGet(m_pImage1StartName, &m_dwImage1Start);
    api->SFValueGet(m_pImage2StartName, &m_dwImage2Start);
    api->SFValueGet(m_pFSStartName, &m_dwFSStart);
    api->SFValueGet(m_pImage1BlocksName, &m_dwImage1Blocks);
    api->SFValueGet(m_pImage2BlocksName, &m_dwImage2Blocks);

    char msg[96];
    std::snprintf(msg, sizeof msg, "1st ptn, start at blk #%d, total #%d blks\n", int(m_dwImage1Start),
                  int(m_dwImage1Blocks));
    api->EvtLogPost(msg);
    std::snprintf(msg, sizeof msg, "2nd ptn, start at blk #%d, total #%d blks\n", int(m_dwImage2Start),
                  int(m_dwImage2Blocks));
    api->EvtLogPost(msg);
    std::snprintf(msg, sizeof msg, "FFX ptn, start at blk #%d\n", int(m_dwFSStart));
    api->EvtLogPost(msg);

    // Each image must also fit before the next area: its padding is what
    // is left between them.
    if (!(m_dwImage1Start < m_dwImage2Start && m_dwImage2Start < m_dwFSStart) ||
        u64(m_dwImage1Start) + m_dwImage1Blocks > m_dwImage2Start ||
        u64(m_dwImage2Start) + m_dwImage2Blocks > m_dwFSStart)
        ErrorThrow(553, __LINE__, kFile, "Image 1 followed by 2 then File System");
    m_dwImage1Padding = m_dwImage2Start - m_dwImage1Start - m_dwImage1Blocks;
    m_dwImage2Padding = m_dwFSStart - m_dwImage2Start - m_dwImage2Blocks;
    // The boot map has an entry for every block below the FS start.
    if (m_dwFSStart > m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "File System start beyond the device.");

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pBootMap[s]) m_pBootMap[s] = static_cast<u32*>(api->MemAlloc(m_dev_blocks * 4));
        if (!m_pBootMap[s]) ErrorThrow(553, __LINE__, kFile, "Malloc is not successful.");
        std::memset(m_pBootMap[s], 0, m_dev_blocks * 4);
    }
    for (u32 b = m_dwImage1Start + m_dwImage1Blocks; b < m_dwImage2Start; ++b) api->SectorSelSet(1, b, false);
    for (u32 b = m_dwImage2Start + m_dwImage2Blocks; b < m_dwFSStart; ++b) api->SectorSelSet(1, b, false);

    for (u32 s = 0; s < kMaxSockets; ++s) m_bb_listed[s] = 0;
    AllocPageBuffers();
    SetReserve(m_blk_bad_max);
    CheckLayout();
    // The BBM blocks follow the file-system blocks.
    if (u64(m_user_blocks) < u64(m_usRBABlkAmount) + m_dwFSStart)
        ErrorThrow(553, __LINE__, kFile, "File System start beyond the image blocks.");
    SelectBBMBlocks();
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dwFSStart) {
        Ffx3MapScheme::BlockNumTranslate(logical, phys);
        return;
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pBootMap[s]) ErrorThrow(32, __LINE__, kFile, "not intialized");
        phys[s] = m_pBootMap[s][logical];
    }
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32 q1 = 0, q2 = 0;
        for (u32 i = 0; m_bb_table[s] && i < m_bb_listed[s]; ++i) {
            const u32 b = m_bb_table[s][i].bad_block;
            if (b < m_dwImage2Start) ++q1;
            else if (b < m_dwFSStart) ++q2;
        }
        char msg[128];
        msg[0] = '\0';
        if (q1 > m_dwImage1Padding)
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n",
                          int(q1), int(SocketNumChange(s + 1)));
        else if (q2 > m_dwImage2Padding)
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n",
                          int(q2), int(SocketNumChange(s + 1)));
        if (msg[0]) FailSocket(s, msg, noneLeft);
    }
    if (noneLeft) return true;
    MapBlocks();
    return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
    struct Region {
        u32 first, count;
    };
    const Region regions[3] = {
        {0, m_dwImage1Start}, {m_dwImage1Start, m_dwImage1Blocks}, {m_dwImage2Start, m_dwImage2Blocks}};
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* map = m_pBootMap[s];
        if (!map) continue;
        for (u32 l = 0; l < m_dwFSStart; ++l) map[l] = 0;
        u64 cand = 0;
        for (const Region& r : regions) {
            // A region never starts below where the one before it ended, so
            // no two logical blocks share a physical block.
            if (cand < r.first) cand = r.first;
            for (u32 l = r.first; l < r.first + r.count; ++l) {
                while (cand < m_dev_blocks && IsListedBad(s, u32(cand))) ++cand;
                map[l] = cand < m_dev_blocks ? u32(cand) : m_dev_blocks - 1;
                ++cand;
            }
        }
    }
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
    const u32 N = MapEntries();
    u32* map = new (std::nothrow) u32[N];
    if (!map) ErrorThrow(553, __LINE__, kFile, "Malloc is not successful.");
    const u32 F = m_dev_blocks - m_dwFSStart;
    const u32 Rf = u32((u64(F) * 3) >> 7);
    // The block-size field holds the main-area bus words of one block; it
    // keeps their low 16 bits, bit 15 then carrying the parity.
    const MapHeader h{F - Rf, (m_page_size * m_pages_per_block) & 0xFFFFu, PageSizeField(), Rf};
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        WalkAndCheck(s, map, m_dwFSStart, true, noneLeft);
        WriteMapPages(s, map, h);
    }
    delete[] map;
    return noneLeft;
}

BB_SCHEME_REGISTER(0x8D, "TI X-Loader and FFX3.0", "BBMgr_TI_XL_FFX3.cpp", BBMgr_TI_XL_FFX3)
