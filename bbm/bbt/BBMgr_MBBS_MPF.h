// Scheme 0xF3 "Multi bad block scheme multi partition style": up to 16
// partitions (MbbsPartition), each handled by the strategy its index falls
// in, with B0 = "ALG_MBBS: BBS 0 partition" (default 0) and B1 = "ALG_MBBS:
// BBS 1 partition" (default 1):
//
//   partitions 0 .. B0       identity: a good block stays in place, a bad
//                            one has no block on that socket
//   partitions B0 + 1 .. B1  pairs (Start, Start + 1), (Start + 2, ...):
//                            both in place when both are good, else neither
//   partitions B1 + 1 .. 15  forward skip from Start over the socket's bad
//                            blocks
//
// No table is written; a block without a physical block on a socket is
// simply not programmed there (and the blank check leaves it out).  The
// factory marks are read by the mark table built from "Special BB Mark
// Valid", "Bad Block Marker Offset" and "Bad Block Mark Masks".
#pragma once

#include "BBMgr_Qualcomm.h"
#include "bbt/MbbsPartition.h"

class BBMgr_MBBS_MPF : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    ~BBMgr_MBBS_MPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 b, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    bool BBMDisturbBlankCheck() override;

    bool IsPartitionUsed(u32 i) const { return m_part.IsUsed(i); }
    // For diagnostics and tests.
    int BbsPartition(u32 i) const { return i < 2 ? m_dwBbsPartition[i] : -1; }
    u32 SkipCount(u32 i) const { return i < MbbsPartition::kSlots ? m_part.m_dwSkipCount[i] : 0; }

    // Rebuilds every socket's map from its bad-block table; true when no
    // socket is left in the job.
    bool MapBlocks();
    // Identity strategy for partitions first..last on socket s.
    bool MapBlocks_Branch1(u32 s, int first, int last);
    // Pair strategy for partitions first..last on socket s.
    bool MapBlocks_Branch2(u32 s, int first, int last);
    // Skip strategy for the used partitions first..15 on socket s.
    bool MapBlocks_Branch3(u32 s, int first);

private:
    void FreeAll();

    MbbsPartition m_part;
    int m_dwBbsPartition[2] = {0, 1};
    u8* m_pBadBlockFlags[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    u16* m_pSpecialBBmark = nullptr;
    u32* m_dwBlockMap[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
};
