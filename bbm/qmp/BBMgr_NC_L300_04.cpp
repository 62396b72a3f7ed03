#include "qmp/BBMgr_NC_L300_04.h"

#include <cstdio>

#include "os/ose.h"

namespace {
const QmpTraits& TraitsL300() {
    static const QmpTraits t = [] {
        QmpTraits r{};
        r.file = "BBMgr_NC_L300_04";
        r.shortageFmt = "Not enough blocks in partition %d on DUT%d \n";
        r.names.firstNumber = 0;
        r.partitions = 0;  // from "QMP Max Partitions"
        return r;
    }();
    return t;
}
// The boot ROM of the L300 reads this block whatever the partitions say.
constexpr u32 kBootBlock = 7;
}  // namespace

BBMgr_NC_L300_04::BBMgr_NC_L300_04(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                   u32 blk_bad_max, u32 page_size, u32 spare_size,
                                   FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                   u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                   u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_QmpV21Base(TraitsL300(), dev_blocks, user_blocks, pages_per_block, blk_bad_max,
                       page_size, spare_size, flash_api_p, dev_width, die_area_start,
                       die_data_start, die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_NC_L300_04::~BBMgr_NC_L300_04() { dbgprintf("BBMgr_NC_L300_04: dtor\n"); }

BadBlockMgr* BBMgr_NC_L300_04::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_NC_L300_04>(p, 0);
}

void BBMgr_NC_L300_04::CheckPartitions() {
    // Partition 0 is placed whatever its Start says: it must be there.
    if (!m_qmp.IsPartitionUsed(0)) ErrorThrow(553, __LINE__, m_traits.file, "Partition 0 must be used.");
    BBMgr_QmpV21Base::CheckPartitions();
}

bool BBMgr_NC_L300_04::MapBlocks() {
    bool noneLeft = false;
    const int64_t d = m_dwDataOffsetBlocks;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_qmp.ClearMap(s);
        const QmpBadList bad = QmpBadList::Of(*this, s);
        u32* map = m_qmp.m_dwBlockMap[s];
        // Partition 0: block for block, no reserve; a bad block stays empty
        // on that socket.
        for (u32 l = m_qmp.m_dwPartitionStartBlock[0]; l <= m_qmp.m_dwPartitionEndBlock[0]; ++l) {
            const int64_t p = int64_t(l) - d;
            map[l] = (p >= 0 && p < int64_t(m_dev_blocks) && !bad.Contains(u32(p))) ? u32(p) : QmpPartition::kNoBlock;
        }
        for (u32 n = 1; n < m_qmp.Count(); ++n) {
            if (!m_qmp.IsPartitionUsed(n)) continue;
            if (m_qmp.CheckReserve(s, n, bad, m_traits.shortageFmt)) noneLeft = true;
            if (bad.Contains(kBootBlock)) {
                char msg[64];
                std::snprintf(msg, sizeof msg, "Block#7 is bad on DUT%d \n", int(SocketNumChange(s + 1)));
                if (FailSocketBadBlocks(s, msg)) noneLeft = true;
            }
            // Bad blocks below Start belong to the partitions before: they
            // must not shift this one (its reader skips from Start).
            const u32 start = m_qmp.m_dwPartitionStartBlock[n];
            m_qmp.MapSkip(s, n, bad, int64_t(start) - d, start);
        }
    }
    return noneLeft;
}

BB_SCHEME_REGISTER(0xB6, "NComputing L300 0.4", "BBMgr_NC_L300_04.cpp", BBMgr_NC_L300_04)
