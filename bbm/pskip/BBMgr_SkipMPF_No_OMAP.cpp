#include "pskip/BBMgr_SkipMPF_No_OMAP.h"

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition_NO_OMAP_boot";
}

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }

BadBlockMgr* BBMgr_SkipMPF_No_OMAP::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SkipMPF_No_OMAP>(p, 0);
}

const char* BBMgr_SkipMPF_No_OMAP::File() const { return kFile; }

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
    AllocMaps(api, __LINE__);
}

BB_SCHEME_REGISTER(0x95, "Skip with Partition style", "BBMgr_Skip_Partition_NO_OMAP_boot.cpp",
                   BBMgr_SkipMPF_No_OMAP)
