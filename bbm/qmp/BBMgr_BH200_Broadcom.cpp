#include "qmp/BBMgr_BH200_Broadcom.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_BH200_Broadcom";
}

const QmpTraits& BBMgr_BH200_Broadcom::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on DUT%d \n");
    return t;
}

BBMgr_BH200_Broadcom::~BBMgr_BH200_Broadcom() {
    dbgprintf("BBMgr_BH200_Broadcom: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_dwRemappedBadBlk[s] && api) api->MemFree(m_dwRemappedBadBlk[s]);
        m_dwRemappedBadBlk[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_BH200_Broadcom::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_BH200_Broadcom>(p, 0);
}

bool BBMgr_BH200_Broadcom::HasSpecialBBmark() { return false; }

u16* BBMgr_BH200_Broadcom::GetSpecialBBmark() { return nullptr; }

void BBMgr_BH200_Broadcom::BuildMarkTable() {}

u32 BBMgr_BH200_Broadcom::StartOffsetFor(u64 deviceBytes) {
    if (deviceBytes <= 0x8000000u) return 0x18000000u;
    if (deviceBytes <= 0x10000000u) return 0x10000000u;
    return 0;
}

void BBMgr_BH200_Broadcom::ComputeStartOffset() {
    m_dwStartOffset = StartOffsetFor(u64(BlockBytes()) * m_dev_blocks);
}

// Addresses in 64 bits: the XOR touches only bits 22..28, so a device of 4 GiB
// or more keeps its upper address bits instead of wrapping into the first
// 4 GiB.
u32 BBMgr_BH200_Broadcom::WindowToDevice(u32 w) const {
    const u64 b = BlockBytes();
    if (b == 0) return QmpPartition::kNoBlock;
    const u64 d = ((u64(w) * b + m_dwStartOffset) ^ kXorMask) / b;
    return d <= 0xFFFFFFFFu ? u32(d) : QmpPartition::kNoBlock;
}

u32 BBMgr_BH200_Broadcom::DeviceToWindow(u32 blk) const {
    const u64 b = BlockBytes();
    if (b == 0) return QmpPartition::kNoBlock;
    const u64 a = (u64(blk) * b) ^ kXorMask;
    if (a < m_dwStartOffset) return QmpPartition::kNoBlock;
    const u64 w = (a - m_dwStartOffset) / b;
    return w <= 0xFFFFFFFFu ? u32(w) : QmpPartition::kNoBlock;
}

void BBMgr_BH200_Broadcom::CheckPartitions() {
    BBMgr_QmpBase::CheckPartitions();
    ComputeStartOffset();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", int(m_dev_blocks), unsigned(m_dwStartOffset));
    // The window must show every device block exactly once: on a device
    // smaller than 128 MiB, or with blocks that do not divide the XOR
    // pattern, window blocks would land outside the device or on each other,
    // and the image would be written where the processor never reads it.
    for (u32 w = 0; w < m_dev_blocks; ++w) {
        const u32 d = WindowToDevice(w);
        if (d >= m_dev_blocks || DeviceToWindow(d) != w)
            ErrorThrowF(553, __LINE__, kFile,
                        "Device of %u blocks of 0x%X bytes does not fit the XOR window: window block %u has no device block.",
                        unsigned(m_dev_blocks), unsigned(BlockBytes()), unsigned(w));
    }
}

void BBMgr_BH200_Broadcom::Initialize() {
    BBMgr_QmpBase::Initialize();
    FlashProgAPI* api = Host();
    // Room for every entry a socket's table can hold.
    const u32 words = TableEntries();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_dwRemappedBadBlk[s]) continue;
        m_dwRemappedBadBlk[s] = static_cast<u32*>(api->MemAlloc(words * 4u));
        if (!m_dwRemappedBadBlk[s])
            ErrorThrow(553, __LINE__, kFile, "Not Enough Available Memory for the remapped bad blocks");
        for (u32 i = 0; i < words; ++i) m_dwRemappedBadBlk[s][i] = QmpPartition::kNoBlock;
    }
}

bool BBMgr_BH200_Broadcom::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    ComputeStartOffset();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* r = m_dwRemappedBadBlk[s];
        const u32 n = m_bb_listed[s];
        if (!r || !m_bb_table[s] || n > TableEntries())
            ErrorThrow(32, __LINE__, kFile, "assert failed: m_dwRemappedBadBlk != NULL");
        for (u32 i = 0; i < n; ++i) r[i] = DeviceToWindow(m_bb_table[s][i].bad_block);
        // Window order differs from device order: sort for the skip.
        for (u32 i = 1; i < n; ++i) {
            const u32 v = r[i];
            u32 k = i;
            for (; k > 0 && r[k - 1] > v; --k) r[k] = r[k - 1];
            r[k] = v;
        }
    }
    return MapBlocks();
}

bool BBMgr_BH200_Broadcom::MapBlocks() {
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_qmp.ClearMap(s);
        const QmpBadList bad(m_dwRemappedBadBlk[s], m_dwRemappedBadBlk[s] ? m_bb_listed[s] : 0);
        u32* map = m_qmp.m_dwBlockMap[s];
        for (u32 j = 0; j < m_qmp.Count(); ++j) {
            if (!m_qmp.IsPartitionUsed(j)) continue;
            if (m_qmp.CheckReserve(s, j, bad, m_traits.shortageFmt)) noneLeft = true;
            // The skip chooses window blocks ...
            m_qmp.MapSkip(s, j, bad);
            // ... that are stored as the device blocks behind them.  A later
            // partition that starts inside this one's reserve overwrites
            // those entries with its own, converted once again.
            for (u32 l = m_qmp.m_dwPartitionStartBlock[j]; l <= m_qmp.m_dwPartitionEndBlock[j]; ++l)
                if (map[l] != QmpPartition::kNoBlock) map[l] = WindowToDevice(map[l]);
        }
    }
    return noneLeft;
}

BB_SCHEME_REGISTER(0x56, "BroadCom XOR Remapping", "BBMgr_BH200_Broadcom.cpp", BBMgr_BH200_Broadcom)
