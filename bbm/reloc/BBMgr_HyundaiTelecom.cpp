// Scheme 0xDA "HYUNDAI" (see BBMgr_HyundaiTelecom.h).
#include "reloc/BBMgr_HyundaiTelecom.h"

#include <cstdio>
#include <cstring>

#include "ecc/SmEcc512.h"
#include "os/ose.h"
#include "RbaLayout.h"

namespace {
const char kFile[] = "BBMgr_HyundaiTelecom.cpp";
// The block map's "no block on this socket".
constexpr u32 kNoBlock = 0xFFFFFFFFu;
constexpr u32 kEccSector = 512;

void Put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
}  // namespace

BBMgrHYUNDAI::~BBMgrHYUNDAI() {
    FlashProgAPI* api = m_flash_api_p;
    if (api)
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (m_mapPage[s]) api->MemFree(m_mapPage[s]);
            if (m_map[s]) api->MemFree(m_map[s]);
        }
    dbgprintf("BBMgrHYUNDAI: dtor\n");
}

BadBlockMgr* BBMgrHYUNDAI::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrHYUNDAI>(p, 0); }

u8* BBMgrHYUNDAI::Alloc(u32 bytes, const char* what) {
    u8* p = static_cast<u8*>(Host()->MemAlloc(bytes));
    if (!p) ErrorThrowF(553, __LINE__, kFile, "Allocation of HYUNDAI %s failed.", what);
    std::memset(p, 0xFF, bytes);
    return p;
}

void BBMgrHYUNDAI::Initialize() {
    FlashProgAPI* api = Host();
    const u32 D = m_dev_blocks;
    // The map blocks sit at fixed blocks the target knows (the top two of a
    // device of 1024 or 2048 blocks), and the map page is laid out for an
    // 8-bit page with a 64-byte spare image behind the main area: other
    // devices would put the map into the image or past the page.
    if (D != 1024 && D != 2048)
        ErrorThrowF(553, __LINE__, kFile, "HYUNDAI map blocks need a device of 1024 or 2048 blocks, not %u",
                    unsigned(D));
    if (m_dev_width != 8 || m_spare_sz_bytes < kSpareImage || m_mainarea_sz_bytes < kEccSector)
        ErrorThrow(553, __LINE__, kFile, "HYUNDAI map page needs an 8-bit device with a 64-byte spare area");

    m_dwRsvBlocks = (D / 1024) * 20;
    m_dwRsvStart = D - m_dwRsvBlocks - 2;
    m_dwUserStart = 0;
    m_dwRsvStartM1 = m_dwRsvStart - 1;
    m_mapBlock[0] = D - 2;
    m_mapBlock[1] = D - 1;
    m_dwPageBytes = m_page_sz_bytes;
    char msg[96];
    std::snprintf(msg, sizeof msg, "Device Total Blocks=%d, Reserved Area Blocks = %d", int(D), int(m_dwRsvBlocks));
    api->EvtLogPost(msg);
    std::snprintf(msg, sizeof msg, "User Block Start=%d", int(m_dwUserStart));
    api->EvtLogPost(msg);

    if (m_user_blocks > D) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrImageBlocks);
    if (m_dwUserStart >= D) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrUbaSize);
    if (u64(m_dwRsvStart) + m_dwRsvBlocks > D) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrRbaSize);
    if (m_dwUserStart >= m_dwRsvStart && u64(m_dwUserStart) <= u64(m_dwRsvStart) + m_dwRsvBlocks)
        ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrUbaInRba);

    if (m_blk_bad_max > m_dwRsvBlocks) m_blk_bad_max = m_dwRsvBlocks;
    BadBlockMgr::Initialize();

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_map[s]) m_map[s] = reinterpret_cast<u32*>(Alloc(4 * D, "block map"));
        if (!m_mapPage[s]) m_mapPage[s] = Alloc(m_dwPageBytes, "map page");
    }

    api->SectorSelSet(1, m_mapBlock[0], true);
    api->SectorSelSet(1, m_mapBlock[1], true);
    api->SectorSelApply();
    for (u32 b = m_dwRsvStart; b <= D - 3; ++b) api->SectorSelSet(1, b, false);
    api->SectorSelApply();
}

void BBMgrHYUNDAI::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 s = 0; s < kMaxSockets; ++s)
        phys[s] = (m_map[s] && logical < m_dev_blocks) ? m_map[s][logical] : kNoBlock;
}

u32 BBMgrHYUNDAI::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgrHYUNDAI::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrHYUNDAI::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    // The image's own checks apply to the map blocks too.
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (page != 0 || (block != m_mapBlock[0] && block != m_mapBlock[1])) return;
    dbgprintf("Map Block = %d\n", int(block));
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_mapPage[s];
}

bool BBMgrHYUNDAI::BadBlocksReadNotify() {
    const bool result = BadBlockMgr::BadBlocksReadNotify();
    if (!result) {
        MapBlocks();
        BMPBufferGenerate();
    }
    return result;
}

void BBMgrHYUNDAI::MapBlocks() {
    const u32 D = m_dev_blocks;
    const u32 S = m_dwRsvStart;
    char msg[96];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        BadBlkTable* t = m_bb_table[s];
        u32* map = m_map[s];
        if (!t || !map) continue;
        const u32 n = m_bb_listed[s];
        const int sock = int(SocketNumChange(s + 1));
        bool failed = false;
        m_stBadBlkInfo[s].tag = kTag;
        if (n > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "Not enough blocks for reserved %d on DUT%d \n", int(n), sock);
            FailSocketBadBlocks(s, msg);
            failed = true;
        }

        // Replacements downward from D - 3, stepping over bad blocks; the
        // count takes both the replacements and the bad blocks passed.
        // Only blocks above S are reserve blocks: a candidate that reaches
        // S gives no replacement (it would be a block of the image).
        u32 cand = D - 3, count = 0, i = 0;
        bool unreplaced = false;
        while (i < n && cand > S) {
            while (i < n && t[i].bad_block > S) ++i;
            if (i == n) break;
            while (cand > S && IsListedBad(s, cand)) {
                --cand;
                ++count;
            }
            if (cand <= S) break;
            t[i].repl_block = cand;
            dbgprintf("DUT%d: bad block %d -> %d\n", sock, int(t[i].bad_block), int(cand));
            --cand;
            ++count;
            ++i;
        }
        for (; i < n; ++i)
            if (t[i].bad_block <= S) unreplaced = true;
        m_stBadBlkInfo[s].dwBadBlkCnt = u16(count);
        if (unreplaced && !failed) {
            for (u32 j = 0; j < n; ++j)
                if (t[j].bad_block <= S && t[j].repl_block == 0) {
                    std::snprintf(msg, sizeof msg, "No good reserved block for bad block %d on DUT%d \n",
                                  int(t[j].bad_block), sock);
                    break;
                }
            FailSocketBadBlocks(s, msg);
            failed = true;
        }

        // Every block to itself, a bad block to its replacement.  A bad
        // block without one (in the reserve, or left over) gets no block
        // rather than block 0.
        for (u32 k = 0; k < D; ++k) map[k] = k;
        for (u32 j = 0; j < n; ++j)
            if (t[j].bad_block < D) map[t[j].bad_block] = t[j].repl_block ? t[j].repl_block : kNoBlock;

        for (u32 m = 0; m < 2; ++m) {
            const u32 phys = MapBlockPhys(m);
            if (IsListedBad(s, phys)) {
                std::snprintf(msg, sizeof msg, "Not enough blocks for bad block table area %d on DUT%d \n",
                              int(phys), sock);
                if (!failed) FailSocketBadBlocks(s, msg);
                failed = true;
            }
            map[m_mapBlock[m]] = phys;
        }
        for (u32 k = 0; k < D; ++k)
            if (map[k] != k) dbgprintf("DUT%d: logical %d -> physical %d\n", sock, int(k), int(map[k]));
    }
}

void BBMgrHYUNDAI::BMPBufferGenerate() {
    const u32 D = m_dev_blocks;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* pg = m_mapPage[s];
        const BadBlkTable* t = m_bb_table[s];
        if (!pg || !t) continue;
        std::memset(pg, 0xFF, m_dwPageBytes);
        pg[0] = u8(kTag >> 8);
        pg[1] = u8(kTag);
        Put16(pg + 2, m_stBadBlkInfo[s].dwBadBlkCnt);
        // One 4-byte slot per stored bad block (the main area holds them:
        // at most m_blk_bad_max + 1 = R + 1 of them); the entries fill them
        // in table order, the slots of the map blocks stay 0xFF.
        u8* e = pg + 4;
        for (u32 j = 0; j < m_bb_listed[s]; ++j) {
            if (t[j].bad_block >= D - 2) continue;
            Put16(e, t[j].bad_block);
            Put16(e + 2, t[j].repl_block);
            e += 4;
        }
        u8 spare[kSpareImage];
        std::memset(spare, 0xFF, sizeof spare);
        SetSpareAreaValues(pg, spare);
        std::memcpy(pg + m_page_size, spare, sizeof spare);
        dbgprintf("DUT%d map page:", int(SocketNumChange(s + 1)));
        for (u32 k = 0; k < 160; ++k) dbgprintf(" %02X", pg[k]);
        dbgprintf("\nspare:");
        for (u32 k = 0; k < kSpareImage; ++k) dbgprintf(" %02X", pg[m_page_size + k]);
        dbgprintf("\n");
    }
}

void BBMgrHYUNDAI::Calculate_ECC(const u8* data, u8* out) {
    EccGen_S(const_cast<u8*>(data), out);
}

void BBMgrHYUNDAI::SetSpareAreaValues(const u8* page, u8* spare) { Calculate_ECC(page, spare + kEccAt); }

BB_SCHEME_REGISTER(0xDA, "HYUNDAI", "BBMgr_HyundaiTelecom.cpp", BBMgrHYUNDAI)
