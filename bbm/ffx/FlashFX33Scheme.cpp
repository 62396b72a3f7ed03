// The FlashFX 3.3 reserved-area scheme body (see FlashFX33Scheme.h).
#include "ffx/FlashFX33Scheme.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kNoMemory[] = "NO enough memory gotten\n";
}  // namespace

FlashFX33Scheme::~FlashFX33Scheme() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        delete[] m_pHeader[s];
        m_pHeader[s] = nullptr;
        delete[] m_pPageBuffer[s];
        m_pPageBuffer[s] = nullptr;
    }
}

// Sizes the reserve, checks the layout, runs the base Initialize, then allocates the buffers and
// adjusts the block selection. The reserve comes first because the header size, the checks and the
// selection all derive from it.
void FlashFX33Scheme::Initialize() {
    FlashProgAPI* api = Host();
    const char* const file = SchemeVariant().file;
    const u32 D = m_dev_blocks;
    const u32 U = m_user_blocks;
    // The product is taken in 64 bits so that a large device cannot overflow it. D = 4096 at 24
    // per 1024 gives m = 96, hence 98 reserved blocks and a header of 48 + 4 * 98 = 440 bytes.
    u32 m = u32((u64(D) * SchemeVariant().reservePer1024) >> 10);
    u32 v = 0;
    // A setting of D or more is ignored and the computed share stays; 0 is accepted and leaves
    // just the two extra blocks.
    if (api->SFValueGet("BB: max allowed", &v) && v < D) m = v;
    m_blk_bad_max = m;
    m_ReservedAreaBlocks = m + 2;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", m, m_ReservedAreaBlocks);
    m_dwSerialNumber = 0;
    api->SFValueGet("Serial Number", &m_dwSerialNumber);
    OwnSettingsRead();
    dbgprintf("Serial Number = 0x%X\n", m_dwSerialNumber);

    // The layout needs the header block inside the image, the reserved area
    // inside the device and the header inside one block.
    if (U > D) ErrorThrow(553, __LINE__, file, "Image blks exceed device blks");
    // Later code subtracts m + 2 from D without a sign, so a larger reserve would wrap around.
    if (u64(m) + 2 > D) ErrorThrow(553, __LINE__, file, "RBA area exceeds device size.");
    if (U < SchemeVariant().headerFromTop) ErrorThrow(553, __LINE__, file, "Image too small for the header block");
    const u32 HB = ffx33::HeaderBytes(m_ReservedAreaBlocks);
    // The zero test must stand first because the size is the divisor. HB / B is the highest page
    // index the header can reach, so it has to be below the page count.
    if (m_mainarea_sz_bytes == 0 || HB / m_mainarea_sz_bytes >= m_pages_per_block)
        ErrorThrow(553, __LINE__, file, "Header does not fit the header block");
    OwnLayoutCheck();

    BadBlockMgr::Initialize();

    m_dwHeaderBytes = HB;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // The extra page of FF behind the header lets PageDataGet copy a full main area from the
        // last header page without reading past the buffer.
        if (!m_pHeader[s]) m_pHeader[s] = new (std::nothrow) u8[HB + m_page_sz_bytes];
        if (!m_pPageBuffer[s]) m_pPageBuffer[s] = new (std::nothrow) u8[m_page_sz_bytes];
        if (!m_pHeader[s] || !m_pPageBuffer[s]) ErrorThrow(553, __LINE__, file, kNoMemory);
        std::memset(m_pHeader[s], 0xFF, HB + m_page_sz_bytes);
        std::memset(m_pPageBuffer[s], 0xFF, m_page_sz_bytes);
    }

    char text[320];
    if (U < D) {
        std::snprintf(text, sizeof text,
                      "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                      "Please note the block#%dth within your data file have to be empty, otherwise this BBM "
                      "CANNOT work properly!\n",
                      int(U), int(D), int(HeaderLogical()));
        api->EvtLogPost(text);
    }
    std::snprintf(text, sizeof text,
                  "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block "
                  "reserved area!\n",
                  int(D - m), int(D - 1));
    api->EvtLogPost(text);

    for (u32 i = 0; i < m; ++i) {
        const u32 f = D - 1 - i;
        // Reserved blocks that the image also covers are deselected so that image data does not
        // overwrite replacements. With D = U = 1024 and m = 24 these are 1023 down to 1000, except
        // the header's logical block.
        if (f < U && f != HeaderLogical()) api->SectorSelSet(1, f, false);
    }
    // The header travels as the data of this image block, so it is selected whatever the user
    // chose.
    api->SectorSelSet(1, HeaderLogical(), true);
    api->SectorSelApply();
    api->EvtLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

// For each socket, picks the two header blocks, then the replacements that must avoid them, and
// finally has the headers built from both. Returns true when no socket is left in the job.
bool FlashFX33Scheme::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const u32 D = m_dev_blocks;
    const u32 top = D - m_blk_bad_max;
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets && !noneLeft; ++s) {
        const ffx33::BadList list{m_bb_table[s], m_bb_listed[s]};
        char msg[96];
        bool failed = false;

        const ffx33::ReserveLayout layout{D, m_blk_bad_max, m_user_blocks, HeaderLogical(), {0, 0}};
        // A header block must be one the image does not program itself
        // (possible only with a reserve of one block or none).
        bool lowered = false;
        // The search runs from the top, so with 1023 bad in a 1024-block device this becomes 1022
        // and the second header block 1021.
        m_HeaderPhyBlockNext[s] = ffx33::HighestGood(list, D - 1, &lowered);
        // A lowered block may not sink to top itself, since the second header block still has to
        // lie beneath it and may go no lower than top.
        if ((lowered && m_HeaderPhyBlockNext[s] <= top) || ffx33::ImageUses(layout, m_HeaderPhyBlockNext[s])) {
            std::snprintf(msg, sizeof msg, "FAILED to found m_HeaderPhyBlockNext at dut%d", int(s));
            failed = true;
            if (FailSocketBadBlocks(s, msg)) noneLeft = true;
        }
        m_HeaderPhyBlock[s] = ffx33::HighestGood(list, m_HeaderPhyBlockNext[s] - 1, &lowered);
        if (!noneLeft && ((lowered && m_HeaderPhyBlock[s] < top) || ffx33::ImageUses(layout, m_HeaderPhyBlock[s]))) {
            std::snprintf(msg, sizeof msg, "FAILED to found m_HeaderPhyBlock at dut%d", int(s));
            failed = true;
            if (FailSocketBadBlocks(s, msg)) noneLeft = true;
        }
        if (noneLeft) break;

        const ffx33::ReserveLayout withHeaders{D, m_blk_bad_max, m_user_blocks, HeaderLogical(),
                                               {m_HeaderPhyBlock[s], m_HeaderPhyBlockNext[s]}};
        u32 badAt = 0;
        // A socket that failed above still gets its replacements worked out, but is not failed
        // again for lack of room.
        if (!ffx33::AssignReplacements(list, withHeaders, &badAt) && !failed) {
            std::snprintf(msg, sizeof msg, "No free reserved block to replace bad block %u at dut%d", badAt,
                          int(s));
            if (FailSocketBadBlocks(s, msg)) noneLeft = true;
        }
    }
    if (noneLeft) return true;
    return BMPBufferGenerate() != 0;
}

// Needs the header blocks and every repl_block already set by BadBlocksReadNotify.
int FlashFX33Scheme::BMPBufferGenerate() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pHeader[s]) ErrorThrow(553, __LINE__, SchemeVariant().file, kNoMemory);
        const ffx33::BadList list{m_bb_table[s], m_bb_listed[s]};
        const ffx33::HeaderFields f{m_dev_blocks,         m_ReservedAreaBlocks,      m_pages_per_block,
                                    m_mainarea_sz_bytes,  m_dwSerialNumber,          HeaderNamed(s),
                                    {m_HeaderPhyBlock[s], m_HeaderPhyBlockNext[s]}};
        ffx33::BuildHeader(m_pHeader[s], f, list);
        // The driver reads the header in its own byte order.
        if (m_dev_width == 16) BBMgr_SwapEndian(m_pHeader[s], m_dwHeaderBytes, nullptr, 16);
    }
    return 0;
}

void FlashFX33Scheme::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, SchemeVariant().file, "assert failed: phys != NULL");
    // Tested before the bad block table, so the header goes to its chosen block even if this
    // logical block is itself listed as bad.
    if (logical == HeaderLogical()) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = HeaderTarget(s);
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n", int(phys[0]),
                  int(phys[1]), int(phys[2]), int(phys[3]));
        return;
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = logical;
        for (u32 i = 0; m_bb_table[s] && i < m_bb_listed[s]; ++i) {
            if (m_bb_table[s][i].bad_block != logical) continue;
            // A bad block that found no room keeps its own number.
            if (m_bb_table[s][i].repl_block) phys[s] = m_bb_table[s][i].repl_block;
            break;
        }
    }
}

// The header takes the place of an image block, so it adds nothing to the count.
u32 FlashFX33Scheme::NumBlocksProgGet() { return m_user_blocks; }

u32 FlashFX33Scheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

// Lets the base class deliver the page, then replaces the main area of header pages with the
// socket's header. The mode becomes per socket because each header records that socket's own bad
// blocks.
void FlashFX33Scheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (!IsHeaderPage(block, page)) return;
    mode = DATA_MODE_PER_SOCKET;
    const u32 B = m_mainarea_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pPageBuffer[s] || !m_pHeader[s]) ErrorThrow(553, __LINE__, SchemeVariant().file, kNoMemory);
        // The whole page is copied first so the spare bytes of the delivered page survive; only
        // the main area is then overwritten, and the delivered buffer stays unchanged.
        std::memcpy(m_pPageBuffer[s], data[s], m_page_sz_bytes);
        // With B = 2048, page 1 takes header bytes 2048 to 4095; whatever lies past the header's
        // end is FF.
        std::memcpy(m_pPageBuffer[s], m_pHeader[s] + page * B, B);
        HeaderPagePatch(m_pPageBuffer[s]);
        data[s] = m_pPageBuffer[s];
    }
}

// Nothing to rebuild: the header is made from settings, geometry and bad blocks, not from image
// data.
void FlashFX33Scheme::NewImageDataNotify() {}
