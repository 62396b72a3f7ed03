// The ICERA header-copy design shared by the schemes "BBM ICERA" (a 16-bit
// Hamming-style word per 528-byte fragment) and "BBM ICERA 4bit ECC" (a
// 52-bit BCH remainder per fragment).
//
// The device is cut into three consecutive areas:
//   * header copies: the first m_dwNumHeaderCpy blocks at their own numbers
//     on every socket; page 0 carries the header record (checksum, device
//     block count, copy index, the socket's physical block of each boot-code
//     copy), page 1 the socket's bad-block bitmap, both with their fragment
//     codes in the spare area;
//   * boot-code copies, skipped from the end of the header area, then spare
//     blocks up to the file-system start;
//   * up to five file-system partitions, each skipped from its own start
//     with its own bad-block allowance.
// With "bad block detection" on, the power-up reads the bitmap page of every
// header copy instead of the factory marks.
#pragma once

#include "BadBlockMgr.h"

class IceraHeaderCopy : public BadBlockMgr {
public:
    static constexpr u32 kMaxFsParts = 5;
    static constexpr u32 kFragmentBytes = 528;

    ~IceraHeaderCopy() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }
    int BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16** pages) override;
    int BB_TableGetNumPages() override { return int(m_dwNumHeaderCpy); }
    bool BB_GetBadBlockInfo(u8* info) override;

    // The header record's checksum over length bytes (groups of four).
    static u32 CalculateChecksumI4(const u8* bytes, u32 length);
    // Index 0..4 of the file-system partition whose data hold block, or -1.
    int FindFSPartition(u32 block);

    // Read access for diagnostics and tests.
    u32 NumHeaderCopies() const { return m_dwNumHeaderCpy; }
    u32 FsStart(u32 i) const { return m_dwFSPartStartBlk[i]; }
    u32 FsDataBlocks(u32 i) const { return m_dwFSPartDataBlks[i]; }
    u32 FsBBMax(u32 i) const { return m_dwFSPartBBMax[i]; }
    u32 BootAreaSpare() const { return m_dwBootAreaSpare; }
    int LastTablePage() const { return m_iLastTablePage; }

protected:
    IceraHeaderCopy(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                    u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                    u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                    u32 bb_mark_offset, const char* className);

    // Number of 528-byte fragments of a page with spare.
    u32 Fragments() const { return m_page_sz_bytes / kFragmentBytes; }
    // Spare bytes that the codes of the page take from the start of each
    // fragment's 16-byte spare slot (offset 8 on): 2 or 8.
    virtual u32 CodeBytes() const = 0;
    // Puts the fragment codes into a page in device byte order.
    virtual void CodePage(u8* page) = 0;
    // The codes of the table page read from socket s, in m_pWorkPage[s]
    // (device byte order), are those the page's contents give.
    virtual bool TablePageCodeOk(int index, u32 s) = 0;

    // Copies a read table page (bus words) into m_pWorkPage[s] over 0xFF.
    void LoadReadPage(u32 s, u16* page);

    const char* m_class;
    u32 m_RBAStartBlk;
    u32 m_RBABlkAmount;
    u32 m_UBAStartBlk;
    int m_iLastTablePage;
    u8* m_BadBlockInfo_p;
    u32 m_dwNumHeaderCpy;
    u32 m_dwMaxBBallowedWithinHeaderArea;
    u32 m_dwBootCodeBlocks;
    u32 m_dwBootCodeCopies;
    u32 m_dwImageFSStartBlock;
    u32 m_dwFSPartStartBlk[kMaxFsParts];
    u32 m_dwFSPartDataBlks[kMaxFsParts];
    u32 m_dwFSPartBBMax[kMaxFsParts];
    u32 m_dwBootAreaSpare;
    u8* m_pHeaderPage[kMaxSockets];
    u8* m_pBitmapPage[kMaxSockets];
    u8* m_pWorkPage[kMaxSockets];

private:
    void ReadPartitions();
    void BuildHeaderPage(u32 s, u32 block, const u8* image, const u32 (*boot)[kMaxSockets]);
    void BuildBitmapPage(u32 s);
    u8* Alloc(u32 bytes, const char* what);
};

// The setting names of the scheme (exact texts).
extern const char* const SPNAMEs_FILESYSTEMPRTs_START_BLK[IceraHeaderCopy::kMaxFsParts];
extern const char* const SPNAMEs_FILESYSTEMPRTs_DATABLKs[IceraHeaderCopy::kMaxFsParts];
