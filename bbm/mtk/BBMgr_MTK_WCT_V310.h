// Scheme 0xE8 "MTK WCT/SE2/CS5 Style V310": an MTK IM image file, which
// already holds every block of the target's NAND, placed on each socket's
// physical blocks.  The image's own header and tables (IM header, boot
// table, image table, the physical block sequence of the control record,
// the FMD 5 region headers) drive one translation table per socket; the
// layout pages (BRLYT, CBR, list, space, code mapping tables, file-system
// mapping tables) are patched per socket with that socket's positions, and
// the last good block of every socket carries the re-mark page by which a
// later job recognises the device's own bad-block indicators.  Every page
// goes to the device in the controller's sector layout (512 data bytes,
// then that sector's 16 spare bytes), and every patched page gets its t = 4
// BCH code per sector.
#pragma once

#include "BBMgr_Qualcomm.h"

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    ~BBMgr_MTK_WCT_V310() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    int BB_QueryStyle() override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* expect, u16* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, u16* result) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(u8* info) override;

    // The default re-mark text and the two indicator values: erased, and the
    // value the re-mark page carries (replaced by "MTK: Rmark pattern BI").
    static const char* const REMARK_PATTERN;
    static const u16 GOOD_BI[2];
    // Byte offset of the indicator in page 0, for both values.
    static const u32 BI_OFFSET[2];

    static constexpr u32 kNone = 0xFFFFFFFFu;

    // The IM header (the first 48 main-area bytes of the image).
    struct ImHeader {
        u16 pageSize = 0;   // main-area bytes per page
        u16 blockSize = 0;  // main-area kilobytes per block
        u8 ioWidth = 0;
        u32 featureSet = 0;
        u16 fdmVer = 0;
        u16 eccVer = 0;
        u32 imexVer = 0;
        u32 bootTable = 0, imageTable = 0, ctrlInfo = 0;  // image offsets
        u16 bootCount = 0, imageCount = 0;
    };
    // A boot-table or image-table entry.
    struct ImEntry {
        u32 start = 0, count = 0, flags = 0, region = 0;
    };
    // First page, region end and last page used of a boot or code image.
    struct ImageSpan {
        u32 first = 0, regionEnd = 0, lastUsed = 0;
    };
    // One FMD 5 file-system region as its header describes it.
    struct FsRegion {
        u32 first = 0;       // the region's first block
        u32 skip = 0;        // word 0: blocks before the mapping table, not programmed
        u32 groups = 0;      // GroupNum
        u32 listEntries = 0; // PhysicalBlkNum
        u32 dataBlocks = 0;  // DataBlknum
        u32 rvdStart = 0;    // RvdBlkStartAddr
        u32 tableBytes = 0;  // word 7
        u32 tableBlocks = 0; // T
        u32 tablePages = 0;  // pages of the mapping-table copy
        u32 listAt = 0;      // index of its first entry in m_fsList
        u32 copyAt = 0;      // byte offset of its copy in a socket's m_mapCopy
        u32 MapBlock() const { return first + skip; }
    };

private:
    // Host memory, 553 when there is none; filled with fill.
    void* Alloc(u64 bytes, int fill);
    void Free(void* p);
    void ReleaseAll();
    // Image bytes from offset: gathered over main areas only, or size
    // consecutive bytes; on a 16-bit device the bytes of each bus word
    // exchanged into the target's order when swap16.
    void GetImageData(u64 offset, u8* buffer, u32 size, bool mainOnly, bool swap16);
    // 32-bit little-endian value of a table read by GetImageData.
    static u32 Le32(const u8* p) {
        return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
    }
    [[noreturn]] void ImageError(u16 line) const;
    void ReadHeader();
    void ReadTables();
    void InitCodeData();
    void InitFSData();
    void DisableBlocks(u32 from, u32 to);
    void EnableBlocks(u32 from, u32 to);

    // The remaps of one socket; false: the socket failed (already reported
    // through failSocket).
    bool MakeLastGoodBlockTable(u32 s);
    bool BadBlockOverNum(u32 s, const ImEntry& e);
    bool MakeBootRemapTable(u32 s);
    bool MakeCodeRemapTable(u32 s);
    bool MakeFSRemapTable(u32 s);
    bool NotEnoughBlocks(u32 s);

    // Page building.
    u32 TargetIndex(u32 t) const { return m_dev_width == 16 ? (t ^ 1u) : t; }
    void Put32(u8* page, u32 at, u32 v) const;
    u32 Get32(const u8* page, u32 at) const;
    void PutTable16(u8* copy, u32 tableByte, u32 v) const;
    bool BuildPage(u32 s, u32 block, u32 page, const u8* image);
    void MakeBRLYTPage(u32 s, u8* page) const;
    void MakeCBRPage(u32 s, u8* page) const;
    void MakeListPage(u32 s, u8* page) const;
    void MakeSpacePage(u32 s, u8* page) const;
    bool MakeMappingTablePage(u32 s, u32 block, u32 page, u8* buf) const;
    bool MakeFsTablePage(u32 s, u32 block, u32 page, u8* buf) const;
    void MakeReMarkPage(u8* buf, u32 page) const;
    void ConvertFormat(const u8* src, u8* dst) const;
    bool LastIsBImage() const {
        return m_codeImageCnt > 0 && (m_image[m_codeImageCnt - 1].flags & 0x80u);
    }
    u32 PosOf(u32 s, u32 logical) const {
        return (logical < m_dev_blocks && m_pos[s]) ? m_pos[s][logical] : kNone;
    }

    // Indicator maps: per block the sockets whose indicator differs from
    // GOOD_BI value 0, and from value 1.
    u8* m_biMap[2] = {nullptr, nullptr};
    bool m_noBBInfo = true;
    const char* m_remarkText = REMARK_PATTERN;
    u16 m_goodBI[2] = {GOOD_BI[0], GOOD_BI[1]};

    u32* m_trans[kMaxSockets] = {};
    u32* m_pos[kMaxSockets] = {};
    u8* m_used[kMaxSockets] = {};
    u8* m_pageBuf[kMaxSockets] = {};
    u8* m_work = nullptr;

    ImHeader m_hdr;
    ImEntry* m_boot = nullptr;
    ImEntry* m_image = nullptr;
    u32 m_codeImageCnt = 0;
    int m_uImageIdx = -1;
    u32 m_fsImageCnt = 0;
    u32* m_ctrl = nullptr;  // phyBlkIdx
    u32 m_ctrlCnt = 0;

    ImageSpan* m_bootSpan[kMaxSockets] = {};
    ImageSpan* m_codeSpan[kMaxSockets] = {};
    u32 m_boot1Page[kMaxSockets] = {};
    u32 m_bootEnd[kMaxSockets] = {};
    u32 m_bootLastPos[kMaxSockets] = {};
    u32 m_codeFirstPos[kMaxSockets] = {};
    u32 m_codeLastPos[kMaxSockets] = {};

    FsRegion* m_fsRegion = nullptr;
    u32 m_fsRegionCnt = 0;
    u32* m_fsList = nullptr;  // every region's block list, one after the other
    u32 m_copyBytes = 0;      // bytes of all mapping-table copies of one socket
    u8* m_mapCopy[kMaxSockets] = {};
    u32* m_mapBytes[kMaxSockets] = {};
};
