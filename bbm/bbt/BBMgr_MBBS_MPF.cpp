/*
 * Gives each logical block a physical block per socket, by a strategy chosen from the partition it
 * lies in, and withholds page data where a socket has none. Initialize reads the partitions and
 * both boundaries and allocates the per-socket maps and flag arrays, so it has to run before the
 * other steps. BadBlocksReadNotify then rebuilds the maps through MapBlocks and its three
 * branches. BlockNumTranslate and PageDataGet only look those maps up, so they follow the latest
 * rebuild.
 */
#include "bbt/BBMgr_MBBS_MPF.h"

#include "os/ose.h"
#include "PskipCommon.h"
#include "SpecialBBmark.h"

namespace {
const char kFile[] = "BBMgr_MBBS_MPF";
const MbbsPartition::Lines kLines = {222, 227, 721, 722};
}  // namespace

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() {
    dbgprintf("BBMgr_MBBS_MPF: dtor\n");
    FreeAll();
}

void BBMgr_MBBS_MPF::FreeAll() {
    // The member pointer can be null here, so the release falls back to the global API object.
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    MbbsPartition::FreeSocketArrays(api, m_dwBlockMap, m_pBadBlockFlags);
    pskip::FreeHost(api, m_pSpecialBBmark);
}

BadBlockMgr* BBMgr_MBBS_MPF::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MBBS_MPF>(p, 0); }

void BBMgr_MBBS_MPF::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_part.Read(api, kFile, kLines, false);
    for (u32 i = 0; i < 2; ++i) {
        m_dwBbsPartition[i] = MbbsReadBbs(api, kFile, i, int(i));
        api->SectorSelApply();
    }
    // Partitions of the later strategies follow those of the earlier.
    if (m_dwBbsPartition[1] < m_dwBbsPartition[0])
        ErrorThrow(553, __LINE__, kFile, "ALG_MBBS: BBS 1 partition is below ALG_MBBS: BBS 0 partition.");
    m_part.RequireDefined(api, kFile, m_dwBbsPartition[0], "the identity strategy");
    m_part.RequireDefined(api, kFile, m_dwBbsPartition[1], "the pair strategy");
    m_part.DeselectGaps(api, m_dev_blocks);

    MbbsPartition::AllocSocketArrays(api, kFile, m_dev_blocks, m_dwBlockMap, m_pBadBlockFlags);
    // A second Initialize keeps the mark table that already exists instead of building another
    // over the pointer.
    if (!m_pSpecialBBmark)
        SpecialBBmark::BuildFromSettings(api, m_pSpecialBBmark, m_spare_sz, m_page_size, m_dev_width, kFile);
}

void BBMgr_MBBS_MPF::BlockNumTranslate(u32 b, u32* phys) {
    MbbsPartition::Translate(m_flash_api_p, kFile, b, phys, m_dwBlockMap, m_dev_blocks);
}

u32 BBMgr_MBBS_MPF::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_MBBS_MPF::NumBlocksReadGet() { return BBMgr_Skip::NumBlocksReadGet(); }

// The base call fills mode and data first; entries of mapped sockets stay as it left them. The
// range check has to come before the map lookups, which are indexed by block. Mode changes to
// per-socket as soon as one socket has no block, since its null entry must differ from the others.
void BBMgr_MBBS_MPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!MbbsPartition::Unmapped(m_dwBlockMap, s, block)) continue;
        mode = DATA_MODE_PER_SOCKET;
        data[s] = nullptr;
    }
}

bool BBMgr_MBBS_MPF::BadBlocksReadNotify() {
    // When the base checks already fail, the maps are not rebuilt.
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // No socket left after the mapping fails the power-up as the base
    // checks do.
    return MapBlocks();
}

bool BBMgr_MBBS_MPF::MapBlocks() {
    // Failures are collected rather than returned at once, so the remaining strategies and sockets
    // still get their maps.
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        MbbsPartition::ResetSocket(m_flash_api_p, kFile, *this, s, m_dev_blocks, m_dwBlockMap, m_pBadBlockFlags);
        // The three ranges join without gap or overlap. With both boundaries at 2, partitions 0..2
        // stay in place, the pair range 3..2 is empty and skipping starts at 3.
        if (MapBlocks_Branch1(s, 0, m_dwBbsPartition[0])) noneLeft = true;
        if (MapBlocks_Branch2(s, m_dwBbsPartition[0] + 1, m_dwBbsPartition[1])) noneLeft = true;
        if (MapBlocks_Branch3(s, m_dwBbsPartition[1] + 1)) noneLeft = true;
    }
    return noneLeft;
}

bool BBMgr_MBBS_MPF::MapBlocks_Branch1(u32 s, int first, int last) {
    const u8* bad = m_pBadBlockFlags[s];
    u32* map = m_dwBlockMap[s];
    for (int p = first < 0 ? 0 : first; p <= last && p < int(MbbsPartition::kSlots); ++p) {
        u64 start = 0, end = 0;
        u32 good = 0;
        if (m_part.InPlaceRange(kFile, __LINE__, u32(p), m_dev_blocks, start, end)) {
            for (u64 b = start; b <= end; ++b) {
                if (bad[b]) continue;
                map[b] = u32(b);
                ++good;
            }
        }
        // A range that was refused and a range without a good block both end here with a count of
        // 0. The later partitions of this strategy are then left unmapped on the socket.
        if (good == 0) return MbbsPartition::FailPartition(Host(), u32(p), s);
    }
    return false;
}

bool BBMgr_MBBS_MPF::MapBlocks_Branch2(u32 s, int first, int last) {
    const u8* bad = m_pBadBlockFlags[s];
    u32* map = m_dwBlockMap[s];
    for (int p = first < 0 ? 0 : first; p <= last && p < int(MbbsPartition::kSlots); ++p) {
        u64 start = 0, end = 0;
        u32 pairs = 0;
        if (m_part.InPlaceRange(kFile, __LINE__, u32(p), m_dev_blocks, start, end)) {
            // Pairs are counted from the partition's start, not from even block numbers: a start
            // of 5 gives (5, 6), (7, 8).
            for (u64 b = start; b <= end; b += 2) {
                // The second block of the last pair of an odd-sized
                // partition lies beyond it: it must be good for the pair to
                // count, but it stays the next partition's.
                const u64 b2 = b + 1;
                // The bound on b2 is tested before its flag is read, as the partition may end at
                // the device's last block.
                if (bad[b] || b2 >= m_dev_blocks || bad[b2]) continue;
                map[b] = u32(b);
                // For a partition 10..12 the last pair is (12, 13): block 13 has to be good, yet
                // only 12 is mapped here.
                if (b2 <= end) map[b2] = u32(b2);
                ++pairs;
            }
        }
        if (pairs == 0) return MbbsPartition::FailPartition(Host(), u32(p), s);
    }
    return false;
}

bool BBMgr_MBBS_MPF::MapBlocks_Branch3(u32 s, int first) {
    return m_part.MapSkip(Host(), kFile, kLines, *this, s, first, m_dwBlockMap[s], m_dev_blocks);
}

bool BBMgr_MBBS_MPF::HasSpecialBBmark() { return true; }

u16* BBMgr_MBBS_MPF::GetSpecialBBmark() { return m_pSpecialBBmark; }

bool BBMgr_MBBS_MPF::BBMDisturbBlankCheck() { return true; }

BB_SCHEME_REGISTER(0xF3, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF.cpp", BBMgr_MBBS_MPF)
