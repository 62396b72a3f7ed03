#include "pskip/PartitionSkip.h"

#include "PskipCommon.h"

PartitionSkip::~PartitionSkip() {
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
}

void PartitionSkip::AllocMaps(FlashProgAPI* api, u16 line) {
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, line, File());
}

void PartitionSkip::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, File(), "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, File(), nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
}

u32 PartitionSkip::NumBlocksProgGet() { return m_dev_blocks; }

bool PartitionSkip::MapBlocks() { return MapPartitions(nullptr); }

bool PartitionSkip::MapPartitions(const SmpPartition::PairRange* pairs) {
    return Part().MapBlocks(*this, Host(), m_dwBlockMap, m_dev_blocks, File(),
                            "Not enough blocks in partition %d on DUT%d \n", pairs);
}

bool PartitionSkip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // A partition check that leaves no socket must stop the job like the
    // base checks do, not let it go on with nothing to program.
    return MapBlocks();
}
