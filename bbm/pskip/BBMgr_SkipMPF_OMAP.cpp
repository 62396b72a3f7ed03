#include "pskip/BBMgr_SkipMPF_OMAP.h"

#include <cstring>

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition_OMAP_boot";
}

BBMgr_SkipMPF_OMAP::BBMgr_SkipMPF_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_part(16),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_dwPageBytes(m_page_size * m_dev_word_size + m_spare_sz * m_dev_word_size),
      m_pWorkBuf(nullptr) {}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() {
    dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
    // The work buffer is the host's own.
    m_pWorkBuf = nullptr;
}

BadBlockMgr* BBMgr_SkipMPF_OMAP::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SkipMPF_OMAP>(p, 0);
}

void BBMgr_SkipMPF_OMAP::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    // The boot partition is slot 0: without it there is nothing to copy to.
    m_part.ReadSettings(*this, api, m_dev_blocks, m_pages_per_block, kFile, 1, true);

    // Every block of the boot partition but its last takes a copy, whether
    // the job selected it or not; the last is its one spare block.
    const u32 sb = m_part.m_dwPartitionStartBlock[0], eb = m_part.m_dwPartitionEndBlock[0];
    for (u32 b = sb; b < eb; ++b) api->SectorSelSet(1, b, true);
    api->SectorSelSet(1, eb, false);
    m_part.m_dwPartitionLength[0] = m_part.m_dwPartitionSize[0] - 1;
    m_part.m_dwPartitionSpare[0] = 1;
    m_part.DeselectSpareTails(api, 1);
    api->SectorSelApply();
    // Blocks outside the partitions keep the job's selection but have no
    // block on the device (their map entry would wrap the device address).
    m_part.NoteSelectedOutside(api, m_dev_blocks);
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);

    // The image's first block, every page with its spare area.
    void* buf = nullptr;
    const u32 have = api->WorkBufGet(&buf);
    const u64 need = u64(m_pages_per_block) * m_dwPageBytes;
    if (!buf || need > have || need > 0xFFFFFFFFu)
        ErrorThrow(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    m_pWorkBuf = static_cast<u8*>(buf);
    void* got = buf;
    const u32 n = api->ImageDataGet(0, &got, u32(need));
    // Copies of a block the host could not deliver whole would program
    // stale buffer contents into the boot partition.
    if (n < need || !got) ErrorThrow(553, __LINE__, kFile, "Image data of the boot block not available");
    if (got != buf) std::memmove(m_pWorkBuf, got, size_t(need));
}

void BBMgr_SkipMPF_OMAP::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
}

u32 BBMgr_SkipMPF_OMAP::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_SkipMPF_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!m_pWorkBuf || m_part.m_dwPartitionNum == 0 || block > m_part.m_dwPartitionEndBlock[0]) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    if (page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pWorkBuf + size_t(page) * m_dwPageBytes;
}

bool BBMgr_SkipMPF_OMAP::MapBlocks() {
    return m_part.MapBlocks(*this, Host(), m_dwBlockMap, m_dev_blocks, kFile,
                            "Not enough blocks in partition %d on DUT%d \n", nullptr);
}

bool BBMgr_SkipMPF_OMAP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return MapBlocks();
}

BB_SCHEME_REGISTER(0x78, "Skip with Partition style", "BBMgr_Skip_Partition_OMAP_boot.cpp", BBMgr_SkipMPF_OMAP)
