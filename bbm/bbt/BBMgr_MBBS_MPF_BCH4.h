// Scheme 0xF9 "Multi bad block scheme multi partition style" with a BCH-4
// protected bad-block table, for devices with 2048-byte main areas.
//
// The "ALG_MBBS" partitions (MbbsPartition) up to B0 = "ALG_MBBS: BBS 0
// partition" (default 0) hold a boot loader in groups of "MBBS BCH4: Blocks
// Group for U-Boot" blocks (default 3): inside a group every good block
// stays in place and a bad one has no block; every group needs one good
// block.  The later partitions skip bad blocks from their Start.
//
// The device's last two logical blocks carry the table: page 0 of logical
// block m_dev_blocks - 1 the main table ("Bbt0"), of m_dev_blocks - 2 the
// mirror ("1tbB"), placed on the first and second good block searched down
// from "BB-Table location" (default the last block) over "BB-Table reserved
// block number" blocks (default 4).  Logical page layout (2048 + 64 bytes):
//
//   main 0..511      two bits per block (block b in byte b / 4, field b % 4;
//                    11 good, 00 bad); main 512..2047 0xFF
//   spare 8i..8i+7   BCH_4bits_m13 check bytes of main 512i..512i+511
//   spare 56..59     "Bbt0" / "1tbB";   spare 60  version
//
// On the device the page is interleaved: four chunks of main 512i..512i+511
// followed by spare 8i..8i+7, then spare 32..63.  At power-up the table
// blocks are searched on every socket; a table found is carried forward with
// its version raised ("MBBS BCH4: BB-Table Init Version", when nonzero,
// sets the version instead).
#pragma once

#include "BBMgr_Qualcomm.h"
#include "bbt/MbbsPartition.h"

class BBMgr_MBBS_MPF_BCH4 : public BBMgr_Qualcomm {
public:
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSpareBytes = 64;
    static constexpr u32 kChunkData = 512;
    static constexpr u32 kChunkCheck = 8;
    static constexpr u32 kChunks = 4;
    static constexpr u32 kMagicOffset = kMainBytes + 56;    // logical spare 56..59
    static constexpr u32 kVersionOffset = kMainBytes + 60;  // logical spare 60
    static constexpr u32 kMaxBlocks = 4 * kMainBytes;       // a bitmap of the whole main area

    // AND masks that clear the entry of block 4j + k in byte j.
    static const u8 m_saBBMark[4];
    // The main table's and the mirror's signature.
    static const char m_sTableMagic[2][5];

    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    ~BBMgr_MBBS_MPF_BCH4() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    // Binary BCH code correcting 4 bit errors over GF(2^13) (x^13 + x^11 +
    // x^10 + x^9 + x^7 + x^4 + 1), generator of degree 52: the remainder of
    // the len message bytes (bit 7 of byte 0 the highest degree) times x^52,
    // highest degree first into out[0..6] and the top four bits of out[7]
    // (its low four bits 0).  nbytes is the room at out (8; fewer bytes take
    // the first nbytes of the code).
    static void BCH_4bits_m13(const unsigned char* data, unsigned char* out, int len, int nbytes);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 b, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** pages) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(u8* info) override;

    bool IsPartitionUsed(u32 i) const { return m_part.IsUsed(i); }
    bool MapBlocks();
    bool MapBlocks_Branch1(u32 s, int first, int last);
    bool MapBlocks_Branch2(u32 s, int first);
    bool MapBlocks_BBT(u32 s, u32 reserved);
    void CreateBBT();
    void ConvertLogicPageToPhysicalPage(unsigned char* physical, unsigned char* logical);
    void ConvertPhysicalPageToLogicPage(unsigned char* logical, unsigned char* physical);

    // For diagnostics and tests.
    u8 TableExist() const { return m_BBTExist; }
    const u8* LogicalTablePage(u32 s) const { return s < kMaxSockets ? m_pBbtLogicalPage[s] : nullptr; }

private:
    void FreeAll();
    bool Bad(u32 s, u32 b) const { return m_pBadBlockFlags[s][b] != 0; }

    MbbsPartition m_part;
    int m_dwBbsPartition[1] = {0};
    u8* m_pBadBlockFlags[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    u32 m_dwBbtLocation = m_dev_blocks ? m_dev_blocks - 1 : 0;
    u32 m_dwBbtReservedBlocks = 4;
    u32 m_dwUbootBlocksGroup = 3;
    u32 m_dwBbtInitVersion = 0;
    u8 m_bResetBbtVersion = 0;
    u8* m_pBbtLogicalPage[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    u8* m_pBbtPhysicalPage[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    u8 m_BBTExist = 0xF0;
    u32* m_dwBlockMap[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
};
