// Scheme 0x76 "Pantech Bad Block Management": three fixed partitions --
// boot and DMSS code (blocks 0 .. 383), data 1 (384 .. 1023) and data 2
// (1024 .. 2046) -- each placed on the good blocks from its first block on,
// per socket.  Pages 0 .. 7 of block 0 carry the OKNFS system block built
// per socket: a version text, the fixed drive parameters and, per drive, a
// record of the bad blocks the placement skipped.  The system block is
// written in the controller's page layout of four 528-byte sectors, each
// with an 8-byte Reed-Solomon code over GF(2^10).
#pragma once

#include "BadBlockMgr.h"

class BBMgr_PantechH9_Skip : public BadBlockMgr {
public:
    static constexpr u32 kParts = 3;
    static constexpr u32 kNoBlock = 0xFFFFFFFFu;
    // The system block: 8 logical pages of 2048 bytes, programmed as 8
    // pages of 2112 bytes.
    static constexpr u32 kSysPages = 8;
    static constexpr u32 kLogicalPage = 2048;
    static constexpr u32 kSysBytes = kSysPages * kLogicalPage;
    static constexpr u32 kPhysPage = 2112;
    static constexpr u32 kSysImageBytes = kSysPages * kPhysPage;
    static constexpr u32 kSector = 528;
    // Device the fixed partitions are laid out for.
    static constexpr u32 kDeviceBlocks = 2048;
    // Drive records: offset in the logical block, and entries that fit
    // between the count and the closing signature.
    static constexpr u32 kRecordBytes = 2048;
    static constexpr u32 kRecordEntries = (kRecordBytes - 8 - 12) / 4;

    BBMgr_PantechH9_Skip(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                         u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                         u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                         u32 bb_mark_offset);
    ~BBMgr_PantechH9_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // The Reed-Solomon step of one 528-byte sector: out[0 .. 519] = the
    // first 520 bytes with every 4-byte group reversed, out[520 .. 527] the
    // 8 parity bytes of those 520 bytes.
    void ecc_gen_ecc(const u8* in, u8* out) const;
    // One logical page (2048 bytes) of the system block in its programmed
    // form (2112 bytes); page is its index 0 .. 7.
    void ConvertPage(const u8* logical, u32 page, u8* out) const;

    // Drive of a physical block for its bad-block record.
    static u32 getLogicalPartion(u32 block);
    static u32 SwapEndian(u32 v);

    // Read access for diagnostics and tests.
    const u8* SysBlock(u32 s) const { return s < kMaxSockets ? m_pSysBlock[s] : nullptr; }
    const u8* SysBlockImage(u32 s) const { return s < kMaxSockets ? m_pSysBlockImage[s] : nullptr; }

    static const char* const m_sBootDMSSSize;
    static const char* const m_sData1Size;
    static const char* const m_sData2Size;
    static const char* const m_nand_nfs_id;
    static const char* const m_OKNFS_SYS_VER;

private:
    void BMPBufferGenerate();
    void MapBlocks(u32 s);
    void init_system_block(u32 s);
    void fill_h9_system_parameters(u32 s);
    void gen_nand_system_block_image(u32 s);
    void add_bad_block(u32 drive, u32 block);
    void init_gf_table();
    u32 GfMul(u32 a, u32 b) const;

    u32 m_dwPantechPartEnd[kParts];
    u32 m_dwPantechPartBlocks[kParts];
    u32* m_dwBlockMap[kMaxSockets];
    u8* m_pSysBlock[kMaxSockets];
    u8* m_pSysBlockImage[kMaxSockets];
    u8* m_pCurSysBlock;
    u32 m_GfAlog[2047];
    u32 m_GfLog[1024];
};
