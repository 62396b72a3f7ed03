#include "pskip/BBMgr_SkipMPF_V21.h"

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition_V21";
}  // namespace

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() {
    dbgprintf("BBMgr_SkipMPF_V21: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    pskip::FreeHost(api, m_pSpecialBBmark);
}

BadBlockMgr* BBMgr_SkipMPF_V21::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SkipMPF_V21>(p, 0);
}

const char* BBMgr_SkipMPF_V21::File() const { return kFile; }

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
    AllocMaps(api, __LINE__);
    if (!m_pSpecialBBmark) m_pSpecialBBmark = SmpBuildMarkTable(api, m_page_size, m_dev_word_size, kFile);
}

bool BBMgr_SkipMPF_V21::MapBlocks() {
    const SmpPartition::PairRange range{m_dwSpecialRangeStart, m_dwSpecialRangeEnd};
    return MapPartitions(&range);
}

bool BBMgr_SkipMPF_V21::HasSpecialBBmark() { return true; }
u16* BBMgr_SkipMPF_V21::GetSpecialBBmark() { return m_pSpecialBBmark; }

BB_SCHEME_REGISTER(0xD7, "Skip with Partition V21 style", "BBMgr_Skip_Partition_V21.cpp", BBMgr_SkipMPF_V21)
