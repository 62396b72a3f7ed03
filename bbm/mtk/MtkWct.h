// The design of the MTK WCT/SE2/CS5 schemes: an image of code partitions
// (boot loader, boot images, code images) and an optional file-system area,
// its layout given by job settings.  After every bad-block scan each socket
// gets its own logical-to-physical map; the pages where the target's boot
// ROM and loader look up the code's physical blocks (boot header, FOTA
// super-block pages, ex-header, block tables) are rewritten per socket, and
// the file-system area is laid out in FMD 4 regions with pattern pages or
// in FMD 5 regions with mapping-table pages.  Every page it changes gets a
// new spare area.  The two scheme classes differ in a few rules, chosen by
// m_v306.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "mtk/MtkExHeader.h"
#include "mtk/MtkFmd4.h"
#include "mtk/MtkFmd5.h"
#include "mtk/MtkSpare.h"

class BBMgr_MtkWct : public BBMgr_Qualcomm {
public:
    static constexpr u32 kParts = 16;
    static constexpr u32 kNone = 0xFFFFFFFFu;
    static constexpr u32 kFmd5Version = 0x500;

    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    ~BBMgr_MtkWct() override;

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

protected:
    // Set by the scheme's constructor: the V306 rules (U-Image anywhere
    // before a B-Image, rotated partitions under FMD 5, ex-headers from each
    // block's own bytes); otherwise the first version's.
    bool m_v306 = true;
    const char* m_name = "";
    const char* m_file = "MtkWct.cpp";
    bool m_trace = false;

    // One FMD 5 region in walk order.
    struct Region {
        u32 first;      // logical block of the region header
        u32 log_blk_num;  // logical block of the mapping-table block
        u32 mapping_table_size;
        u64 list_at;    // image offset of the block list
        MtkFsRegionHeader h;
        u32 fs_part;    // index of its file-system partition
    };

    u32 m_dwPartitionStartBlock[kParts] = {};
    u32 m_dwPartitionLength[kParts] = {};
    u32 m_dwPartitionAttribute[kParts] = {};
    u32 m_dwPartitionMaxblocks[kParts] = {};
    u32 m_num_parts = 0;
    u32 m_ECCVer = 0, m_FMDVer = 0, m_Feature = 0;
    u32 m_num_code_partitions = 0, m_num_fs_partitions = 0;
    u32 m_MapTableOffset = 0;
    int m_UImageIdx = -1;
    u32* m_dwBlockMap[kMaxSockets] = {};
    u32* m_dwReMapIndex[kMaxSockets] = {};
    u8* m_pPageBuf[kMaxSockets] = {};
    u8* m_pattern_data = nullptr;
    u32 m_FS_Start_L = 0, m_FS_Start_P = 0, m_FS_Blocks_P = 0;
    u32 m_region_num = 0;
    u32 m_logical_blk_num = 0;
    u32 m_first_code_block = 0;
    u32* m_BadBlksInRegion[kMaxSockets] = {};
    bool m_bHasFS = false;
    u32 m_ex_header0 = 0, m_ex_header1 = 0, m_ex_addr = 0;
    // The image's ex-header of each of the two blocks (the second one for
    // V306 only), and each socket's copy built from the first (first
    // version: its ex-header pages carry it).
    u8* m_ex_image[2] = {};
    u8* m_ex_socket[kMaxSockets] = {};
    MtkRemapRecord* m_pRemapRecords[kMaxSockets] = {};
    u32 m_remap_count[kMaxSockets] = {};
    Region* m_logical_remap_blk = nullptr;
    u32* m_fs_seq = nullptr;  // FMD 4: the file-system block sequence, read once
    u32 m_fs_failed = 0;      // sockets failed for their file-system area at this power-up
    MtkSpareGeometry m_geo;

    u32 Format() const { return m_Feature & 3u; }
    bool Fmd5() const { return m_FMDVer == kFmd5Version; }
    bool BLast() const;
    bool ULast() const;
    u32 Attr(u32 i) const { return i < m_num_parts ? m_dwPartitionAttribute[i] : 0u; }
    u32 Start(u32 i) const { return i < kParts ? m_dwPartitionStartBlock[i] : kNone; }
    u32 MapOf(u32 s, u64 logical) const {
        return (logical < m_dev_blocks && m_dwBlockMap[s]) ? m_dwBlockMap[s][logical] : kNone;
    }
    // The value the code pages carry for a logical block: the physical
    // block under FMD 4, the map-table index under FMD 5.
    u32 ValueOf(u32 s, u64 logical) const;
    void SetMap(u32 s, u64 logical, u32 phys) {
        if (logical < m_dev_blocks) m_dwBlockMap[s][logical] = phys;
    }

private:
    u32 ReadImageU32(u64 offset, const char* what);
    void ReadImage(u64 offset, u8* dst, u32 length, const char* what);
    // false when the image does not hold all length bytes from offset.
    bool ReadImageIfThere(u64 offset, u8* dst, u32 length);
    u32 GetBlkDataInFile(u64 n);
    // required: a part beyond the image is error 553, otherwise 0xFF.
    void GetExtBlkData(u32 block, u8* ex, bool required);
    void MakeFSData();
    void SelectCode();
    bool Fail(u32 s, const char* msg, bool& noneLeft);
    bool FMD4MapBlocks();
    bool FMD5MapBlocks();
    void SkipMap(u32 s, u32 from, u32 to, u32 offset);
    void PlaceByReserve(u32 s, u32 j0);
    void BuildExHeader(u32 s, u8* ex, const u8* image);
    bool IsGenerated(u32 block, u32 page) const;
    void BuildPage(u32 s, u32 block, u32 page, const u8* image);
    void SpaceAndList(u32 s, u32 page, u8* buf);
    bool TablePage(u32 block, u32 page, u32* part, u32* rel) const;
    int RegionOfTableBlock(u32 block) const;
    int PatternRegion(u32 block) const;
    void Swap16(u8* buf, u32 n) const;
};
