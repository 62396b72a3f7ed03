#include "qmp/BBMgr_HarmanMPF_V2.h"

#include <cstdio>

#include "os/ose.h"
#include "qmp/BBMgr_HarmanMPF.h"

namespace {
const char kFile[] = "BBMgr_HarmanMPF_V2";
const char kValidPageFmt[] = "QMP Partition %d validpagecnt";
}  // namespace

const QmpTraits& BBMgr_HarmanMPF_V2::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on DUT%d \n");
    return t;
}

BBMgr_HarmanMPF_V2::~BBMgr_HarmanMPF_V2() { dbgprintf("BBMgr_HarmanMPF_V2: dtor\n"); }

BadBlockMgr* BBMgr_HarmanMPF_V2::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_HarmanMPF_V2>(p, 0);
}

void BBMgr_HarmanMPF_V2::CheckPartitions() {
    BBMgr_QmpBase::CheckPartitions();
    // Only the run of used partitions from partition 1 on counts: a hole
    // ends it.
    m_dwPartitionNum = 0;
    while (m_dwPartitionNum < QmpPartition::kSlots && m_qmp.IsPartitionUsed(m_dwPartitionNum))
        ++m_dwPartitionNum;
    for (u32 k = 0; k < QmpPartition::kSlots; ++k) m_dwPartitionValidPageCnt[k] = 0;
    for (u32 k = kFirstCounted; k < m_dwPartitionNum; ++k) {
        std::snprintf(m_szValidPageName, sizeof m_szValidPageName, kValidPageFmt, int(k + 1));
        SFValueGetPrivate(m_szValidPageName, &m_dwPartitionValidPageCnt[k], __LINE__, kFile);
    }
}

void BBMgr_HarmanMPF_V2::BuildMarkTable() {
    BBMgr_HarmanMPF::BuildTable(Host(), m_pSpecialBBmark, m_spare_sz, m_page_size, m_dev_width, kFile);
}

void BBMgr_HarmanMPF_V2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                     ImagePageInfo& ipi) {
    mode = DATA_MODE_SHARED;
    for (u32 k = kFirstCounted; k < m_dwPartitionNum; ++k) {
        const u32 len = m_qmp.m_dwPartitionLength[k];
        // A partition without image blocks has no last block: Start - 1
        // would be a block of the partition before it.
        if (len == 0) continue;
        if (block != m_qmp.m_dwPartitionStartBlock[k] + len - 1u) continue;
        // Counted from the first page of the Start block; unsigned, so a
        // count that ends before the last block wraps and leaves nothing out.
        const u32 lastValid = m_dwPartitionValidPageCnt[k] - (len - 1u) * m_pages_per_block;
        if (page > lastValid && page < m_pages_per_block) {
            if (data)
                for (u32 s = 0; s < kMaxSockets; ++s) data[s] = nullptr;
            return;
        }
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
}

void BBMgr_HarmanMPF_V2::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGetRead(block, page, data, ipi);
}

BB_SCHEME_REGISTER(0xDD, "Harman Multiple Partition V2 style", "BBMgr_HarmanMPF_V2.cpp",
                   BBMgr_HarmanMPF_V2)
