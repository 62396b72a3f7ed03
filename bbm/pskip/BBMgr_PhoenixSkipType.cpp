#include "pskip/BBMgr_PhoenixSkipType.h"

#include <cstdio>

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_PhoenixSkipType";
constexpr u32 kBootBlocks = 8;       // physical blocks 0..7
constexpr u32 kBootImageBlocks = 4;  // logical blocks 0..3
// Below this many spare blocks the file-system partition's allowance is
// its spare, not the device's.
constexpr u32 kSmallSpare = 20;
}  // namespace

BBMgr_PhoenixSkipType::BBMgr_PhoenixSkipType(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                             u32 blk_bad_max, u32 page_size, u32 spare_size,
                                             FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                             u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                             u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_dwPartitionStartBlock{0, 0},
      m_dwPartitionEndBlock{0, 0},
      m_dwPartitionLength{0, 0},
      m_dwPartitionMaxBB{0, 0},
      m_dwPartitionBadBlks{},
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr} {
    dbgprintf("BBMgr_PhoenixSkipType: construct\n");
}

BBMgr_PhoenixSkipType::~BBMgr_PhoenixSkipType() {
    dbgprintf("BBMgr_PhoenixSkipType: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
}

BadBlockMgr* BBMgr_PhoenixSkipType::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_PhoenixSkipType>(p, 0);
}

void BBMgr_PhoenixSkipType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    // The boot partition alone needs the first eight blocks.
    if (m_dev_blocks <= kBootBlocks)
        ErrorThrow(553, __LINE__, kFile, "Device too small for the Phoenix partitions.");

    m_dwPartitionStartBlock[0] = 0;
    m_dwPartitionEndBlock[0] = kBootBlocks - 1;
    m_dwPartitionLength[0] = kBootImageBlocks;
    m_dwPartitionMaxBB[0] = kBootBlocks - kBootImageBlocks;
    m_dwPartitionStartBlock[1] = kBootBlocks;
    m_dwPartitionEndBlock[1] = m_dev_blocks - 1;
    u32 length = 0;
    api->SFValueGet("Phoenix FileSystem Partition Length", &length);
    const u32 room = m_dev_blocks - kBootBlocks;
    // A negative spare would have every image block past the device.
    if (length > room)
        ErrorThrow(553, __LINE__, kFile, "Phoenix FileSystem Partition Length exceeds device size.");
    m_dwPartitionLength[1] = length;
    const u32 spare = room - length;
    // The allowance never exceeds the spare: a socket with more bad blocks
    // than that would have image blocks with no block on the device.
    m_dwPartitionMaxBB[1] = (spare < kSmallSpare || spare < m_blk_bad_max) ? spare : m_blk_bad_max;

    const u64 last = u64(kBootImageBlocks) + length;  // logical blocks 0 .. last - 1 hold image data
    for (u32 b = 0; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, b < last);
    api->SectorSelApply();
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);
    if (m_dev_word_size == 2)
        api->EvtLogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                        "remapping function under 16bit mode.\n");
}

void BBMgr_PhoenixSkipType::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
}

u32 BBMgr_PhoenixSkipType::NumBlocksProgGet() { return m_user_blocks < m_dev_blocks ? m_user_blocks : m_dev_blocks; }
u32 BBMgr_PhoenixSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    FlashProgAPI* api = Host();
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* map = m_dwBlockMap[s];
        if (!map) ErrorThrow(32, __LINE__, kFile, "assert failed: m_dwBlockMap[s] != NULL");
        pskip::FillUnmapped(map, m_dev_blocks);
        const pskip::BadList bad(*this, s);
        for (u32 j = 0; j < 2; ++j) {
            const u32 sb = m_dwPartitionStartBlock[j], eb = m_dwPartitionEndBlock[j];
            m_dwPartitionBadBlks[s][j] = bad.CountIn(sb, eb);
            if (m_dwPartitionBadBlks[s][j] > m_dwPartitionMaxBB[j]) {
                char msg[100];
                std::snprintf(msg, sizeof msg, "Not enough blocks in partition %d on skt %d \n", int(j),
                              int(SocketNumChange(s + 1)));
                if (pskip::FailSocket(api, s, msg)) noneLeft = true;
            }
            if (eb >= m_dev_blocks) ExcErrorMsg(32, __LINE__, kFile, "assert failed: endPart < m_dev_blocks");
            const u32 logFirst = j == 0 ? sb : sb - (kBootBlocks - kBootImageBlocks);
            if (int32_t(logFirst) < 0) ExcErrorMsg(32, __LINE__, kFile, "assert failed: logBlock >= 0");
            // The file-system walk rewrites logical 4..7, which the boot
            // walk filled with the boot partition's spare positions.  No
            // entry points past its partition's End: a boot block pushed
            // there would be programmed over the file system's first block.
            pskip::WalkSingle(bad, sb, logFirst, eb, map, eb + 1);
        }
    }
    // No socket left is a failed power-up, as for the base checks.
    return noneLeft;
}

BB_SCHEME_REGISTER(0xCB, "Mixed style Multiple Partition", "BBMgr_PhoenixSkipType.cpp", BBMgr_PhoenixSkipType)
