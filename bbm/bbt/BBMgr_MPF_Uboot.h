// Scheme 0xB8 "Multiple Partition Uboot": the generic multi-partition map,
// with the device's last two blocks kept for a boot loader's bad-block
// table: the main copy ("Bbt0") as page 0 of the last block, the mirror
// ("1tbB") as page 0 of the block before it, on every socket its own table.
// The page is a BbtBitmap over the whole 2048-byte main area, the signature
// at spare byte 0, each 512-byte sector coded with the i.MX controller's
// Reed-Solomon code and the page written in the controller's interleaved
// layout.  Bad blocks are found by a page check of page 0 of every block.
// Only 2048 + 64-byte pages on an 8-bit bus have this layout.
#pragma once

#include "qmp/BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    BBMgr_MPF_Uboot(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                    u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                    u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                    u32 bb_mark_offset);
    ~BBMgr_MPF_Uboot() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSpareBytes = 64;
    static constexpr u32 kSectors = 4;
    static constexpr u32 kSliceBytes = 16;
    static constexpr u32 kSubPageBytes = 519;  // sector and spare-slice bytes 0..6
    // Page words the mark check compares: sector 0's spare bytes 0 and 5 and
    // the device's first spare byte.
    static constexpr u32 kMarkWords[3] = {512, 517, 2048};

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* expect, u16* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, u16* result) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(u8* info) override;

    virtual void GetBlankPage(DATA_MODE_E& mode, u8** data);
    virtual void GetBBTable(int type, DATA_MODE_E& mode, u8** data);
    virtual void GenerateBBTable(int type, u8* buf, BadBlockMgr::BadBlkTable* table, int count);
    virtual void InsertECCInPage(u8* page);
    virtual void PopulateSubPageBuffer(int i, const u8* page, u8* out);
    virtual void CopyECCToPageBuffer(int i, u8* page, const u8* ecc);
    virtual void RearrangePageBuffer(u8* page);

private:
    void FreeBuffers();

    u8* m_pBlankPage = nullptr;
    u8** m_pPageBuffer = nullptr;
    u16* m_pMarkExpected = nullptr;
    u16* m_pMarkMask = nullptr;
    u8* m_BadBlockInfo_p = nullptr;
};

// The code of data[0..518] into out[7..15] (out[0..6] untouched).
void calc_ecc(const unsigned char* data, unsigned char* out);
