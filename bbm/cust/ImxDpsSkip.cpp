#include "cust/ImxDpsSkip.h"

#include <cstring>

#include "os/ose.h"

namespace {
// Main-area offsets of the structure's fields.
constexpr u32 kOfsEntries = 96;
constexpr u32 kEntryStride = 48;
constexpr u32 kOfsTag = 4;
constexpr u32 kOfsBlock = 8;
constexpr u32 kOfsBlockWord = 52;
constexpr u32 kOfsBadCount = 68;
constexpr u32 kUnusedTag = 255;
const u8 kSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};
}  // namespace

ImxDpsSkip::ImxDpsSkip(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                       u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                       u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                       u32 bb_mark_offset, const char* file, u32 pagesInArea, u32 chunkSpare)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_file(file),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_page_sz_bytes),
      m_block_bytes(m_page_sz_bytes * m_pages_per_block),
      m_table{},
      m_tag{},
      m_entry_block{},
      m_work(nullptr),
      m_page_buf{},
      m_pagesInArea(pagesInArea),
      m_chunkSpare(chunkSpare),
      m_areaBytes(pagesInArea * m_page_sz_bytes) {}

ImxDpsSkip::~ImxDpsSkip() {
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api && m_table[s]) api->MemFree(m_table[s]);
        if (api && m_page_buf[s]) api->MemFree(m_page_buf[s]);
        m_table[s] = nullptr;
        m_page_buf[s] = nullptr;
    }
}

u32 ImxDpsSkip::PhysOffset(u32 logical) const {
    // Every 512 data bytes are followed by their chunk's spare bytes.
    return logical + (logical / 512u) * m_chunkSpare;
}

void ImxDpsSkip::Initialize() {
    BBMgr_Skip::Initialize();
    CheckGeometry();
    FlashProgAPI* api = Host();
    const u32 n = m_dev_blocks;
    // The four top blocks and the allowance must fit below the device end,
    // or every boundary below wraps.
    if (n < m_blk_bad_max + 5 || m_pagesInArea > m_pages_per_block)
        ErrorThrow(553, __LINE__, m_file, "Device too small for the DPS layout");

    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_table[s] = static_cast<u32*>(api->MemAlloc(n * sizeof(u32)));
        if (!m_table[s]) ErrorThrow(553, __LINE__, m_file, "No Enough memory allocated\n");
    }
    SelectBlocks();
    api->SectorSelApply();

    void* wb = nullptr;
    const u32 have = api->WorkBufGet(&wb);
    if (!wb || have < 5u * m_areaBytes) ErrorThrow(545, __LINE__, m_file, "Work buffer too small for DPS");
    m_work = static_cast<u8*>(wb);
    std::memset(Area(0), 0xFF, m_areaBytes);
    void* dst = Area(0);
    const u32 got = api->ImageDataGet(u32(ImageOffset(TopFirst(), 0)), &dst, m_areaBytes);
    // The structure must be in the image whole: a short one would leave
    // the boot ROM a half-written copy.
    if (got < m_areaBytes || !dst) ErrorThrow(553, __LINE__, m_file, "DPS pages missing in data file");
    if (dst != Area(0)) std::memmove(Area(0), dst, m_areaBytes);

    if (std::memcmp(Area(0), kSignature, sizeof kSignature) != 0) WrongSignature();

    for (u32 k = 0; k < kEntries; ++k) {
        const u32 at = kOfsEntries + kEntryStride * k;
        m_tag[k] = Get32(Area(0) + PhysOffset(at + kOfsTag));
        m_entry_block[k] = Get32(Area(0) + PhysOffset(at + kOfsBlock));
        if (m_tag[k] == kUnusedTag) continue;
        // The entry is rewritten with the socket's block of that logical
        // block: it must name an image block the scheme places.
        const u32 b = m_entry_block[k];
        if (b >= n || (b >= n - m_blk_bad_max && b < TopFirst()))
            ErrorThrowF(553, __LINE__, m_file, "DPS entry %u names block %u outside the image", unsigned(k),
                        unsigned(b));
    }
    EntriesRead();

    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_page_buf[s] = static_cast<u8*>(api->MemAlloc(m_page_bytes));
        if (!m_page_buf[s]) ErrorThrow(553, __LINE__, m_file, "No Enough memory allocated\n");
    }
}

void ImxDpsSkip::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, m_file, "assert failed: phys != NULL");
    for (u32 s = 0; s < kMaxSockets; ++s)
        phys[s] = (m_table[s] && logical < m_dev_blocks) ? m_table[s][logical] : kNoBlock;
}

u32 ImxDpsSkip::NumBlocksProgGet() { return m_dev_blocks; }

u32 ImxDpsSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void ImxDpsSkip::NewDevicesNotify() {
    BBMgr_Skip::NewDevicesNotify();
    // Every power-up starts again from the image's structure.
    if (m_work)
        for (u32 a = 1; a <= kMaxSockets; ++a) std::memcpy(Area(a), Area(0), m_areaBytes);
}

bool ImxDpsSkip::BadBlocksReadNotify() {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    const u32 n = m_dev_blocks;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* t = m_table[s];
        for (u32 b = 0; b < n; ++b) t[b] = kNoBlock;
        for (u32 l = 0; l < n - m_blk_bad_max; ++l) {
            const u32 p = SkipBlock(s, l, 0);
            t[l] = p < n ? p : kNoBlock;
        }
        // The top four logical blocks on the highest good blocks.
        u32 cand = n;
        for (u32 j = n; j-- > TopFirst();) {
            while (cand > 0 && IsListedBad(s, cand - 1)) --cand;
            if (cand == 0) break;
            t[j] = --cand;
        }
        u8* a = Area(s + 1);
        Put32(a + PhysOffset(kOfsBlockWord), t[ReserveFirst()]);
        Put32(a + PhysOffset(kOfsBadCount), m_bb_listed[s]);
        for (u32 k = 0; k < kEntries; ++k) {
            if (m_tag[k] == kUnusedTag) continue;
            Put32(a + PhysOffset(kOfsEntries + kEntryStride * k + kOfsBlock), t[m_entry_block[k]]);
        }
        PatchArea(a);
        CodeArea(a);
    }
    return false;
}

void ImxDpsSkip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
    if (block >= TopFirst() && block < m_dev_blocks && page < m_pagesInArea && m_work) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = Area(s + 1) + page * m_page_bytes;
    }
}
