// Scheme 0xDE "Lexmark RBA style": a reserve of blocks at the device top.
// Image blocks keep their numbers; a bad block is replaced by a block
// counted down from the top, and each socket's {bad, replacement} list is
// written with a few device facts into block 0 (header on page 0, entries
// on the table page), each of the two pages guarded by a Hamming word and a
// CRC byte in its spare slice.  At power-up the bad blocks are taken from
// the table page read back, not from factory marks.
#pragma once

#include "BadBlockMgr.h"

// The 512-byte sector code of the table pages: *ecc = (even word << 16) |
// odd word of the line and column parities, *crc = low byte of the
// CRC-16/MCRF4XX of the sector.
void GenerateECCandCRC_512(const unsigned char* data, unsigned int* ecc, unsigned char* crc);

class BBMgrLexmarkRBA : public BadBlockMgr {
public:
    // Entry slots the table page read-back examines.
    static constexpr u32 kTableSlots = 64;
    static constexpr u32 kEntriesAt = 176;  // entries in the assembled header page

    BBMgrLexmarkRBA(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                    u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                    u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                    u32 bb_mark_offset);
    ~BBMgrLexmarkRBA() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** pages) override;
    int BB_TableGetNumPages() override { return 1; }
    bool BB_GetBadBlockInfo(u8* info) override;
    u32 ErrorBitsAllowedPerSector(int block) override;
    u32 TotallyErrorBitsAllowedInBlock(int block) override;

    // Added after the framework's operations; start is not used.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

    // The replacement of the socket's i-th stored bad block (diagnostics).
    u32 ReplacementOf(u32 socket, u32 i) const {
        return socket < kMaxSockets && m_pReplBlock[socket] && i < m_dwReservedBlocks ? m_pReplBlock[socket][i] : 0;
    }

private:
    u32 TablePage() const { return m_mainarea_sz_bytes == 512 ? 30u : 63u; }
    u32 EntryOffset() const { return m_mainarea_sz_bytes == 512 ? 0u : 1024u; }
    void PutField(u8* p, u32 v) const;
    u32 GetField(const u8* p) const;
    // Writes the Hamming word and CRC byte of the sector at main offset
    // `sector` into the spare slice at spare offset `slice`.
    void SealSector(u8* page, u32 sector, u32 slice) const;

    u32 m_dwReservedBlocks;
    u32 m_dwNextReservedBlock;
    u32 m_dwSwapMode;
    u8* m_pTableHeader[kMaxSockets];
    u32* m_pReplBlock[kMaxSockets];
    u32 m_dwManufacturerId;
    u32 m_dwDeviceId;
    u32 m_dwTableAddress;
    int32_t m_iTableFound[kMaxSockets];
    u8* m_BadBlockInfo_p;
    u8* m_pPageBuffer[kMaxSockets];
    u32 m_dwMaxErrBitsPerBlock;
    u32 m_dwNoErrAreaStart;
    u32 m_dwNoErrAreaBlocks;
};
