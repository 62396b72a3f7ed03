/*
 * Maps a densely packed image onto partitions that start at configured physical blocks. Initialize
 * turns the byte settings into three parallel arrays of block numbers and removes from the job the
 * blocks that no used partition holds. BlockNumTranslate then looks up the partition through
 * PartitionOf, moves the logical block to that partition's physical start and lets SkipBlock
 * settle the place for each socket. Initialize must therefore run before translation; until then
 * the constructor leaves each partition unused.
 */
#include "mtk/BBMgr_MTK_MTD_MP.h"

#include <cstdio>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_MTK_MTD_MP.cpp";
}  // namespace

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                   u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                   u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                   u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset) {
    for (u32 i = 0; i < kPartitions; ++i) {
        // kUnused in the start array is the sole sign of an unused partition, and PartitionOf
        // tests it before it looks at the range.
        m_phys_start[i] = kUnused;
        m_data_start[i] = 0;
        m_data_blocks[i] = 0;
    }
    dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

BadBlockMgr* BBMgr_MTK_MTD_MP::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MTK_MTD_MP>(p, 0); }

u32 BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return m_dev_blocks < m_user_blocks ? m_dev_blocks : m_user_blocks; }

u32 BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    FlashProgAPI* api = Host();
    // Settings are in bytes of main area; the partitions are whole blocks.
    const u32 blockBytes = m_mainarea_sz_bytes * m_pages_per_block;
    // Both divisions below use this value, so a zero must end the job first.
    if (blockBytes == 0) ErrorThrow(552, __LINE__, kFile, "Device without main area");
    u64 dataStart = 0;
    for (u32 i = 0; i < kPartitions; ++i) {
        char name[48];
        u32 start = 0, size = 0;
        std::snprintf(name, sizeof name, "Partition %u Physical Start", unsigned(i));
        const bool used = api->SFValueGet(name, &start);
        std::snprintf(name, sizeof name, "Partition %u Data Size", unsigned(i));
        if (!api->SFValueGet(name, &size)) size = 0;
        // Bytes become blocks: with 2048 x 64 = 131072 bytes per block, a start of 0x100000 is
        // block 8. A start of 0 is a valid setting, which is why the return value of SFValueGet,
        // not the number, decides whether the partition is used.
        m_phys_start[i] = used ? start / blockBytes : kUnused;
        m_data_blocks[i] = size / blockBytes;
        // The image ranges never reach 2^32 blocks: every partition holds
        // less than 2^32 bytes.
        m_data_start[i] = u32(dataStart);
        // The size counts even when the partition has no start setting, so later partitions keep
        // their place in the image. Sizes of 10, 5 and 20 blocks give data starts 0, 10 and 15; if
        // the middle one has no start, logical blocks 10 to 14 belong to nobody.
        dataStart += m_data_blocks[i];
        if (used) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n",
                          int(i), int(m_phys_start[i]), int(m_data_start[i]), int(m_data_blocks[i]));
            api->EvtLogPost(msg);
        }
    }
    // A job block that no partition's image range holds has nowhere to go.
    const u32 n = NumBlocksProgGet();
    // Such blocks must leave the selection here, because BlockNumTranslate ends the job when it is
    // asked for one of them.
    for (u32 b = 0; b < n; ++b)
        if (api->SectorSelGet(1, b) && PartitionOf(b) == kPartitions) api->SectorSelSet(1, b, false);
    api->SectorSelApply();
    api->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    api->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

u32 BBMgr_MTK_MTD_MP::PartitionOf(u32 logical) const {
    for (u32 i = 0; i < kPartitions; ++i) {
        if (m_phys_start[i] == kUnused) continue;
        // The end is exclusive and summed in 64 bits, so it cannot wrap. A partition of zero
        // blocks matches nothing, and the lowest index wins.
        if (logical >= m_data_start[i] && u64(logical) < u64(m_data_start[i]) + m_data_blocks[i]) return i;
    }
    return kPartitions;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u32 i = PartitionOf(logical);
    if (i == kPartitions) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", int(logical));
        ErrorThrow(40, __LINE__, kFile, nullptr);
    }
    // The offset within the partition is added to its physical start: logical 45 in a partition
    // with data start 40 and physical start 100 gives 105. The 64-bit sum lets a start near the
    // 32-bit limit reach the range test below instead of wrapping to a low block.
    const u64 c = u64(logical) - m_data_start[i] + m_phys_start[i];
    // Only the sockets still in the job must find a block: a socket that
    // failed on its bad blocks must not end the job of the others.
    const unsigned active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = c >= m_dev_blocks ? 0xFFFFFFFFu : SkipBlock(s, u32(c), 0);
        // A result inside the device is accepted for the socket whether or not it is active; the
        // mask matters just for results out of range.
        if (phys[s] < m_dev_blocks) continue;
        if (!(active & (1u << s))) {
            phys[s] = 0xFFFFFFFFu;  // no block on this socket
            continue;
        }
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n", int(logical),
                  int(s), int(phys[s]), int(m_dev_blocks));
        ErrorThrow(40, __LINE__, kFile, nullptr);
    }
}

BB_SCHEME_REGISTER(0xD5, "MTK_MTD_MP", "BBMgr_MTK_MTD_MP.cpp", BBMgr_MTK_MTD_MP)
