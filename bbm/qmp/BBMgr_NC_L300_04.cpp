#include "qmp/BBMgr_NC_L300_04.h"

#include <cstdio>

#include "os/ose.h"

namespace {
// The boot ROM of the L300 reads this block whatever the partitions say.
constexpr u32 kBootBlock = 7;
}  // namespace

const QmpTraits& BBMgr_NC_L300_04::DefaultTraits() {
    static const QmpTraits t = V21Traits("BBMgr_NC_L300_04");
    return t;
}

BBMgr_NC_L300_04::~BBMgr_NC_L300_04() { dbgprintf("BBMgr_NC_L300_04: dtor\n"); }

BadBlockMgr* BBMgr_NC_L300_04::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_NC_L300_04>(p, 0);
}

void BBMgr_NC_L300_04::CheckPartitions() {
    // Partition 0 is placed whatever its Start says: it must be there.
    if (!m_qmp.IsPartitionUsed(0)) ErrorThrow(553, __LINE__, m_traits.file, "Partition 0 must be used.");
    BBMgr_QmpV21Base::CheckPartitions();
}

bool BBMgr_NC_L300_04::MapPartition(u32 s, u32 n, const QmpBadList& bad) {
    if (n == 0) {
        // Block for block, no reserve; a bad block stays empty on that
        // socket.
        const int64_t d = m_dwDataOffsetBlocks;
        u32* map = m_qmp.m_dwBlockMap[s];
        for (u32 l = m_qmp.m_dwPartitionStartBlock[0]; l <= m_qmp.m_dwPartitionEndBlock[0]; ++l) {
            const int64_t p = int64_t(l) - d;
            map[l] = (p >= 0 && p < int64_t(m_dev_blocks) && !bad.Contains(u32(p))) ? u32(p) : QmpPartition::kNoBlock;
        }
        return false;
    }
    // The v2.1 reserve check and skip, with the boot block's check between
    // them (reported for each such partition).
    bool noneLeft = m_qmp.CheckReserve(s, n, bad, m_traits.shortageFmt);
    if (bad.Contains(kBootBlock)) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "Block#7 is bad on DUT%d \n", int(SocketNumChange(s + 1)));
        if (FailSocketBadBlocks(s, msg)) noneLeft = true;
    }
    SkipFromStart(s, n, bad);
    return noneLeft;
}

BB_SCHEME_REGISTER(0xB6, "NComputing L300 0.4", "BBMgr_NC_L300_04.cpp", BBMgr_NC_L300_04)
