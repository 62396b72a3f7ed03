// Scheme 0xDD "Harman Multiple Partition V2 style": the Harman scheme (QMP
// placement, 64-entry mark table) plus a valid-page count for the fifth and
// later partitions: in the last image block of such a partition, the pages
// after the partition's valid data stay unwritten.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_HarmanMPF_V2 : public TraitsScheme<BBMgr_HarmanMPF_V2, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_HarmanMPF_V2() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // Partitions below this index carry no valid-page count.
    static constexpr u32 kFirstCounted = 4;

    // Null pointers for the pages after a partition's valid data; every other
    // page is the image page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    // Reads place every page, the unwritten ones too.
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;

    u32 LeadingPartitions() const { return m_dwPartitionNum; }
    u32 ValidPageCount(u32 j) const { return j < QmpPartition::kSlots ? m_dwPartitionValidPageCnt[j] : 0; }

protected:
    // The model checks, then the valid-page counts of the leading used
    // partitions from the fifth on.
    void CheckPartitions() override;
    void BuildMarkTable() override;

    u32 m_dwPartitionValidPageCnt[QmpPartition::kSlots] = {};
    u32 m_dwPartitionNum = 0;
    char m_szValidPageName[48] = {};
};
