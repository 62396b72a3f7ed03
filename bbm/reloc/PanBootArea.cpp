/*
 * Looks the geometry up in a small table to get a boot area of N blocks whose top R blocks are the
 * reserve, and keeps one logical-to-physical block map per socket. The maps start as the identity;
 * BadBlocksReadNotify rebuilds them from the base class's bad-block lists, and BlockNumTranslate
 * then only reads them. CheckGeometry belongs before construction, because the constructor itself
 * accepts an unknown geometry and ends up with an area of 0 blocks.
 */
#include "reloc/PanBootArea.h"

#include "os/ose.h"

namespace {
struct BootRow {
    u32 pageWords, pagesPerBlock, blocks, reserve;
};
// The reserve is part of the area: 2048-word pages with 64 pages per block give 512 blocks, of
// which 512 - 32 = 480 can hold the image.
constexpr BootRow kRows[] = {{512, 32, 1024, 32}, {2048, 64, 512, 32}, {4096, 64, 256, 16}};
constexpr u32 kNoBlock = 0xFFFFFFFFu;
}  // namespace

// Leaves blocks and reserve untouched when no row matches; the constructor relies on this to keep
// its zeros.
bool PanBootArea::findNumBootBlocks(u32 pageWords, u32 pagesPerBlock, u32& blocks, u32& reserve) {
    for (const BootRow& r : kRows)
        if (r.pageWords == pageWords && r.pagesPerBlock == pagesPerBlock) {
            blocks = r.blocks;
            reserve = r.reserve;
            return true;
        }
    return false;
}

void PanBootArea::CheckGeometry(BB_SCHEME_PARAMS* p, const char* file) {
    u32 n = 0, r = 0;
    if (!p) ExcErrorMsg(32, __LINE__, file, "assert failed: p != NULL");
    if (!findNumBootBlocks(p->page_size, p->pages_per_block, n, r))
        ExcErrorMsg(40, __LINE__, file, "Device with these parameters is not found in table");
    // A boot area larger than the device would be translated to blocks the
    // device does not have.
    if (n > p->dev_blocks) ExcErrorMsg(40, __LINE__, file, "Device with these parameters is not found in table");
}

PanBootArea::PanBootArea(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                         u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                         u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                         u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_boot_blocks(0),
      m_boot_reserve(0),
      m_boot_map{} {
    findNumBootBlocks(page_size, pages_per_block, m_boot_blocks, m_boot_reserve);
    for (u32*& m : m_boot_map) {
        m = new u32[m_boot_blocks ? m_boot_blocks : 1];
        for (u32 j = 0; j < m_boot_blocks; ++j) m[j] = j;
    }
}

PanBootArea::~PanBootArea() {
    for (u32*& m : m_boot_map) {
        delete[] m;
        m = nullptr;
    }
}

void PanBootArea::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    // The loop runs to the end of the device, not of the area, so the reserve and all blocks above
    // it are deselected.
    for (u32 b = m_boot_blocks - m_boot_reserve; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
}

u32 PanBootArea::NumBlocksProgGet() {
    const u32 area = m_boot_blocks - m_boot_reserve;
    return m_user_blocks < area ? m_user_blocks : area;
}

u32 PanBootArea::NumBlocksReadGet() { return NumBlocksProgGet(); }

void PanBootArea::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, File(), "assert failed: phys != NULL");
    // The maps only cover the boot area.
    if (logical >= m_boot_blocks) ErrorThrow(40, __LINE__, File(), nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_boot_map[s][logical];
}

bool PanBootArea::BadBlocksReadNotify() {
    bool result = BadBlockMgr::BadBlocksReadNotify();
    FlashProgAPI* api = Host();
    const u32 N = m_boot_blocks, low = m_boot_blocks - m_boot_reserve;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // Sockets outside the active mask count as failed from the start, so a shortage of good
        // blocks in them cannot end the job.
        bool failed = !(active & (1u << s));
        if (OverLimit(s)) {
            if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1)) result = true;
            failed = true;
        }
        const BadBlkTable* list = m_bb_table[s];
        const u32 n = list ? m_bb_listed[s] : 0;
        u32* map = m_boot_map[s];
        for (u32 j = 0; j < N; ++j) map[j] = j;
        for (u32 k = 0; k < n; ++k) {
            const u32 j = list[k].bad_block;
            // Bad blocks inside the reserve get no replacement; the walk below merely steps over
            // them. With the list ascending they come last, so k numbers the replaced blocks 0, 1,
            // 2 and so on.
            if (j >= low) continue;
            u32 f = N - 1 - k;
            // Walking the list from its highest block down lets one pass skip the bad blocks at or
            // above f. With N = 512 and bad blocks 5, 9 and 510, block 5 gets 511; block 9 starts
            // at 510, finds it bad and gets 509.
            for (u32 i = n; i-- > 0;) {
                const u32 g = list[i].bad_block;
                if (g < N && g >= f) --f;
            }
            // Below low the candidate would be an image block; f >= N catches an unsigned wrap
            // below zero.
            if (f < low || f >= N) {
                // A socket already out of the job must not stop the others:
                // it gets no blocks at all.
                if (failed) {
                    for (u32 b = 0; b < N; ++b) map[b] = kNoBlock;
                    break;
                }
                ErrorThrow(40, __LINE__, File(), "Too many bad blocks in Device");
            }
            map[j] = f;
        }
    }
    return result;
}
