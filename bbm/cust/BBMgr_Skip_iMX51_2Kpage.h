// Scheme 0xC5 "Skip_iMX51_2Kpage": i.MX51 systems with 2048-byte pages.
// Bad blocks are skipped over the whole device from block 0; only the data
// blocks of the partitions named by the "SMP Partition" settings (in bytes
// of main area) are programmed.  The two top blocks of every socket carry
// the bad-block table the target reads at start: a mirror page (block
// N - 2) and a main page (block N - 1), each a 2-bit-per-block bitmap in
// the controller's 528-byte sector layout with the "1tbB" / "Bbt0"
// signature and the controller's t = 4 BCH code of the first sector.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    using BBMgr_Skip::BlockNumTranslate;

    static constexpr u32 kMaxPartitions = 16;
    static constexpr u32 kNoBlock = 0xFFFFFFFFu;
    // The bitmap fills the first 512-byte sector: 4 blocks per byte.
    static constexpr u32 kMaxBlocks = 2048;
    // Table page layout (first sector of the physical page).
    static constexpr u32 kBitmapBytes = 512;
    static constexpr u32 kSigOffset = 512;
    static constexpr u32 kCodeOffset = 520;

    BBMgr_Skip_iMX51_2Kpage(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                            u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                            u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                            u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Skip_iMX51_2Kpage() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Socket s's mirror (block N - 2) and main (block N - 1) table pages.
    const u8* MirrorPage(u32 s) const { return m_table_buf ? m_table_buf + 2 * s * m_page_bytes : nullptr; }
    const u8* MainPage(u32 s) const { return m_table_buf ? m_table_buf + (2 * s + 1) * m_page_bytes : nullptr; }

    // Byte of the bitmap that holds block b and the mask that clears its two
    // bits (FC, F3, CF, 3F for b mod 4).
    static void ParseBlockNum(u32 b, u32* byte, u8* mask);

    u32 PartitionCount() const { return m_part_num; }
    u32 PartitionFirst(u32 j) const { return m_part_first[j]; }
    u32 PartitionLast(u32 j) const { return m_part_last[j]; }
    u32 PartitionLength(u32 j) const { return m_part_length[j]; }

private:
    static const u8 kMainSig[8];
    static const u8 kMirrorSig[8];

    u8* MirrorBuf(u32 s) { return m_table_buf + 2 * s * m_page_bytes; }
    u8* MainBuf(u32 s) { return m_table_buf + (2 * s + 1) * m_page_bytes; }
    void ReadPartitions();
    void SelectBlocks();
    void FreeBuffers();

    u32 m_main_bytes;
    u32 m_spare_bytes;
    u32 m_page_bytes;
    u32 m_block_bytes;
    u32* m_table[kMaxSockets];
    u8* m_page_buf[kMaxSockets];
    u8* m_table_buf;
    u32 m_part_first[kMaxPartitions];
    u32 m_part_last[kMaxPartitions];
    u32 m_part_length[kMaxPartitions];
    u32 m_part_size[kMaxPartitions];
    u32 m_part_num;
    // "SMP Partition Number", then Start, End, Length of partitions 1 .. 16.
    const char* m_names[1 + 3 * kMaxPartitions];
};
