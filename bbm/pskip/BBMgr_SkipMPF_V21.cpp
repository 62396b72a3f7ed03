#include "pskip/BBMgr_SkipMPF_V21.h"

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition_V21";
// Beyond a 2048-block device: no pairing unless the job names a range.
constexpr u32 kDefaultRangeStart = 509;
constexpr u32 kDefaultRangeEnd = 3708;
}  // namespace

BBMgr_SkipMPF_V21::BBMgr_SkipMPF_V21(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                     u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                     u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                     u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_part(28),
      m_pSpecialBBmark(nullptr),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_dwSpecialRangeStart(kDefaultRangeStart),
      m_dwSpecialRangeEnd(kDefaultRangeEnd) {}

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() {
    dbgprintf("BBMgr_SkipMPF_V21: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
    pskip::FreeHost(api, m_pSpecialBBmark);
}

BadBlockMgr* BBMgr_SkipMPF_V21::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SkipMPF_V21>(p, 0);
}

void BBMgr_SkipMPF_V21::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_dwSpecialRangeStart = kDefaultRangeStart;
    m_dwSpecialRangeEnd = kDefaultRangeEnd;
    api->SFValueGet("SWP: Special Range Start Block", &m_dwSpecialRangeStart);
    api->SFValueGet("SWP: Special Range End Block", &m_dwSpecialRangeEnd);
    // An end before the start would make the block count wrap.
    if (u64(m_dwSpecialRangeEnd) + 1 < m_dwSpecialRangeStart)
        ErrorThrow(553, __LINE__, kFile, "The special Range ends before it starts!");
    if (((u64(m_dwSpecialRangeEnd) + 1 - m_dwSpecialRangeStart) & 1u) != 0)
        ErrorThrow(553, __LINE__, kFile, "The special Range must have even number of blocks!");

    m_part.ReadSettings(*this, api, m_dev_blocks, m_pages_per_block, kFile, 0);
    m_part.DeselectSpareTails(api, 0);
    m_part.DeselectOutside(api, m_dev_blocks);
    api->SectorSelApply();
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);
    if (!m_pSpecialBBmark) m_pSpecialBBmark = SmpBuildMarkTable(api, m_page_size, m_dev_word_size, kFile);
}

void BBMgr_SkipMPF_V21::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
}

u32 BBMgr_SkipMPF_V21::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF_V21::MapBlocks() {
    const SmpPartition::PairRange range{m_dwSpecialRangeStart, m_dwSpecialRangeEnd};
    return m_part.MapBlocks(*this, Host(), m_dwBlockMap, m_dev_blocks, kFile,
                            "Not enough blocks in partition %d on DUT%d \n", &range);
}

bool BBMgr_SkipMPF_V21::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return MapBlocks();
}

bool BBMgr_SkipMPF_V21::HasSpecialBBmark() { return true; }
u16* BBMgr_SkipMPF_V21::GetSpecialBBmark() { return m_pSpecialBBmark; }

BB_SCHEME_REGISTER(0xD7, "Skip with Partition V21 style", "BBMgr_Skip_Partition_V21.cpp", BBMgr_SkipMPF_V21)
