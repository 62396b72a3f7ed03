#include "cust/skip/BBMgr_1000_Logical_Block_Skip.h"

#include <cstdio>

#include "cust/skip/ZoneSkip.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_1000_Logical_Block_Skip";
// With this offset setting a 2048-word page carries its factory mark in
// spare word 53.
constexpr u32 kOffsetSetting = 1;
constexpr u32 kLargePageWords = 2048;
constexpr u32 kLargePageMarkWord = 53;
}  // namespace

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(CUST_SKIP_CTOR_PARAMS)
    : BadBlockMgr(CUST_SKIP_CTOR_ARGS), m_wZoneCount(zoneskip::ZoneCount(dev_blocks)) {
    // Read here: the algorithm asks for the mark column right after
    // construction, before Initialize.
    u32 v = 0;
    if (Host()->SFValueGet("Bad Block Marker Offset", &v) && v == kOffsetSetting) {
        if (m_page_size != kLargePageWords)
            ErrorThrow(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = kLargePageMarkWord;
    }
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() {
    dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

BadBlockMgr* BBMgr_1000_Logical_Block_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_1000_Logical_Block_Skip>(p, 0);
}

void BBMgr_1000_Logical_Block_Skip::Initialize() {
    if (m_wZoneCount == 0)
        ErrorThrow(553, __LINE__, kFile, "Device does not contain the correct number of blocks for this method");
    BadBlockMgr::Initialize();
}

void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    u32 z = 0;
    u64 c = 0;
    if (logical != 0) {
        z = (logical - 1) / zoneskip::kZoneLogical;
        c = z == 0 ? u64(logical) : u64(logical) + u64(zoneskip::kZoneSpare) * z - 1;
    }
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

u32 BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
    // Zone 0 holds one logical block more than the others.
    const u64 reserve = m_wZoneCount ? u64(zoneskip::kZoneSpare) * m_wZoneCount - 1 : 0;
    return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, reserve > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(reserve));
}

u32 BBMgr_1000_Logical_Block_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    FlashProgAPI* api = Host();
    bool noneLeft = false;
    // The blocks beyond the whole zones (a device of, say, 1100 or 2128
    // blocks) take the last logical blocks with no room to spare: a bad
    // block there leaves the job's last logical block past the device end,
    // which would stop every socket in the middle of the program.
    const u32 prog = NumBlocksProgGet();
    const u32 last = prog ? prog - 1 : 0;
    const u32 lastZone = last == 0 ? 0 : (last - 1) / zoneskip::kZoneLogical;
    const u64 lastCand = lastZone == 0 ? u64(last) : u64(last) + u64(zoneskip::kZoneSpare) * lastZone - 1;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32 z = 0, n = 0;
        for (; z < m_wZoneCount; ++z) {
            n = zoneskip::BadInZone(m_bb_table[s], m_bb_listed[s], z);
            if (n > kMaxBadPerZone) break;
        }
        if (z == m_wZoneCount) {
            // Every whole zone fits; the tail is judged by its last block.
            if (!prog || lastZone < m_wZoneCount || !(active & (1u << s))) continue;
            if (lastCand <= 0xFFFFFFFFu &&
                SkipBlock(s, u32(lastCand), lastZone * zoneskip::kZoneBlocks) < m_dev_blocks)
                continue;
            z = lastZone;
            n = zoneskip::BadInZone(m_bb_table[s], m_bb_listed[s], z);
        }
        char msg[96];
        std::snprintf(msg, sizeof msg, "Too many bad blocks in DUT%u (Zone %u: %u blks)", s + 1, z, n);
        api->EvtLogPost(msg);
        if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1)) noneLeft = true;
    }
    return noneLeft;
}

BB_SCHEME_REGISTER(0x15, "1000 Logical Block Skip", "BBMgr_1000_Logical_Block_Skip.cpp",
                   BBMgr_1000_Logical_Block_Skip)
