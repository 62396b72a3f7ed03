#include "cust/skip/BBMgr_2_1000_LogBlock_Skip.h"

#include <cstdio>

#include "cust/skip/ZoneSkip.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_1000_Logical_Block_Skip_2";
}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

BadBlockMgr* BBMgr_2_1000_LogBlock_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_2_1000_LogBlock_Skip>(p, 0);
}

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
    m_wZoneCount = zoneskip::ZoneCount(m_dev_blocks);
    if (m_wZoneCount == 0)
        ErrorThrow(553, __LINE__, kFile, "Device does not contain the correct number of blocks for this method");
    BadBlockMgr::Initialize();
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u32 z = logical / zoneskip::kZoneLogical;
    const u64 c = u64(logical) + u64(zoneskip::kZoneSpare) * z;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = c > 0xFFFFFFFFu ? 0xFFFFFFFFu : SkipBlock(s, u32(c), z * zoneskip::kZoneBlocks);
        if (phys[s] < m_dev_blocks) continue;
        if (active & (1u << s)) ErrorThrow(40, __LINE__, kFile, nullptr);
        // A socket out of the job (one whose zone overflowed) gets no block
        // rather than one beyond the device, which would stop the others.
        phys[s] = zoneskip::kNoBlock;
    }
}

u32 BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
    const u64 reserve = u64(zoneskip::kZoneSpare) * m_wZoneCount;
    return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, reserve > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(reserve));
}

u32 BBMgr_2_1000_LogBlock_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    FlashProgAPI* api = Host();
    const u32 prog = NumBlocksProgGet();
    bool noneLeft = false;
    // Blocks beyond the whole zones (a device of, say, 1100 or 2128 blocks)
    // form one more, partial zone, whose end is the device's end.
    const u32 zones = m_wZoneCount + (m_dev_blocks > u32(m_wZoneCount) * zoneskip::kZoneBlocks ? 1u : 0u);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        for (u32 z = 0; z < zones; ++z) {
            const u32 first = z * zoneskip::kZoneLogical;
            if (first >= prog) break;
            // The zone's last logical block in the job must stay inside the
            // zone: past its end it would land on a block that the next
            // zone's first logical blocks also use, or past the device.
            const u32 last = first + zoneskip::kZoneLogical - 1 < prog ? first + zoneskip::kZoneLogical - 1 : prog - 1;
            const u32 lo = z * zoneskip::kZoneBlocks;
            const u32 end = lo + zoneskip::kZoneBlocks < m_dev_blocks ? lo + zoneskip::kZoneBlocks : m_dev_blocks;
            if (SkipBlock(s, last + zoneskip::kZoneSpare * z, lo) < end) continue;
            char msg[96];
            std::snprintf(msg, sizeof msg, "Too many bad blocks in DUT%u (Zone %u: %u blks)", s + 1, z,
                          zoneskip::BadInZone(m_bb_table[s], m_bb_listed[s], z));
            api->EvtLogPost(msg);
            if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1)) noneLeft = true;
            break;
        }
    }
    return noneLeft;
}

BB_SCHEME_REGISTER(0x36, "1000 Logical Block Skip 2.0", "BBMgr_1000_Logical_Block_Skip_2.cpp",
                   BBMgr_2_1000_LogBlock_Skip)
