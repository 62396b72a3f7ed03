#include "cust/BBMgr_Skip_iMX51_2Kpage.h"

#include <cstdio>
#include <cstring>

#include "ecc/Imx51BchEcc.h"
#include "os/ose.h"
#include "SmpPartition.h"

namespace {
const char kFile[] = "BBMgr_Skip_iMX51_2Kpage";
}  // namespace

// Signature and version 1, padded with erased bytes, in the first sector's
// spare slot.
const u8 BBMgr_Skip_iMX51_2Kpage::kMainSig[8] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF};
const u8 BBMgr_Skip_iMX51_2Kpage::kMirrorSig[8] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF};

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                 u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                 FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                                 u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_page_sz_bytes),
      m_block_bytes(m_page_sz_bytes * m_pages_per_block),
      m_table{},
      m_page_buf{},
      m_table_buf(nullptr),
      m_part_first{},
      m_part_last{},
      m_part_length{},
      m_part_size{},
      m_part_num(0),
      m_names{} {
    SmpPartition names(kMaxPartitions);
    names.SetNames();
    m_names[0] = names.m_spec_func_part_num;
    for (u32 j = 0; j < kMaxPartitions; ++j) {
        m_names[1 + 3 * j] = names.m_spec_func_part_start[j];
        m_names[2 + 3 * j] = names.m_spec_func_part_end[j];
        m_names[3 + 3 * j] = names.m_spec_func_part_length[j];
    }
    u32 v = m_bb_mark_offset;
    if (Host()->SFValueGet("Bad Block Marker Offset", &v)) m_bb_mark_offset = v;
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
    FreeBuffers();
}

void BBMgr_Skip_iMX51_2Kpage::FreeBuffers() {
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api && m_table[s]) api->MemFree(m_table[s]);
        if (api && m_page_buf[s]) api->MemFree(m_page_buf[s]);
        m_table[s] = nullptr;
        m_page_buf[s] = nullptr;
    }
    if (api && m_table_buf) api->MemFree(m_table_buf);
    m_table_buf = nullptr;
}

BadBlockMgr* BBMgr_Skip_iMX51_2Kpage::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(p, 0);
}

void BBMgr_Skip_iMX51_2Kpage::ParseBlockNum(u32 b, u32* byte, u8* mask) {
    *byte = b / 4;
    *mask = u8(~(3u << (2 * (b % 4))));
}

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
    const u64 blockBytes = u64(m_pages_per_block) * m_mainarea_sz_bytes;
    if (blockBytes == 0) ErrorThrow(552, __LINE__, kFile, "assert failed: block size != 0");
    u32 num = 0;
    SFValueGetPrivate(m_names[0], &num, __LINE__, kFile);
    // The scheme keeps 16 partitions; more would read beyond its tables.
    if (num > kMaxPartitions)
        ErrorThrowF(553, __LINE__, kFile, "SMP Partition Number %u exceeds the %u partitions supported.",
                    unsigned(num), unsigned(kMaxPartitions));
    m_part_num = num;
    // The image's data must stay below the bad-block reserve at the device
    // end and below the two table blocks: blocks there have no block of
    // their own on a socket, or their first page is the table.
    const u32 dataEnd = m_dev_blocks - (m_blk_bad_max > 2 ? m_blk_bad_max : 2);
    for (u32 j = 0; j < num; ++j) {
        u32 start = 0, end = 0, length = 0;
        SFValueGetPrivate(m_names[1 + 3 * j], &start, __LINE__, kFile);
        SFValueGetPrivate(m_names[2 + 3 * j], &end, __LINE__, kFile);
        SFValueGetPrivate(m_names[3 + 3 * j], &length, __LINE__, kFile);
        const u64 first = start / blockBytes;
        // An End of all ones means "to the device end".
        const u64 last = end == 0xFFFFFFFFu ? u64(m_dev_blocks) - 1 : (u64(end) + 1) / blockBytes - 1;
        const u64 len = (u64(length) + blockBytes - 1) / blockBytes;
        // A last block at the device block count is already beyond the
        // device (blocks 0 .. N - 1).
        if (end != 0xFFFFFFFFu && (u64(end) + 1) / blockBytes == 0)
            ErrorThrowF(553, __LINE__, kFile, "SMP Partition %u End lies before its first block.", unsigned(j + 1));
        if (last >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "Partition End Address exceeds device size.");
        if (first > last)
            ErrorThrowF(553, __LINE__, kFile, "SMP Partition %u Start lies beyond SMP Partition %u End.",
                        unsigned(j + 1), unsigned(j + 1));
        if (len > last - first + 1)
            ErrorThrowF(553, __LINE__, kFile, "SMP Partition %u Length exceeds the partition size.",
                        unsigned(j + 1));
        if (len > 0 && first + len > dataEnd)
            ErrorThrowF(553, __LINE__, kFile, "SMP Partition %u data reach the reserved blocks at the device end.",
                        unsigned(j + 1));
        m_part_first[j] = u32(first);
        m_part_last[j] = u32(last);
        m_part_length[j] = u32(len);
        m_part_size[j] = u32(last - first + 1);
    }
}

void BBMgr_Skip_iMX51_2Kpage::SelectBlocks() {
    FlashProgAPI* api = Host();
    const u32 n = m_dev_blocks;
    for (u32 j = 0; j < m_part_num; ++j) {
        const u32 first = m_part_first[j], len = m_part_length[j], last = m_part_last[j];
        for (u32 b = first; b < first + len; ++b) api->SectorSelSet(1, b, true);
        for (u32 b = first + len; b <= last; ++b) api->SectorSelSet(1, b, false);
    }
    const u32 tail = m_part_num ? m_part_last[m_part_num - 1] + 1 : 0;
    for (u32 b = tail; b < n; ++b) api->SectorSelSet(1, b, false);
    // The table blocks are written whatever partition covers them: a
    // partition running to the device end would otherwise take them out.
    api->SectorSelSet(1, n - 2, true);
    api->SectorSelSet(1, n - 1, true);
    api->SectorSelApply();
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BBMgr_Skip::Initialize();
    FlashProgAPI* api = Host();
    // The table's bitmap is one 512-byte sector: larger devices would leave
    // their upper blocks out of it, and the target would take them as good.
    // The two table blocks must lie above block 0.
    if (m_dev_blocks > kMaxBlocks || m_dev_blocks < 3)
        ErrorThrowF(553, __LINE__, kFile, "BBM Skip_iMX51_2Kpage supports devices of 3 to %u blocks.",
                    unsigned(kMaxBlocks));
    if (m_blk_bad_max >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "Too many bad blocks allowed.");
    ReadPartitions();
    if (m_mainarea_sz_bytes != 2048) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        ErrorThrow(40, __LINE__, kFile, nullptr);
    }

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_table[s]) m_table[s] = static_cast<u32*>(api->MemAlloc(m_dev_blocks * sizeof(u32)));
        if (!m_table[s]) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
        for (u32 b = 0; b < m_dev_blocks; ++b) m_table[s][b] = kNoBlock;
    }
    SelectBlocks();

    // One page with spare per table page, whatever the spare size: the page
    // handed to the algorithm is read over its full length.
    if (!m_table_buf) m_table_buf = static_cast<u8*>(api->MemAlloc(8 * m_page_bytes));
    if (!m_table_buf) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
    std::memset(m_table_buf, 0xFF, 8 * m_page_bytes);
    u8 chunk[ecc::kImx51Bch4DataBytes];
    u8 mirrorCode[ecc::kImx51Bch4CodeBytes], mainCode[ecc::kImx51Bch4CodeBytes];
    std::memset(chunk, 0xFF, kBitmapBytes);
    std::memcpy(chunk + kSigOffset, kMirrorSig, sizeof kMirrorSig);
    ecc::ECC_Skip_iMX51_8BYTE(chunk, mirrorCode);
    std::memcpy(chunk + kSigOffset, kMainSig, sizeof kMainSig);
    ecc::ECC_Skip_iMX51_8BYTE(chunk, mainCode);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memcpy(MirrorBuf(s) + kSigOffset, kMirrorSig, sizeof kMirrorSig);
        std::memcpy(MirrorBuf(s) + kCodeOffset, mirrorCode, sizeof mirrorCode);
        std::memcpy(MainBuf(s) + kSigOffset, kMainSig, sizeof kMainSig);
        std::memcpy(MainBuf(s) + kCodeOffset, mainCode, sizeof mainCode);
    }

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_page_buf[s]) m_page_buf[s] = static_cast<u8*>(api->MemAlloc(m_page_bytes));
        if (!m_page_buf[s]) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
    }
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u32 n = m_dev_blocks;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (logical + 2 >= n && logical < n) phys[s] = logical;  // the two table blocks
        else phys[s] = (m_table[s] && logical < n) ? m_table[s][logical] : kNoBlock;
    }
}

u32 BBMgr_Skip_iMX51_2Kpage::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_Skip_iMX51_2Kpage::NumBlocksReadGet() { return m_dev_blocks; }

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    CheckInitialized(__LINE__);
    const u32 n = m_dev_blocks;
    bool noneLeft = false;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* t = m_table[s];
        for (u32 b = 0; b < n; ++b) t[b] = kNoBlock;
        for (u32 l = 0; l < n - m_blk_bad_max; ++l) {
            const u32 p = SkipBlock(s, l, 0);
            t[l] = p < n ? p : kNoBlock;
        }
        u8* mirror = MirrorBuf(s);
        u8* main = MainBuf(s);
        std::memset(mirror, 0xFF, kBitmapBytes);
        std::memset(main, 0xFF, kBitmapBytes);
        const BadBlkTable* bt = BadBlockTableOf(s);
        for (u32 i = 0; bt && i < m_bb_listed[s]; ++i) {
            const u32 b = bt[i].bad_block;
            if (b >= n) continue;
            u32 byte = 0;
            u8 mask = 0xFF;
            ParseBlockNum(b, &byte, &mask);
            mirror[byte] &= mask;
            main[byte] &= mask;
        }
        ecc::ECC_Skip_iMX51_8BYTE(mirror, mirror + kCodeOffset);
        ecc::ECC_Skip_iMX51_8BYTE(main, main + kCodeOffset);

        // The skip moves the image data up by the socket's bad blocks: data
        // landing on the two table blocks would be overwritten by the table.
        if (noneLeft || !(active & (1u << s))) continue;
        for (u32 j = 0; j < m_part_num; ++j) {
            if (m_part_length[j] == 0) continue;
            const u32 top = t[m_part_first[j] + m_part_length[j] - 1];
            if (top != kNoBlock && top < n - 2) continue;
            char msg[96];
            std::snprintf(msg, sizeof msg, "SMP Partition %u data reach the bad block table blocks on Skt%d",
                          unsigned(j + 1), int(SocketNumChange(s + 1)));
            if (FailSocketBadBlocks(s, msg)) noneLeft = true;
            break;
        }
    }
    return noneLeft;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                          ImagePageInfo& ipi) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
    const u32 n = m_dev_blocks;
    if (page != 0 || !m_table_buf || (block != n - 2 && block != n - 1)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = block == n - 2 ? MirrorBuf(s) : MainBuf(s);
}

BB_SCHEME_REGISTER(0xC5, "Skip_iMX51_2Kpage", "BBMgr_Skip_iMX51_2Kpage.cpp", BBMgr_Skip_iMX51_2Kpage)
