// Scheme 0x94 "WSP NAND Training": the image's blocks keep their own
// numbers and each bad block is replaced from a reserved area at the top of
// the device ("Bad Block Table Size" + 2 blocks).  The two highest good
// blocks of each socket carry the tables the target's loader reads: the
// next free reserve block (page 0), a bit mask of the blocks below the
// reserved area (page 3) and the list of those that are bad (pages 4 ..).
// Every page built here gets the 22-bit code per 256 bytes that the
// loader checks in the spare area.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
public:
    BBMgr_MTK_WSP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                  u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                  u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                  u32 bb_mark_offset);
    ~BBMgr_MTK_WSP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Replacement blocks and tables of every socket; true when a failure
    // report left no socket in the job.
    virtual bool CalculateReplacementBlks();

    // Read access for diagnostics and tests.
    u32 ReserveStart() const { return m_rba_start; }
    u32 NextFreeReserve(u32 s) const { return s < kMaxSockets ? m_next_free[s] : 0; }
    u32 TableBlock(u32 s, u32 k) const { return s < kMaxSockets && k < 2 ? m_table_blk[s][k] : 0; }

    // The code of one 256-byte chunk: P1 (parity of the bits whose bit
    // address has bit k set, k = 0 .. 10) and P0 (address bit k clear).
    static void ChunkCode(const u8* chunk, u16& p1, u16& p0);

private:
    u8* Alloc(u32 bytes, int fill);
    void Free(u8*& p);
    // The two logical blocks of the tables.
    bool IsTableBlock(u32 logical) const { return logical + 2 >= m_dev_blocks && logical < m_dev_blocks; }
    // The code of a page with more than 512 main-area words, into its spare.
    void UpdateECCLargeBlk(u8* page) const;
    void BuildTablePage(u32 s, u32 page, const u8* image);

    u8 m_width = 8;
    u32 m_rba_start = 0;
    u32 m_rba_count = 0;
    u32 m_unlocked_start = 0;
    u32 m_usBitMaskSize = 0;
    u32 m_usBBTSize = 0;
    u32 m_page_bytes = 0;
    u32 m_next_free[kMaxSockets] = {};
    u32 m_translated = 0;
    u8* m_bbt[kMaxSockets] = {};
    u8* m_bitmask[kMaxSockets] = {};
    u8* m_page_buf[kMaxSockets] = {};
    u32 m_table_blk[kMaxSockets][2] = {};
    bool m_tables_ready = false;
    const char* m_unlocked_name;
    const char* m_bbt_size_name;
    const char* m_bitmask_size_name;
};
