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

#include "qmp/QmpScheme.h"

class BBMgr_QmpV21Base : public BBMgr_QmpBase {
public:
    using BBMgr_QmpBase::BBMgr_QmpBase;

    // The v2.1 traits (partitions numbered from 0, their number from "QMP
    // Max Partitions", the DUT shortage text) with the scheme's file name.
    static QmpTraits V21Traits(const char* file);

    void Initialize() override;
    // Per socket: the map cleared, then MapPartition for each used partition.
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
    // Maps used partition n of socket s: the reserve check, then
    // SkipFromStart.  True when a failure left no socket in the job.
    virtual bool MapPartition(u32 s, u32 n, const QmpBadList& bad);
    // Logical Start + D + i of partition n onto socket s's (i + 1)-th good
    // block from Start.
    void SkipFromStart(u32 s, u32 n, const QmpBadList& bad);

    u32 m_dwPartitionNum = 0;
    u32 m_dwDataOffset = 0;
    u32 m_dwDataOffsetBlocks = 0;
};

class BBMgr_QualcommMPF_21 : public TraitsScheme<BBMgr_QualcommMPF_21, BBMgr_QmpV21Base> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_QualcommMPF_21() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

protected:
    // The position counts bytes: word P / 2.
    u32 MarkEntryOf16BitPosition(u32 p) const override { return p / 2; }
};
