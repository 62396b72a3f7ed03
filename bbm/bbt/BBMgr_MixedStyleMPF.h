// Scheme 0x9C "Mixed style Multiple Partition": up to 16 QMP partitions,
// each with its own way of handling bad blocks:
//
//   style 0  None          image blocks Start.., in place; a bad block is
//                          left unprogrammed on that socket
//   style 1  skip bb       forward skip from Start
//   style 2  BB map skip   image blocks End - Length + 1 .. End, reverse
//                          skip from End; page 0 carries the map page
//   style 3  BB map none   in place, bad blocks unprogrammed; page 0
//                          carries the map page
//
// The map page (MixedBbMapPage) is a per-socket copy of the image page in
// 528-byte codewords: bytes 0..511 a two-bit-per-block bitmap of 2048
// blocks (11 good, 00 bad), codeword 0 bytes 514..517 the signature "Bbt0"
// (the device's last block) or "1tbB", codeword 1 byte 512 = 0x01, and
// bytes 518..527 the GF(2^10) Reed-Solomon parity of bytes 0..511.  At
// power-up the map pages of the first map partition are read back and,
// when they verify on every socket in the job, replace the factory scan.
//
// While programming, the last map block and block 0 exchange their turns
// so that a map block is written first.
#pragma once

#include "BadBlockMgr.h"
#include "ecc/BinaryGaloisField.h"

struct MixedBbMapPage {
    static constexpr u32 kCodewordBytes = 528;
    static constexpr u32 kBitmapBytes = 512;
    static constexpr u32 kBlocksPerCodeword = 4 * kBitmapBytes;
    static constexpr u32 kMarkerOffset = 512;     // codeword 1: 0x01
    static constexpr u32 kSignatureOffset = 514;  // codeword 0: "Bbt0" / "1tbB"
    static constexpr u32 kParityOffset = 518;
    static constexpr u32 kParityBytes = 10;
    static const u8 kLastBlockSignature[4];  // "Bbt0"
    static const u8 kOtherSignature[4];      // "1tbB"

    // First block described by codeword c of map page p, for main areas of
    // mainBytes bytes (one page describes 4 x mainBytes blocks).
    static u64 FirstBlock(u32 mainBytes, u32 page, u32 c) {
        return u64(4) * mainBytes * page + u64(kBlocksPerCodeword) * c;
    }
    // Entry of block (relative to the codeword's first block) is not 11.
    static bool EntryBad(const u8* codeword, u32 rel) {
        return ((codeword[rel / 4] >> (2 * (rel % 4))) & 3u) != 3u;
    }
};

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    static constexpr u32 kSlots = 16;
    static constexpr u32 kNone = 0xFFFFFFFFu;  // absent Start / End, no block
    static constexpr u32 kNoPartition = kSlots;

    enum Style : u32 { kStyleNone = 0, kStyleSkip = 1, kStyleMapSkip = 2, kStyleMapNone = 3 };

    BBMgr_MixedStyleMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                        u32 bb_mark_offset);
    ~BBMgr_MixedStyleMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 b, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** pages) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(u8* info) override;

    // Reverse skip from end: per socket, e moves down past the socket's bad
    // blocks between it and end.  A result off the device on a socket in
    // the job is error 40.
    virtual void Skip_Rev(u32 e, u32* phys, u32 end);

    // The used partition that holds logical block b, or kNoPartition.
    u32 FindPartition(u32 b) const;
    bool IsPartitionUsed(u32 i) const;

    // For diagnostics and tests.
    u32 BbMapBlock() const { return m_BbMapBlock; }
    u32 TablePages() const { return m_BBTablepages; }
    u32 TablePagesPerBlock() const { return m_BBTablepagesPerBlock; }
    u32 ImageStartBlock(u32 i) const { return i < kSlots ? m_dwImageStartBlock[i] : kNone; }
    u32 PartitionStyle(u32 i) const { return i < kSlots ? m_dwPartitionStyle[i] : kNone; }
    u32 PartitionMaxBB(u32 i) const { return i < kSlots ? m_dwPartitionMaxBB[i] : kNone; }

private:
    void ReadPartitions();
    void CheckPartitions();
    // First logical block of partition i's image blocks.
    u64 ImageFirst(u32 i) const;
    // The partition position of logical block b in partition i.
    u32 Position(u32 i, u32 b) const { return b - m_dwImageStartBlock[i] + m_dwPartitionStartBlock[i]; }
    // Logical block 0 and the map block exchange their turns now.
    bool Exchanging() const;
    u32 FirstMapPartition() const;
    void BuildMapPage(u32 s, u8* buf, u32 e, u32 page);
    u8* ExchangedImagePage(u32 block, u32 page);
    void FreeBuffers();
    u64 AllPagesMask() const {
        return m_BBTablepagesPerBlock >= 64 ? ~u64(0) : (u64(1) << m_BBTablepagesPerBlock) - 1;
    }

    u32 m_dwImageStartBlock[kSlots];
    u32 m_dwPartitionStartBlock[kSlots];
    u32 m_dwPartitionEndBlock[kSlots];
    u32 m_dwPartitionLength[kSlots];
    u32 m_dwPartitionStyle[kSlots];
    u32 m_dwPartitionMaxBB[kSlots];
    bool m_bNoPadding[kSlots];
    u8* m_pPageBuffer[kMaxSockets];
    u32 m_BBTablepages;
    u32 m_BBTablepagesPerBlock;
    int m_BbtFoundPage[kMaxSockets];
    // Per socket, bit p: map page p of a block verified at this power-up.
    // All pages must have verified before the maps replace the scan.
    u64 m_pagesVerified[kMaxSockets];
    u8* m_BadBlockInfo_p;
    ecc::ReedSolomonCode* m_rs;  // heap: 6 KiB would crowd the object arena
    int m_bbmarkLocation;
    u32 m_bbmarkmask;
    u32 m_BbMapBlock;
    u8* m_pImagePage;
    int m_disturbBlankCheck;  // -1 until first asked
};
