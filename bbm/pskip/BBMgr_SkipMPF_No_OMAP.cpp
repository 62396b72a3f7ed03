#include "pskip/BBMgr_SkipMPF_No_OMAP.h"

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition_NO_OMAP_boot";
}

BBMgr_SkipMPF_No_OMAP::BBMgr_SkipMPF_No_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                             u32 blk_bad_max, u32 page_size, u32 spare_size,
                                             FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                             u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                             u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_part(16),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() {
    dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
}

BadBlockMgr* BBMgr_SkipMPF_No_OMAP::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SkipMPF_No_OMAP>(p, 0);
}

void BBMgr_SkipMPF_No_OMAP::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_part.ReadSettings(*this, api, m_dev_blocks, m_pages_per_block, kFile, 0);
    // Partition 1's spare tail keeps the job's selection.
    if (m_part.m_dwPartitionNum)
        m_part.m_dwPartitionSpare[0] =
            m_part.m_dwPartitionSize[0] - m_part.m_dwPartitionLength[0];
    m_part.DeselectSpareTails(api, 1);
    api->SectorSelApply();
    // Blocks outside the partitions keep the job's selection but have no
    // block on the device (their map entry would wrap the device address).
    m_part.NoteSelectedOutside(api, m_dev_blocks);
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);
}

void BBMgr_SkipMPF_No_OMAP::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
}

u32 BBMgr_SkipMPF_No_OMAP::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF_No_OMAP::MapBlocks() {
    return m_part.MapBlocks(*this, Host(), m_dwBlockMap, m_dev_blocks, kFile,
                            "Not enough blocks in partition %d on DUT%d \n", nullptr);
}

bool BBMgr_SkipMPF_No_OMAP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return MapBlocks();
}

BB_SCHEME_REGISTER(0x95, "Skip with Partition style", "BBMgr_Skip_Partition_NO_OMAP_boot.cpp",
                   BBMgr_SkipMPF_No_OMAP)
