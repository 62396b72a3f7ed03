#include "pskip/BBMgr_SkipMPF_OMAP.h"

#include <cstring>

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition_OMAP_boot";
}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() {
    dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n");
    // The work buffer is the host's own.
    m_pWorkBuf = nullptr;
}

BadBlockMgr* BBMgr_SkipMPF_OMAP::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SkipMPF_OMAP>(p, 0);
}

const char* BBMgr_SkipMPF_OMAP::File() const { return kFile; }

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
    AllocMaps(api, __LINE__);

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

BB_SCHEME_REGISTER(0x78, "Skip with Partition style", "BBMgr_Skip_Partition_OMAP_boot.cpp", BBMgr_SkipMPF_OMAP)
