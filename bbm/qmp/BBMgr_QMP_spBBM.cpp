/*
 * Detects bad blocks by reading chosen main-area bytes in chosen pages of a block. Initialize
 * takes the position and size of the mark from the settings and allocates a table with one byte
 * per block. A scan then clears the table, gets a compare pattern for each page, and folds each
 * page's result into the block's byte. BB_GetBadBlockInfo copies the finished table out, so it has
 * data only after Initialize and a scan.
 */
#include "qmp/BBMgr_QMP_spBBM.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_QMPwithSpecialBBM";
}

// The mark defaults to one bus word: dev_width / 8 gives 1 byte on 8-bit devices and 2 on 16-bit
// ones.
BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                 u32 blk_bad_max, u32 page_size, u32 spare_size,
                                 FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                 u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_QualcommMPF(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size,
                        spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                        die_area_end, die_data_end, dev_area_size, bb_mark_offset),
      m_usBBMBytes(u16(dev_width / 8u)) {
    dbgprintf("BBMgr_QMP_spBBM construct\n");
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
    dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
    delete[] m_BBTable;
    m_BBTable = nullptr;
}

BadBlockMgr* BBMgr_QMP_spBBM::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QMP_spBBM>(p, 0);
}

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    // A repeated Initialize keeps the table it already has, so nothing leaks.
    if (!m_BBTable) {
        m_BBTable = new (std::nothrow) u8[m_dev_blocks ? m_dev_blocks : 1]();
        if (!m_BBTable) ErrorThrow(553, __LINE__, kFile, "Not Enough Available Memory., NULL == m_BBTable\n");
    }
    FlashProgAPI* api = Host();
    // Each value only within its bound against what is already settled.
    u32 v = 0;
    // A missing or out-of-range setting leaves the default in place. The first page must be
    // settled before the page count: with 64 pages per block and first page 62, a count of 2 is
    // taken and 3 is ignored.
    if (api->SFValueGet("BBM location Page within Block", &v) && v < m_pages_per_block) m_usBBMPageInBlock = u16(v);
    if (api->SFValueGet("BBM location Pages", &v) && v <= m_pages_per_block - m_usBBMPageInBlock) m_usBBMPages = u16(v);
    if (api->SFValueGet("BBM location in Main Area", &v) && v < m_page_size) m_usBBMColumn = u16(v);
    // The column counts bus words but the mark counts bytes, hence the word size factor: 1024-word
    // pages with column 1022 and 2-byte words leave room for 4 bytes.
    if (api->SFValueGet("BBM bytes in Main Area", &v) && u64(v) <= u64(m_page_size - m_usBBMColumn) * m_dev_word_size)
        m_usBBMBytes = u16(v);
    // The built-in two pages must not run past the block when the first
    // page is the block's last.
    if (u32(m_usBBMPageInBlock) + m_usBBMPages > m_pages_per_block)
        m_usBBMPages = u16(m_pages_per_block - m_usBBMPageInBlock);
    // The bytes of the mark must stay inside the main area.
    if (u64(m_usBBMBytes) > u64(m_page_size - m_usBBMColumn) * m_dev_word_size)
        m_usBBMBytes = u16((m_page_size - m_usBBMColumn) * m_dev_word_size);

    char text[160];
    api->EvtLogPost("If use the BBM specified BBM detection, then:\n");
    std::snprintf(text, sizeof text,
                  "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                  int(m_usBBMColumn), int(m_usBBMBytes));
    api->EvtLogPost(text);
    std::snprintf(text, sizeof text, "In page #%d to #%d, (0 based) of each block\n", int(m_usBBMPageInBlock),
                  int(m_usBBMPageInBlock) + int(m_usBBMPages) - 1);
    api->EvtLogPost(text);
    api->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
    // Needed before each scan, because the page results are ORed into the table and old marks
    // would otherwise remain.
    if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
    return 1;
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int) { return m_usBBMPages; }

// Takes the caller's line number so that the error points to the caller and not to this helper.
void BBMgr_QMP_spBBM::CheckWidth(u16 line) const {
    if (m_dev_width != 8 && m_dev_width != 16) ErrorThrow(553, line, kFile, "DEVICE WIDTH not supported!\n");
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, u16* expect, u16* mask) {
    CheckWidth(__LINE__);
    page = int(m_usBBMPageInBlock) + index;
    // Expect erased everywhere and ignore every bit of the main area but
    // the mark's.
    const u32 words = m_page_size;
    for (u32 w = 0; w < words; ++w) {
        expect[w] = 0xFFFF;
        mask[w] = 0xFFFF;
    }
    if (m_dev_width == 8) {
        // The device's byte arrives in the low byte of each read word.
        for (u32 i = 0; i < m_usBBMBytes; ++i) mask[m_usBBMColumn + i] = 0xFF00;
    } else {
        u32 last = 0;
        // Two mark bytes share a word. With column 0 and 3 bytes, words 0 and 1 are opened for
        // comparison, and the odd count then closes the high byte of word 1 again.
        for (u32 i = 0; i < m_usBBMBytes; i += 2) {
            last = m_usBBMColumn + i / 2u;
            mask[last] = 0x0000;
        }
        if (m_usBBMBytes & 1u) mask[last] = 0xFF00;
    }
    return 1;
}

int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, u16* result) {
    CheckWidth(__LINE__);
    u16 m = 0;
    if (m_dev_width == 8) {
        for (u32 i = 0; i < m_usBBMBytes; ++i) m = u16(m | result[m_usBBMColumn + i]);
    } else {
        // Visits the same words as the query: an odd byte count still includes its last, half-used
        // word.
        for (u32 i = 0; i < m_usBBMBytes; i += 2) m = u16(m | result[m_usBBMColumn + i / 2u]);
    }
    m &= 0xF;
    // ORed so that one bad page marks the block, whatever its other pages show.
    if (m_BBTable && block >= 0 && u32(block) < m_dev_blocks) m_BBTable[block] = u8(m_BBTable[block] | m);
    // No socket is settled early: every chosen page is read.
    return m;
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(u8* info) {
    // Returns false and leaves the buffer untouched while there is no table; otherwise the
    // caller's buffer must hold m_dev_blocks bytes.
    if (!info || !m_BBTable) return false;
    std::memcpy(info, m_BBTable, m_dev_blocks);
    return true;
}

BB_SCHEME_REGISTER(0xDB, "QMP with Special BB Mark", "BBMgr_QMPwithSpecialBBM.cpp", BBMgr_QMP_spBBM)
