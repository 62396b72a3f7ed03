// Scheme 0x73 "Qualcomm Multiple Partition v2.1" (also 0x10A "QMP v2.1
// Enhance"): the QMP partition model with a job-given number of partitions
// numbered from 0 ("QMP Max Partitions"), partition data that start
// "QMP Data Offset" into the image (a whole number of blocks D, so image
// block b + D holds device block b's data), a program range of exactly the
// partitions' image blocks, and a mark table with one configurable mark
// position ("BB Mark position").
//
// BBMgr_QmpV21Base carries that design; "NComputing L300 0.4" shares it and
// differs in its map and its mark position unit.
#pragma once

#include "QmpPartition.h"

class BBMgr_QmpV21Base : public BBMgr_QmpBase {
public:
    BBMgr_QmpV21Base(const QmpTraits& traits, u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                     u32 blk_bad_max, u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p,
                     u8 dev_width, u32 die_area_start, u32 die_data_start, u32 die_area_end,
                     u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);

    void Initialize() override;
    bool MapBlocks() override;

    u32 DataOffsetBlocks() const { return m_dwDataOffsetBlocks; }

    // Longest mark table, in entries.
    static constexpr u32 kMarkEntries = 64;

protected:
    void BuildMarkTable() override;
    // The model checks with the data offset: image blocks inside [Start, End].
    void CheckPartitions() override;
    // Table entry of "BB Mark position" P on a 16-bit device.
    virtual u32 MarkEntryOf16BitPosition(u32 p) const = 0;

    u32 m_dwPartitionNum = 0;
    u32 m_dwDataOffset = 0;
    u32 m_dwDataOffsetBlocks = 0;
};

class BBMgr_QualcommMPF_21 : public BBMgr_QmpV21Base {
public:
    BBMgr_QualcommMPF_21(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                         u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                         u32 die_area_start, u32 die_data_start, u32 die_area_end,
                         u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_QualcommMPF_21() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    // The position counts bytes: word P / 2.
    u32 MarkEntryOf16BitPosition(u32 p) const override { return p / 2; }
};
