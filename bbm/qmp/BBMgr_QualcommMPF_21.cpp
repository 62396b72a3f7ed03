#include "qmp/BBMgr_QualcommMPF_21.h"

#include <cstdio>

#include "os/ose.h"
#include "SpecialBBmark.h"

QmpTraits BBMgr_QmpV21Base::V21Traits(const char* file) {
    QmpTraits r = QmpSchemeTraits(file, "Not enough blocks in partition %d on DUT%d \n");
    r.names.firstNumber = 0;
    r.partitions = 0;  // from "QMP Max Partitions"
    return r;
}

void BBMgr_QmpV21Base::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    const char* file = m_traits.file;
    m_qmp.Bind(api, m_dev_blocks, file);

    m_dwPartitionNum = 0;
    SFValueGetPrivate("QMP Max Partitions", &m_dwPartitionNum, __LINE__, file);
    if (m_dwPartitionNum == 0) ErrorThrow(553, __LINE__, file, "Image Error: Number of Partitions set to 0.");
    m_dwDataOffset = 0;
    SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, __LINE__, file);
    m_qmp.SetCount(m_dwPartitionNum);

    // The offset counts bus words of the image, spare areas included.
    const u64 blockWords = u64(m_page_size + m_spare_sz) * m_pages_per_block;
    if (blockWords == 0 || m_dwDataOffset % blockWords != 0)
        ErrorThrow(553, __LINE__, file, "This algorithm only supports data beginning at a block offset.");
    m_dwDataOffsetBlocks = u32(m_dwDataOffset / blockWords);
    if (m_dwDataOffsetBlocks >= m_dev_blocks)
        ErrorThrow(553, __LINE__, file, "QMP Data Offset lies beyond the device.");
    const u32 d = m_dwDataOffsetBlocks;
    for (u32 b = 0; b < d; ++b) api->SectorSelSet(1, b, false);

    m_qmp.ReadSettings(*this, m_dwPartitionNum, m_traits.names);
    CheckPartitions();

    // The range keeps exactly the image blocks [Start + D, Start + D + Length)
    // of the used partitions.
    for (u32 b = 0; b < m_dev_blocks; ++b) {
        bool keep = false;
        for (u32 n = 0; b >= d && n < m_dwPartitionNum && !keep; ++n) {
            if (!m_qmp.IsPartitionUsed(n)) continue;
            const u64 first = u64(m_qmp.m_dwPartitionStartBlock[n]) + d;
            keep = b >= first && b < first + m_qmp.m_dwPartitionLength[n];
        }
        if (!keep) api->SectorSelSet(1, b, false);
    }
    api->SectorSelApply();

    m_qmp.AllocMaps();
    if (!m_pSpecialBBmark) BuildMarkTable();
}

void BBMgr_QmpV21Base::CheckPartitions() { m_qmp.CheckModel(true, true, m_dwDataOffsetBlocks); }

bool BBMgr_QmpV21Base::MapBlocks() {
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_qmp.ClearMap(s);
        const QmpBadList bad = QmpBadList::Of(*this, s);
        for (u32 n = 0; n < m_qmp.Count(); ++n)
            if (m_qmp.IsPartitionUsed(n) && MapPartition(s, n, bad)) noneLeft = true;
    }
    return noneLeft;
}

bool BBMgr_QmpV21Base::MapPartition(u32 s, u32 n, const QmpBadList& bad) {
    const bool noneLeft = m_qmp.CheckReserve(s, n, bad, m_traits.shortageFmt);
    SkipFromStart(s, n, bad);
    return noneLeft;
}

void BBMgr_QmpV21Base::SkipFromStart(u32 s, u32 n, const QmpBadList& bad) {
    // The D logical blocks before Start + D are outside the range.  Bad
    // blocks below Start belong to the partitions before: they must not
    // shift this one (its reader skips from Start).
    const u32 start = m_qmp.m_dwPartitionStartBlock[n];
    m_qmp.MapSkip(s, n, bad, int64_t(start) - int64_t(m_dwDataOffsetBlocks), start);
}

void BBMgr_QmpV21Base::BuildMarkTable() {
    FlashProgAPI* api = Host();
    const char* file = m_traits.file;
    if (m_dev_width != 8 && m_dev_width != 16)
        ErrorThrow(553, __LINE__, file, "device data width specified niether 16 nor 8!?");
    // 64 entries, but never past the spare area, which StdNand reads one bus
    // word per entry.
    const u32 n = m_spare_sz < kMarkEntries ? m_spare_sz : kMarkEntries;
    m_pSpecialBBmark = SpecialBBmark::Alloc(api, n, file);
    const u32 p0 = (m_dev_width == 8 && m_page_size == 512) ? 5u : 0u;
    u32 p = p0;
    api->SFValueGet("BB Mark position", &p);
    const u32 entry = m_dev_width == 8 ? p : MarkEntryOf16BitPosition(p);
    if (p0 >= n - 1 || entry >= n - 1) {
        char text[120];
        std::snprintf(text, sizeof text, "BB Mark position %u is outside the %u spare words of the bad block mark table.",
                      unsigned(p), unsigned(n - 1));
        ErrorThrow(553, __LINE__, file, text);
    }
    const u16 code = m_dev_width == 8 ? SpecialBBmark::kLow : SpecialBBmark::kWord;
    m_pSpecialBBmark[p0] = code;
    m_pSpecialBBmark[entry] = code;
}

// ---------------------------------------------------------------------------

const QmpTraits& BBMgr_QualcommMPF_21::DefaultTraits() {
    static const QmpTraits t = V21Traits("BBMgr_QualcommMPF_21");
    return t;
}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }

BadBlockMgr* BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QualcommMPF_21>(p, 0);
}

BB_SCHEME_REGISTER(0x73, "Qualcomm Multiple Partition v2.1", "BBMgr_QualcommMPF_21.cpp",
                   BBMgr_QualcommMPF_21)
