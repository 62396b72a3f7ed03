#include "BBMgr_None.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_None";
// Main-area words of the large-page devices whose factory mark sits at
// spare column 48 when "Bad Block Marker Offset" is 1.
constexpr u32 kLargePageWords = 2048;
constexpr u32 kLargePageMarkColumn = 48;
}  // namespace

BBMgr_None::BBMgr_None(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                  flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                  die_data_end, dev_area_size, bb_mark_offset) {
    u32 markOffset = 0;
    if (Host()->SFValueGet("Bad Block Marker Offset", &markOffset) && markOffset == 1) {
        if (m_page_size != kLargePageWords)
            ErrorThrow(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = kLargePageMarkColumn;
    }
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_None>(p, 0); }

void BBMgr_None::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    // A block the device does not have would be addressed through the
    // wrapped row address, i.e. some other block: refuse it.
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = logical;
}

u32 BBMgr_None::NumBlocksProgGet() { return m_dev_blocks < m_user_blocks ? m_dev_blocks : m_user_blocks; }

// Only blocks the device has can be read back; an image larger than the
// device is read as far as the device goes.
u32 BBMgr_None::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_None::BadBlocksReadNotify() { return false; }

BB_SCHEME_REGISTER(0x0, "None", "BBMgr_None.cpp", BBMgr_None)
