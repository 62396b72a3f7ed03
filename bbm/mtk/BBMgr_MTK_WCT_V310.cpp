/*
 * Places an image that carries its own header, block tables and file-system regions, and rewrites
 * the pages that depend on where the blocks land. Initialize reads the tables into m_boot,
 * m_image, m_ctrl and m_fsRegion and selects the blocks to program. After each bad-block scan
 * BadBlocksReadNotify fills, per socket, the translation m_trans, the list positions m_pos and the
 * page spans. PageDataGet uses these to patch the affected pages, so it needs the scan first.
 * Logical block 0 is reserved for a generated re-mark block, by which the BB_ methods recognise a
 * device programmed before.
 */
#include "mtk/BBMgr_MTK_WCT_V310.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "ecc/Bch4PageEcc.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_MTK_WCT_V310.cpp";
const char kBadParam[] = "Invalid parameter for GetImageData.\n";
const char kImError[] = "IM File Error.\n";
// Sector of the controller's layout: 512 data bytes and 16 spare bytes.
constexpr u32 kSectorMain = 512;
constexpr u32 kSectorSpare = 16;
// Entries of the list page and the space page.
constexpr u32 kSpaceEntries = 20;
// The sum is made in 64 bits so that a near 2^32 cannot wrap. CeilDiv(2049, 2048) is 2 and
// CeilDiv(0, 2048) is 0.
u32 CeilDiv(u32 a, u32 b) { return u32((u64(a) + b - 1) / b); }
}  // namespace

const char* const BBMgr_MTK_WCT_V310::REMARK_PATTERN = "REMARKED BLOCK";
// Index 0 is the erased indicator and index 1 the one written by the re-mark page. Both are looked
// for at the same byte, 512, so each block is compared twice, once with each value.
const u16 BBMgr_MTK_WCT_V310::GOOD_BI[2] = {0xFFFF, 0x1234};
const u32 BBMgr_MTK_WCT_V310::BI_OFFSET[2] = {0x200, 0x200};

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310() {
    dbgprintf("BBMgr_MTK_WCT_V310: dtor\n");
    ReleaseAll();
}

BadBlockMgr* BBMgr_MTK_WCT_V310::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_MTK_WCT_V310>(p, 0);
}

// ---------------------------------------------------------------------------
// memory

void* BBMgr_MTK_WCT_V310::Alloc(u64 bytes, int fill) {
    // A request for zero bytes becomes one byte, so a null pointer means failure alone; callers
    // can then pass counts of zero. Sizes above 32 bits are refused instead of being cut short by
    // the cast.
    if (bytes == 0) bytes = 1;
    void* p = bytes > 0xFFFFFFFFu ? nullptr : Host()->MemAlloc(u32(bytes));
    if (!p) ErrorThrow(553, __LINE__, kFile, "Out of memory");
    std::memset(p, fill, size_t(bytes));
    return p;
}

void BBMgr_MTK_WCT_V310::Free(void* p) {
    if (p && m_flash_api_p) m_flash_api_p->MemFree(p);
}

// Frees the buffers and also clears the pointers and counts, so it can run again from Initialize
// and from the destructor. Counts left behind would let later loops index arrays that are gone.
void BBMgr_MTK_WCT_V310::ReleaseAll() {
    for (auto& m : m_biMap) {
        Free(m);
        m = nullptr;
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        Free(m_trans[s]);
        Free(m_pos[s]);
        Free(m_used[s]);
        Free(m_pageBuf[s]);
        Free(m_bootSpan[s]);
        Free(m_codeSpan[s]);
        Free(m_mapCopy[s]);
        Free(m_mapBytes[s]);
        m_trans[s] = m_pos[s] = m_mapBytes[s] = nullptr;
        m_used[s] = m_pageBuf[s] = m_mapCopy[s] = nullptr;
        m_bootSpan[s] = m_codeSpan[s] = nullptr;
    }
    Free(m_work);
    Free(m_boot);
    Free(m_image);
    Free(m_ctrl);
    Free(m_fsRegion);
    Free(m_fsList);
    m_work = nullptr;
    m_boot = m_image = nullptr;
    m_ctrl = m_fsList = nullptr;
    m_fsRegion = nullptr;
    m_ctrlCnt = m_codeImageCnt = m_fsImageCnt = m_fsRegionCnt = m_copyBytes = 0;
    m_uImageIdx = -1;
}

// ---------------------------------------------------------------------------
// reading the image

void BBMgr_MTK_WCT_V310::GetImageData(u64 offset, u8* buffer, u32 size, bool mainOnly, bool swap16) {
    // The offset counts raw image bytes, spare areas included. With mainOnly the spare areas are
    // stepped over, so the buffer gets main-area bytes alone. With pages of 2048 + 64 bytes, 100
    // bytes from offset 2000 arrive as 48 bytes, then 52 from offset 2112.
    const u64 imageBytes = u64(m_dev_blocks) * m_pages_per_block * m_page_sz_bytes;
    if (offset >= imageBytes || !buffer || size == 0) ErrorThrow(553, __LINE__, kFile, kBadParam);
    // A gathered read must start inside a main area.
    if (mainOnly && offset % m_page_sz_bytes >= m_mainarea_sz_bytes) ErrorThrow(553, __LINE__, kFile, kBadParam);
    FlashProgAPI* api = Host();
    u32 done = 0;
    while (done < size) {
        u32 n = size - done;
        if (mainOnly) {
            const u32 in = u32(offset % m_page_sz_bytes);
            if (m_mainarea_sz_bytes - in < n) n = m_mainarea_sz_bytes - in;
        }
        // ImageDataGet takes a 32-bit offset, so a piece that reaches beyond that range is refused
        // here before the cast could wrap it.
        if (offset + n > imageBytes || offset + n > 0xFFFFFFFFull) ErrorThrow(553, __LINE__, kFile, "Size unmatch.\n");
        // The pointer is passed by address and may come back changed. In that case the bytes lie
        // elsewhere and are moved into the caller's buffer.
        void* p = buffer + done;
        const u32 got = api->ImageDataGet(u32(offset), &p, n);
        if (got < n || !p) ErrorThrow(553, __LINE__, kFile, "Size unmatch.\n");
        if (p != buffer + done) std::memmove(buffer + done, p, n);
        done += n;
        offset += n;
        if (mainOnly && offset % m_page_sz_bytes == m_mainarea_sz_bytes) offset += m_spare_sz_bytes;
    }
    // The exchange runs over the gathered result, pair by pair from the start of the buffer, not
    // from the image offset. The last byte of an odd size stays where it is.
    if (swap16 && m_dev_width == 16)
        for (u32 i = 0; i + 1 < size; i += 2) {
            const u8 t = buffer[i];
            buffer[i] = buffer[i + 1];
            buffer[i + 1] = t;
        }
}

void BBMgr_MTK_WCT_V310::ImageError(u16 line) const { ErrorThrow(553, line, kFile, kImError); }

// Decodes the fixed 48-byte header at the start of the image, low byte first. It must run before
// ReadTables, which takes its offsets and counts from m_hdr.
void BBMgr_MTK_WCT_V310::ReadHeader() {
    u8 h[48];
    GetImageData(0, h, sizeof h, true, true);
    m_hdr.pageSize = u16(h[0] | (h[1] << 8));
    m_hdr.blockSize = u16(h[2] | (h[3] << 8));
    m_hdr.ioWidth = h[8];
    // Byte 8 holds the bus width and the three bytes after it the feature set, so the shift drops
    // the width.
    m_hdr.featureSet = Le32(h + 8) >> 8;
    m_hdr.fdmVer = u16(h[12] | (h[13] << 8));
    m_hdr.eccVer = u16(h[14] | (h[15] << 8));
    m_hdr.imexVer = Le32(h + 16);
    m_hdr.bootTable = Le32(h + 32);
    m_hdr.imageTable = Le32(h + 36);
    m_hdr.ctrlInfo = Le32(h + 40);
    m_hdr.bootCount = u16(h[44] | (h[45] << 8));
    m_hdr.imageCount = u16(h[46] | (h[47] << 8));
    if (m_hdr.featureSet != 0 || m_hdr.fdmVer != 0x0500 || m_hdr.eccVer != 3 || m_hdr.imexVer != 1)
        ErrorThrow(553, __LINE__, kFile, "IM File is not supported");
    // The header gives the block size in units of 1024 bytes: 2048 x 64 bytes must read as 128.
    if (m_hdr.pageSize != m_mainarea_sz_bytes ||
        m_hdr.blockSize != (u64(m_mainarea_sz_bytes) * m_pages_per_block) / 1024u || m_hdr.ioWidth != m_dev_width)
        ErrorThrow(553, __LINE__, kFile, "IM File is unmatch with device");
}

void BBMgr_MTK_WCT_V310::ReadTables() {
    // Reads count entries of 16 bytes and allocates the array the caller's pointer receives. An
    // empty table ends the job, so past this point there is at least one boot entry and one image
    // entry. The line argument makes the report point to the calling place.
    auto readEntries = [&](ImEntry*& e, u32 offset, u32 count, u16 line) {
        if (count == 0) ErrorThrow(553, line, kFile, kBadParam);
        e = static_cast<ImEntry*>(Alloc(u64(count) * sizeof(ImEntry), 0));
        std::vector<u8> raw(size_t(count) * 16u, 0xFF);
        GetImageData(offset, raw.data(), count * 16u, true, true);
        for (u32 i = 0; i < count; ++i) {
            const u8* r = raw.data() + 16 * i;
            e[i].start = Le32(r);
            e[i].count = Le32(r + 4);
            e[i].flags = Le32(r + 8);
            e[i].region = Le32(r + 12);
            // Every entry names blocks of the device (the translation tables
            // and the block selection are indexed by them).
            if (u64(e[i].start) + e[i].count > m_dev_blocks || e[i].region > m_dev_blocks) ImageError(line);
        }
    };
    readEntries(m_boot, m_hdr.bootTable, m_hdr.bootCount, __LINE__);
    readEntries(m_image, m_hdr.imageTable, m_hdr.imageCount, __LINE__);
    // The first entry with flag 0x04 splits the table: entries before it are code, and it and
    // those after it are file system, whatever their own flags say. Without such an entry the
    // whole table is code.
    m_codeImageCnt = m_hdr.imageCount;
    for (u32 i = 0; i < m_hdr.imageCount; ++i)
        if (m_image[i].flags & 0x04u) {
            m_codeImageCnt = i;
            break;
        }
    m_fsImageCnt = m_hdr.imageCount - m_codeImageCnt;

    // The fields of the BRLYT and list pages must lie in the main area.
    if (m_hdr.bootCount > 1 && 36u + 20u * (m_hdr.bootCount - 2u) > m_mainarea_sz_bytes) ImageError(__LINE__);
    // MakeListPage writes entry i in the eight bytes from 36 + 16 * i, so the last entry ends at
    // 44 + 16 * i. With ten code images that is byte 188.
    if (m_codeImageCnt > 1 && 44u + 16u * (m_codeImageCnt - 1u) > m_mainarea_sz_bytes) ImageError(__LINE__);

    u8 w[4];
    GetImageData(m_hdr.ctrlInfo, w, 4, true, true);
    m_ctrlCnt = Le32(w);
    if (m_ctrlCnt == 0) ErrorThrow(553, __LINE__, kFile, kBadParam);
    // The entries are physical blocks, and the image holds at most the
    // device's main-area bytes: anything longer cannot be read.
    if (u64(m_ctrlCnt) * 4u + 4u > u64(m_dev_blocks) * m_pages_per_block * m_mainarea_sz_bytes)
        ErrorThrow(553, __LINE__, kFile, "Size unmatch.\n");
    // The stored list starts with its count, so the read covers one word more and the entries
    // begin at byte 4. The size test above keeps a damaged count from causing a huge allocation.
    std::vector<u8> raw(size_t(m_ctrlCnt) * 4u + 4u, 0xFF);
    GetImageData(m_hdr.ctrlInfo, raw.data(), m_ctrlCnt * 4u + 4u, true, true);
    m_ctrl = static_cast<u32*>(Alloc(u64(m_ctrlCnt) * 4u, 0xFF));
    for (u32 i = 0; i < m_ctrlCnt; ++i) m_ctrl[i] = Le32(raw.data() + 4 + 4 * i);
    // m_ctrl values index m_used directly in the remap steps, so each must be a block of the
    // device.
    for (u32 i = 0; i < m_ctrlCnt; ++i)
        if (m_ctrl[i] >= m_dev_blocks) ImageError(__LINE__);
}

// Flag 0x80 marks a B-Image, accepted in the last code entry alone. Flag 0x10 marks a U-Image; its
// index is kept for the space page, and -1 means there is none.
void BBMgr_MTK_WCT_V310::InitCodeData() {
    m_uImageIdx = -1;
    for (u32 k = 0; k < m_codeImageCnt; ++k) {
        const u32 f = m_image[k].flags;
        if ((f & 0x80u) && k + 1 != m_codeImageCnt) ErrorThrow(553, __LINE__, kFile, "B-Image is not the last code image");
        if (f & 0x10u) {
            if (!LastIsBImage()) ErrorThrow(553, __LINE__, kFile, "U-Image is not the last code image");
            m_uImageIdx = int(k);
        }
    }
}

// Walks the regions that follow one another inside each file-system entry. The first pass counts,
// so that the region array and the common list can be allocated in one piece each; the second pass
// stores into them. Each region finds its part again through listAt and copyAt, which the two
// passes compute alike.
void BBMgr_MTK_WCT_V310::InitFSData() {
    if (m_fsImageCnt == 0) return;
    const u32 blockMain = m_pages_per_block * m_mainarea_sz_bytes;
    const u64 blockBytes = u64(m_pages_per_block) * m_page_sz_bytes;
    // Two walks: one to count the regions and their lists, one to keep them.
    for (int pass = 0; pass < 2; ++pass) {
        u32 regions = 0, listTotal = 0, copyBytes = 0;
        for (u32 f = m_codeImageCnt; f < m_hdr.imageCount; ++f) {
            const ImEntry& img = m_image[f];
            const u32 end = img.start + img.count;
            u32 first = img.start;
            while (first < end) {
                u8 h[48];
                GetImageData(u64(first) * blockBytes, h, sizeof h, false, true);
                FsRegion r;
                r.first = first;
                // The header fields and the list after them are read with mainOnly false, as one
                // raw run of bytes in which spare areas are not skipped.
                r.skip = Le32(h);
                r.groups = Le32(h + 4);
                r.listEntries = Le32(h + 8);
                r.dataBlocks = Le32(h + 12);
                r.rvdStart = Le32(h + 20);
                r.tableBytes = Le32(h + 28);
                // The table is counted in main-area bytes. With 131072 per block and 2048 per
                // page, 200000 bytes take 2 blocks and 98 pages.
                r.tableBlocks = CeilDiv(r.tableBytes, blockMain);
                r.tablePages = CeilDiv(r.tableBytes, m_mainarea_sz_bytes);
                const u64 span = u64(r.skip) + r.tableBlocks + r.dataBlocks;
                // The region must lie in the image's own blocks and move the
                // walk on; its list must hold the data blocks and the start
                // of the replacements; its table the rows and the 16-byte
                // trailer of at most eight group words.
                if (span == 0 || u64(first) + span > end) ImageError(__LINE__);
                if (r.groups == 0 || r.groups > 8 || r.dataBlocks > r.listEntries || r.rvdStart > r.listEntries)
                    ImageError(__LINE__);
                if (r.tableBytes < 16 || u64(r.dataBlocks) * 2u > r.tableBytes) ImageError(__LINE__);
                if (u64(r.listEntries) * 4u + 48u > u64(m_dev_blocks - first) * blockBytes) ImageError(__LINE__);
                r.listAt = listTotal;
                r.copyAt = copyBytes;
                if (pass == 1) {
                    m_fsRegion[regions] = r;
                    if (r.listEntries) {
                        std::vector<u8> raw(size_t(r.listEntries) * 4u, 0xFF);
                        GetImageData(u64(first) * blockBytes + 48u, raw.data(), r.listEntries * 4u, false, true);
                        for (u32 i = 0; i < r.listEntries; ++i) m_fsList[r.listAt + i] = Le32(raw.data() + 4 * i);
                        for (u32 i = 0; i < r.listEntries; ++i)
                            if ((m_fsList[r.listAt + i] >> 8) >= m_dev_blocks ||
                                (m_fsList[r.listAt + i] & 0xFFu) >= r.groups)
                                ImageError(__LINE__);
                    }
                    // Selection starts at the mapping table, so blocks of the region in front of
                    // it are read here but not added to the job.
                    EnableBlocks(r.MapBlock(), u32(first + span));
                }
                const u64 nextCopy = u64(copyBytes) + u64(r.tablePages) * m_page_sz_bytes;
                const u64 nextList = u64(listTotal) + r.listEntries;
                // listTotal must stay small enough that its size in bytes, four per entry, still
                // fits 32 bits.
                if (nextCopy > 0xFFFFFFFFu || nextList > 0xFFFFFFFFu / 4u) ImageError(__LINE__);
                copyBytes = u32(nextCopy);
                listTotal = u32(nextList);
                ++regions;
                first = u32(first + span);
            }
        }
        if (pass == 0) {
            // Storage is allocated between the passes, once the totals are known; the second pass
            // relies on it.
            m_fsRegionCnt = regions;
            m_copyBytes = copyBytes;
            m_fsRegion = static_cast<FsRegion*>(Alloc(u64(regions) * sizeof(FsRegion), 0));
            m_fsList = static_cast<u32*>(Alloc(u64(listTotal) * 4u, 0xFF));
        }
    }
}

void BBMgr_MTK_WCT_V310::DisableBlocks(u32 from, u32 to) {
    for (u32 b = from; b < to; ++b) Host()->SectorSelSet(1, b, false);
}

void BBMgr_MTK_WCT_V310::EnableBlocks(u32 from, u32 to) {
    for (u32 b = from; b < to; ++b) Host()->SectorSelSet(1, b, true);
}

// ---------------------------------------------------------------------------
// Initialize

void BBMgr_MTK_WCT_V310::Initialize() {
    // The order matters. ReleaseAll clears the state of an earlier run, the header gives the table
    // offsets, and the tables give the counts that size the per-socket buffers. The initial
    // deselection has to come before InitFSData, which already selects blocks.
    BBMgr_Qualcomm::Initialize();
    ReleaseAll();
    // The generated pages are built sector by sector: 512 data bytes and
    // 16 spare bytes each.
    if (m_mainarea_sz_bytes == 0 || m_mainarea_sz_bytes % kSectorMain ||
        m_spare_sz_bytes != m_mainarea_sz_bytes / kSectorMain * kSectorSpare)
        ErrorThrow(552, __LINE__, kFile, "Page layout not supported by the MTK sector format.");
    if (m_dev_width != 8 && m_dev_width != 16) ErrorThrow(553, __LINE__, kFile, "Unsupported data width");

    for (auto& m : m_biMap) m = static_cast<u8*>(Alloc(m_dev_blocks, 0));
    DisableBlocks(0, NumBlocksProgGet());

    ReadHeader();
    ReadTables();
    InitCodeData();
    InitFSData();

    m_work = static_cast<u8*>(Alloc(m_page_sz_bytes, 0xFF));
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_pageBuf[s] = static_cast<u8*>(Alloc(m_page_sz_bytes, 0xFF));
        m_trans[s] = static_cast<u32*>(Alloc(u64(m_dev_blocks) * 4u, 0xFF));
        m_pos[s] = static_cast<u32*>(Alloc(u64(m_dev_blocks) * 4u, 0xFF));
        m_used[s] = static_cast<u8*>(Alloc(m_dev_blocks, 0));
        m_mapBytes[s] = static_cast<u32*>(Alloc(u64(m_dev_blocks) * 4u, 0));
        m_bootSpan[s] = static_cast<ImageSpan*>(Alloc(u64(m_hdr.bootCount) * sizeof(ImageSpan), 0));
        m_codeSpan[s] = static_cast<ImageSpan*>(Alloc(u64(m_codeImageCnt) * sizeof(ImageSpan), 0));
        m_mapCopy[s] = static_cast<u8*>(Alloc(m_copyBytes, 0xFF));
    }

    // Logical block 0 belongs to the generated re-mark block, so no boot, code or file-system data
    // may claim it. Entries with a count of zero do not matter.
    bool dummy = false;
    for (u32 i = 0; i < m_hdr.bootCount; ++i) {
        EnableBlocks(m_boot[i].start, m_boot[i].start + m_boot[i].count);
        dummy = dummy || (m_boot[i].start == 0 && m_boot[i].count);
    }
    for (u32 k = 0; k < m_codeImageCnt; ++k) {
        EnableBlocks(m_image[k].start, m_image[k].start + m_image[k].count);
        dummy = dummy || (m_image[k].start == 0 && m_image[k].count);
    }
    for (u32 r = 0; r < m_fsRegionCnt; ++r) dummy = dummy || m_fsRegion[r].MapBlock() == 0;
    if (dummy) ErrorThrow(553, __LINE__, kFile, "DummyBlk shouldn't be programmed!");
    // Block 0 joins the job once the check has passed, although its content does not come from the
    // image. SectorSelApply follows when the selection is complete.
    EnableBlocks(0, 1);
    Host()->SectorSelApply();

    char* text = nullptr;
    m_remarkText = REMARK_PATTERN;
    if (Host()->SFStringGet("MTK: Rmark pattern", &text) && text) {
        // The text stands before the indicator at byte 512 of the page.
        if (std::strlen(text) > BI_OFFSET[1]) ErrorThrow(553, __LINE__, kFile, "MTK: Rmark pattern is too long");
        m_remarkText = text;
    }
    // The working pair starts from the defaults at each Initialize, so a replaced indicator from
    // an earlier job does not linger. Just the second value can be set; the erased one stays
    // fixed.
    m_goodBI[0] = GOOD_BI[0];
    m_goodBI[1] = GOOD_BI[1];
    u32 bi = GOOD_BI[1];
    if (Host()->SFValueGet("MTK: Rmark pattern BI", &bi)) {
        if (bi > 0xFFFFu) ErrorThrow(553, __LINE__, kFile, "MTK: Rmark pattern BI is not a 16-bit value");
        m_goodBI[1] = u16(bi);
    }
}

// ---------------------------------------------------------------------------
// translation

u32 BBMgr_MTK_WCT_V310::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// Unlike the remap steps this does not search: it reads the table made after the scan. A logical
// block without an entry is answered with the device's last block, so the result is in range even
// before the table exists.
void BBMgr_MTK_WCT_V310::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 p = m_trans[s] ? m_trans[s][logical] : kNone;
        phys[s] = p == kNone ? m_dev_blocks - 1 : p;
    }
}

// Clears what was derived from the previous devices. The null checks allow a call before
// Initialize has allocated the buffers. The 0xFF fill sets each table word to 0xFFFFFFFF, and zero
// in m_mapBytes means the image's own mapping table applies.
void BBMgr_MTK_WCT_V310::NewDevicesNotify() {
    BBMgr_Qualcomm::NewDevicesNotify();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_trans[s]) std::memset(m_trans[s], 0xFF, size_t(m_dev_blocks) * 4u);
        if (m_pos[s]) std::memset(m_pos[s], 0xFF, size_t(m_dev_blocks) * 4u);
        if (m_pageBuf[s]) std::memset(m_pageBuf[s], 0xFF, m_page_sz_bytes);
        if (m_used[s]) std::memset(m_used[s], 0, m_dev_blocks);
        // The socket-specific mapping tables belong to the devices of this
        // power-up only.
        if (m_mapBytes[s]) std::memset(m_mapBytes[s], 0, size_t(m_dev_blocks) * 4u);
    }
}

// Returns false in each case so that a remap step can log and fail in one statement.
bool BBMgr_MTK_WCT_V310::NotEnoughBlocks(u32 s) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "Not enough blocks on SKT %d \n", int(SocketNumChange(s + 1)));
    Host()->EvtLogPost(msg);
    return false;
}

// Gives logical block 0 the highest good block and marks it used. m_used thus holds bad and
// reserved blocks alike, and the later steps pass over both with the same test. With blocks 1023
// and 1022 bad, the re-mark block goes to 1021.
bool BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable(u32 s) {
    for (u32 b = m_dev_blocks; b-- > 0;)
        if (!m_used[s][b]) {
            m_used[s][b] = 1;
            m_trans[s][0] = b;
            return true;
        }
    return false;
}

// True means the entry may go on. A region of 0 sets no limit; otherwise the used blocks among the
// physical numbers start to start + count - 1 may not outnumber the region.
bool BBMgr_MTK_WCT_V310::BadBlockOverNum(u32 s, const ImEntry& e) {
    if (e.region == 0) return true;
    u32 n = 0;
    for (u32 b = e.start; b < e.start + e.count; ++b)
        if (m_used[s][b]) ++n;
    if (n > e.region) return NotEnoughBlocks(s);
    return true;
}

// Places the boot entries by skipping used blocks. For entry 0, j is a physical block number; for
// the later ones it is an index into m_ctrl, and m_pos records j in both cases. The resulting
// m_bootEnd is where MakeCodeRemapTable goes on.
bool BBMgr_MTK_WCT_V310::MakeBootRemapTable(u32 s) {
    const u32 ppb = m_pages_per_block;
    u32 j = 0;
    for (u32 b = 0; b < m_hdr.bootCount; ++b) {
        const ImEntry& e = m_boot[b];
        if (!BadBlockOverNum(s, e)) return false;
        u32 firstPos = j;
        for (u32 L = e.start; L < e.start + e.count; ++L) {
            u32 phys;
            if (b == 0) {
                while (j < m_dev_blocks && m_used[s][j]) ++j;
                if (j >= m_dev_blocks) return NotEnoughBlocks(s);
                phys = j;
            } else {
                while (j < m_ctrlCnt && m_used[s][m_ctrl[j]]) ++j;
                if (j >= m_ctrlCnt) return NotEnoughBlocks(s);
                phys = m_ctrl[j];
            }
            m_trans[s][L] = phys;
            m_pos[s][L] = j;
            // The start is taken after the skip, so a span begins at the block really used and not
            // at a bad one before it.
            if (L == e.start) firstPos = j;
            ++j;
        }
        // Changes j from a physical number to a list position: the next entry starts behind the
        // list entry that names the last block just used. If block 5 stands at m_ctrl[6], j
        // becomes 7.
        if (b == 0 && e.count) {
            const u32 last = m_trans[s][e.start + e.count - 1];
            for (u32 i = 0; i < m_ctrlCnt; ++i)
                if (m_ctrl[i] == last) {
                    j = i + 1;
                    break;
                }
        }
        ImageSpan& sp = m_bootSpan[s][b];
        // Spans are kept in pages, and regionEnd here is exclusive. For a later entry starting at
        // position 4 with 64 pages per block, a region of 6 and three blocks placed without gaps,
        // first is 256, lastUsed 447 and regionEnd 640, so the next entry starts at position 10.
        sp.first = b == 0 ? e.start * ppb : firstPos * ppb;
        sp.lastUsed = j * ppb - 1;
        sp.regionEnd = e.region ? sp.first + e.region * ppb : j * ppb;
        j = sp.regionEnd / ppb;
    }
    m_boot1Page[s] = m_hdr.bootCount > 1 ? m_bootSpan[s][1].first : kNone;
    m_bootEnd[s] = m_bootSpan[s][m_hdr.bootCount - 1].regionEnd;
    return true;
}

// Goes on in m_ctrl where the boot entries ended, so MakeBootRemapTable must have succeeded for
// this socket. The first image uses replacement, the others plain skipping.
bool BBMgr_MTK_WCT_V310::MakeCodeRemapTable(u32 s) {
    const u32 ppb = m_pages_per_block;
    u32 i = m_bootEnd[s] / ppb;
    m_codeFirstPos[s] = i;
    m_bootLastPos[s] = i - 1;
    m_codeLastPos[s] = kNone;
    if (m_codeImageCnt == 0) return true;
    // Replacements for the first image are taken from behind its own positions, so they cannot
    // collide with its regular blocks.
    u32 a = i + m_image[0].count;
    for (u32 k = 0; k < m_codeImageCnt; ++k) {
        const ImEntry& e = m_image[k];
        if (!BadBlockOverNum(s, e)) return false;
        for (u32 L = e.start; L < e.start + e.count; ++L) {
            u32 phys;
            // A block of the first image keeps its position in m_pos even when the physical block
            // comes from the replacements. With i = 10 and count 8, a bad block at position 12 is
            // replaced by the first good one from position 18 on, while position 12 is still
            // recorded.
            if (k == 0) {
                if (i < m_ctrlCnt && !m_used[s][m_ctrl[i]]) {
                    phys = m_ctrl[i];
                } else {
                    while (a < m_ctrlCnt && m_used[s][m_ctrl[a]]) ++a;
                    if (a >= m_ctrlCnt) return NotEnoughBlocks(s);
                    phys = m_ctrl[a++];
                }
            } else {
                while (i < m_ctrlCnt && m_used[s][m_ctrl[i]]) ++i;
                if (i >= m_ctrlCnt) return NotEnoughBlocks(s);
                phys = m_ctrl[i];
            }
            m_trans[s][L] = phys;
            m_pos[s][L] = i;
            ++i;
            // Exchanging after each further block moves the entry's first block to the last place
            // and shifts the others forward by one. Blocks placed at positions 5, 6 and 7 end up
            // as 7, 5 and 6. m_pos must follow m_trans, since the mapping page is written from the
            // positions.
            if ((e.flags & 0x40u) && L > e.start) {
                std::swap(m_trans[s][e.start], m_trans[s][L]);
                std::swap(m_pos[s][e.start], m_pos[s][L]);
            }
        }
        ImageSpan& sp = m_codeSpan[s][k];
        if (k == 0) {
            sp.first = m_codeFirstPos[s] * ppb;
            // The following image must start behind the last replacement taken, not just behind
            // the first image's regular positions.
            i = a;
        } else {
            sp.first = m_codeSpan[s][k - 1].regionEnd + 1;
        }
        sp.lastUsed = i * ppb - 1;
        // In contrast to the boot spans, regionEnd is inclusive here, hence the - 1, and the + 1
        // wherever the next start is derived from it.
        sp.regionEnd = e.region ? sp.first + e.region * ppb - 1 : i * ppb - 1;
        i = (sp.regionEnd + 1) / ppb;
    }
    m_codeLastPos[s] = m_image[0].region ? m_codeFirstPos[s] + m_image[0].region - 1 : m_codeSpan[s][0].regionEnd / ppb;
    return true;
}

// Writes a 16-bit value, low byte first, at an offset that counts table bytes. The copy holds
// whole pages, so the offset is converted page by page: with 2048 + 64 byte pages, table byte 2050
// lies in the second page, at 2112 + TargetIndex(2).
void BBMgr_MTK_WCT_V310::PutTable16(u8* copy, u32 tableByte, u32 v) const {
    for (u32 n = 0; n < 2; ++n) {
        const u32 t = tableByte + n;
        copy[(t / m_mainarea_sz_bytes) * m_page_sz_bytes + TargetIndex(t % m_mainarea_sz_bytes)] = u8(v >> (8 * n));
    }
}

// Each data block takes its listed block when that is good, otherwise the next good replacement of
// the same group. The socket's copy of the mapping table is loaded afresh from the image for each
// scan, so changes made for earlier devices do not remain. It is read without the byte exchange,
// which is why writes to it go through TargetIndex.
bool BBMgr_MTK_WCT_V310::MakeFSRemapTable(u32 s) {
    const u32 blockMain = m_pages_per_block * m_mainarea_sz_bytes;
    const u64 blockBytes = u64(m_pages_per_block) * m_page_sz_bytes;
    for (u32 ri = 0; ri < m_fsRegionCnt; ++ri) {
        const FsRegion& r = m_fsRegion[ri];
        const u32* list = m_fsList + r.listAt;
        u32 rvd[256];
        for (u32& v : rvd) v = r.rvdStart;
        u8* copy = m_mapCopy[s] + r.copyAt;
        if (r.tablePages) GetImageData(u64(r.MapBlock()) * blockBytes, copy, r.tablePages * m_page_sz_bytes, false, false);
        const u32 b = r.MapBlock() + r.tableBlocks;
        bool replaced = false;
        for (u32 k = 0; k < r.dataBlocks; ++k) {
            const u32 P = list[k] >> 8, g = list[k] & 0xFFu;
            if (!m_used[s][P]) {
                m_trans[s][b + k] = P;
                continue;
            }
            // Each group has its own search position, so replacements of one group do not use up
            // another's. It moves behind the entry taken, so no entry is handed out twice as a
            // replacement.
            u32 idx = rvd[g];
            while (idx < r.listEntries && !((list[idx] & 0xFFu) == g && !m_used[s][list[idx] >> 8])) ++idx;
            if (idx >= r.listEntries) return NotEnoughBlocks(s);
            m_trans[s][b + k] = list[idx] >> 8;
            // The table names a replacement by its row in the list, where one row has an entry for
            // each group. With 2 groups, index 41 is row 20; data block k gets 20 and the group's
            // word in the trailer gets 21, the row after it.
            const u32 row = idx / r.groups;
            PutTable16(copy, 2 * k, row);
            PutTable16(copy, r.tableBytes - 16 + 2 * g, row + 1);
            rvd[g] = idx + 1;
            replaced = true;
        }
        // A nonzero byte count tells MakeFsTablePage to use the copy. It is set after a
        // replacement alone, so a socket without one keeps the image's table pages. With 131072
        // main bytes per block, a table of 200000 bytes gives 131072 and 68928.
        if (replaced)
            for (u32 t = 0; t < r.tableBlocks; ++t) {
                const u32 left = r.tableBytes - t * blockMain;
                m_mapBytes[s][r.MapBlock() + t] = left < blockMain ? left : blockMain;
            }
        // The table's own blocks are taken from the end of the list downwards, group 0 alone, and
        // stop at that group's replacement position so that the two searches do not meet. The
        // index is signed because it drops to -1 when the limit is 0.
        long long idx = (long long)r.listEntries - 1;
        for (u32 t = 0; t < r.tableBlocks; ++t) {
            while (idx >= (long long)rvd[0] && !((list[idx] & 0xFFu) == 0 && !m_used[s][list[idx] >> 8])) --idx;
            if (idx < (long long)rvd[0]) return NotEnoughBlocks(s);
            m_trans[s][r.MapBlock() + t] = list[idx] >> 8;
            --idx;
        }
    }
    return true;
}

// Rebuilds the placement of each socket from its bad-block list. The steps must run in this order:
// the re-mark block is reserved first, and the code step needs m_bootEnd. The && chain stops at
// the first step that fails.
bool BBMgr_MTK_WCT_V310::BadBlocksReadNotify() {
    if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memset(m_trans[s], 0xFF, size_t(m_dev_blocks) * 4u);
        std::memset(m_pos[s], 0xFF, size_t(m_dev_blocks) * 4u);
        std::memset(m_used[s], 0, m_dev_blocks);
        std::memset(m_mapBytes[s], 0, size_t(m_dev_blocks) * 4u);
        // Listed blocks outside the device are ignored, as m_used has one byte for each device
        // block.
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].bad_block < m_dev_blocks) m_used[s][m_bb_table[s][i].bad_block] = 1;
        // A failed socket is reported once; its later steps would only
        // report it again.
        const bool ok = MakeLastGoodBlockTable(s) && MakeBootRemapTable(s) && MakeCodeRemapTable(s) &&
                        MakeFSRemapTable(s);
        if (!ok && FailSocketBadBlocks(s, nullptr)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// bad-block indicators

int BBMgr_MTK_WCT_V310::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MTK_WCT_V310::BB_MarkGetNumPages(int) { return 2; }

// Indexes 0 and 1 both select page 0, first with the erased value and then with the re-mark value.
// The parity of the index selects the map that BB_MarkAnalyzePageResult fills.
int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int index, int block, int& page, u16* expect, u16* mask) {
    (void)block;
    if (index < 0) ErrorThrow(553, __LINE__, kFile, "Parament Error");
    page = index / 2;
    const u32 k = u32(index) % 2u;
    if (m_dev_width != 8 && m_dev_width != 16) ErrorThrow(553, __LINE__, kFile, "Unsupported data width");
    if (!expect || !mask) ErrorThrow(32, __LINE__, kFile, "assert failed: expect != NULL && mask != NULL");
    // Every other word is read and not compared.
    for (u32 w = 0; w < m_page_sz; ++w) {
        expect[w] = 0xFFFF;
        mask[w] = 0xFFFF;
    }
    // A set mask bit means the bit is not compared. On an 8-bit bus the indicator takes two words:
    // 0x1234 is expected as 0x34 at 512 and 0x12 at 513, with the upper half of each word masked.
    // On a 16-bit bus it is the single word 256, compared in full.
    if (m_dev_width == 8) {
        expect[BI_OFFSET[k]] = u16(m_goodBI[k] & 0xFF);
        expect[BI_OFFSET[k] + 1] = u16(m_goodBI[k] >> 8);
        mask[BI_OFFSET[k]] = mask[BI_OFFSET[k] + 1] = 0xFF00;
    } else {
        expect[BI_OFFSET[k] / 2] = m_goodBI[k];
        mask[BI_OFFSET[k] / 2] = 0;
    }
    return 0;
}

int BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int index, int block, u16* result) {
    if (block < 0 || u32(block) >= m_dev_blocks || index < 0 || !result)
        ErrorThrow(553, __LINE__, kFile, "Parament Error");
    const u32 k = u32(index) % 2u;
    // The indicator differs when either of its bytes differs.
    const u16 r = m_dev_width == 8 ? u16(result[BI_OFFSET[k]] | result[BI_OFFSET[k] + 1]) : result[BI_OFFSET[k] / 2];
    // Each bit of the stored byte belongs to one socket, and a set bit means that the socket's
    // indicator differs from the value of this index.
    m_biMap[k][block] = u8(r);
    return r & 0xFF;
}

// Combines the two maps once each block has been compared. For each active socket it searches from
// the top for the re-mark block. An erased indicator met before it shows a device that was not
// re-marked, and the whole answer is then false. m_noBBInfo stays set on each failing path.
bool BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(u8* info) {
    m_noBBInfo = true;
    if (!info || !m_biMap[0] || !m_biMap[1]) return false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (Host()->SocketStateGet(u16(SocketNumChange(s + 1))) != 1) {
            dbgprintf("Socket %d is not active !\n", int(s));
            continue;
        }
        const u8 bit = u8(1u << s);
        bool found = false;
        for (u32 b = m_dev_blocks; b-- > 0;) {
            if (!(m_biMap[0][b] & bit)) return false;  // an erased indicator: never re-marked
            if (m_biMap[1][b] & bit) continue;          // neither value: stays bad
            m_biMap[0][b] = u8(m_biMap[0][b] & ~bit);   // the re-mark block is good
            found = true;
            break;
        }
        if (!found) {
            char msg[128];
            std::snprintf(msg, sizeof msg,
                          "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                          int(SocketNumChange(s + 1)));
            Host()->EvtLogPost(msg);
            return false;
        }
    }
    // In the first map a set bit now stands for a bad block; the bit of the re-mark block was
    // cleared above, because its indicator differs from the erased value although the block is
    // good.
    std::memcpy(info, m_biMap[0], m_dev_blocks);
    m_noBBInfo = false;
    return true;
}

// ---------------------------------------------------------------------------
// pages

void BBMgr_MTK_WCT_V310::Put32(u8* page, u32 at, u32 v) const {
    // Stores the low byte first and leaves the bus order to TargetIndex; Get32 must use the same
    // mapping for the checksum to match.
    for (u32 n = 0; n < 4; ++n) page[TargetIndex(at + n)] = u8(v >> (8 * n));
}

u32 BBMgr_MTK_WCT_V310::Get32(const u8* page, u32 at) const {
    u32 v = 0;
    for (u32 n = 0; n < 4; ++n) v |= u32(page[TargetIndex(at + n)]) << (8 * n);
    return v;
}

// Writes page numbers, not block positions. Words that are not set here keep the image's content,
// since BuildPage starts from a copy of the page.
void BBMgr_MTK_WCT_V310::MakeBRLYTPage(u32 s, u8* page) const {
    const ImageSpan* sp = m_bootSpan[s];
    if (m_hdr.bootCount > 1) Put32(page, 12, m_boot1Page[s]);
    Put32(page, 16, m_bootEnd[s]);
    for (u32 j = 1; j < m_hdr.bootCount; ++j) {
        Put32(page, 28 + 20 * (j - 1), sp[j].first);
        Put32(page, 32 + 20 * (j - 1), sp[j].regionEnd);
    }
}

// This field is a position in m_ctrl, counted in blocks, unlike the page numbers of the BRLYT
// page.
void BBMgr_MTK_WCT_V310::MakeCBRPage(u32 s, u8* page) const { Put32(page, 64, m_codeFirstPos[s]); }

// The first three fields are block positions, the entries page numbers. Entry 0 is not written,
// and the entries of a U-Image and of a last B-Image keep the image's bytes. Image 1 goes to bytes
// 52 and 56.
void BBMgr_MTK_WCT_V310::MakeListPage(u32 s, u8* page) const {
    Put32(page, 20, m_bootLastPos[s]);
    Put32(page, 24, m_codeFirstPos[s]);
    Put32(page, 28, m_codeLastPos[s]);
    const u32 n = m_codeImageCnt - (LastIsBImage() ? 1u : 0u);
    for (u32 i = 1; i < n; ++i) {
        if (m_image[i].flags & 0x10u) continue;
        Put32(page, 36 + 16 * i, m_codeSpan[s][i].first);
        Put32(page, 40 + 16 * i, m_codeSpan[s][i].regionEnd);
    }
}

// Records the space of the code images in blocks, with fixed places for up to 20 images after the
// first. Slots without an image, and those of a U-Image or B-Image (flags 0x90), stay as the image
// has them.
void BBMgr_MTK_WCT_V310::MakeSpacePage(u32 s, u8* page) const {
    const u32 ppb = m_pages_per_block;
    for (u32 j = 0; j < kSpaceEntries; ++j) {
        const u32 k = j + 1;
        if (k >= m_codeImageCnt || (m_image[k].flags & 0x90u)) continue;
        const ImageSpan& sp = m_codeSpan[s][k];
        // The slots are split around words 32 to 35, which hold the two pairs written below. Slot
        // 9 ends at word 31, slot 10 starts at word 36 and slot 19 ends at word 65.
        const u32 w = j < 10 ? 2 + 3 * j : 6 + 3 * j;
        const u32 first = sp.first / ppb, last = sp.lastUsed / ppb;
        Put32(page, 4 * w, first);
        Put32(page, 4 * w + 4, last);
        Put32(page, 4 * w + 8, m_image[k].region ? first + m_image[k].region - 1 : last);
    }
    auto pair = [&](u32 w, int idx) {
        if (idx < 0) {
            Put32(page, 4 * w, kNone);
            Put32(page, 4 * w + 4, kNone);
            return;
        }
        const ImageSpan& sp = m_codeSpan[s][idx];
        Put32(page, 4 * w, sp.first / ppb);
        Put32(page, 4 * w + 4, sp.lastUsed / ppb);
    };
    pair(32, m_uImageIdx);
    pair(34, LastIsBImage() ? int(m_codeImageCnt - 1) : -1);
    u32 sum = 0;
    // The sum covers words 0 to 66 as they finally stand, wrapping at 32 bits, so it must come
    // after the writes above. It goes to byte 268.
    for (u32 w = 0; w < 67; ++w) sum += Get32(page, 4 * w);
    Put32(page, 4 * 67, sum);
}

// Answers whether the page belongs to the mapping table in the first block of an image with flag
// 0x40 or 0x01, and fills it when buf is given. Flag 0x20 keeps page 0 as the image has it and
// moves the table to page 1. With 2048 main bytes a page holds 512 entries, so page 2 then starts
// with the position of block start + 513.
bool BBMgr_MTK_WCT_V310::MakeMappingTablePage(u32 s, u32 block, u32 page, u8* buf) const {
    const u32 e = m_mainarea_sz_bytes / 4;
    for (u32 k = 1; k < m_codeImageCnt; ++k) {
        const ImEntry& img = m_image[k];
        if (!(img.flags & 0x41u) || img.start != block) continue;
        if ((img.flags & 0x20u) && page == 0) return false;
        const u32 p = page - ((img.flags & 0x20u) ? 1u : 0u);
        const u64 u0 = u64(e) * p;
        if (u0 >= img.count) return false;
        if (buf)
            for (u64 u = u0; u < u0 + e && u < img.count; ++u)
                Put32(buf, u32(4 * (u - u0)), PosOf(s, u32(img.start + 1 + u)));
        return true;
    }
    return false;
}

// Supplies a page of the table changed by MakeFSRemapTable. False means that the image's page
// applies: the socket had no replacement there, or the page lies behind the table.
bool BBMgr_MTK_WCT_V310::MakeFsTablePage(u32 s, u32 block, u32 page, u8* buf) const {
    const u32 bytes = m_mapBytes[s] ? m_mapBytes[s][block] : 0;
    if (bytes == 0 || page >= CeilDiv(bytes, m_mainarea_sz_bytes)) return false;
    for (u32 ri = 0; ri < m_fsRegionCnt; ++ri) {
        const FsRegion& r = m_fsRegion[ri];
        if (block < r.MapBlock() || block >= r.MapBlock() + r.tableBlocks) continue;
        // The copy runs on across blocks without gaps, so the page index counts from the start of
        // the table: page 3 of its second block is page 67 with 64 pages per block.
        const u64 at = u64(block - r.MapBlock()) * m_pages_per_block + page;
        if (at >= r.tablePages) break;
        std::memcpy(buf, m_mapCopy[s] + r.copyAt + at * m_page_sz_bytes, m_page_sz_bytes);
        return true;
    }
    // m_mapBytes is nonzero for table blocks of a region alone, so coming here means that it and
    // m_fsRegion disagree.
    ErrorThrow(553, __LINE__, kFile, "Algo logic error!.\n");
}

// Patches one page for one socket in m_work, which still has the image's layout. When nothing
// applies it returns false and leaves m_pageBuf[s] untouched, so PageDataGet has to fill that
// buffer itself.
bool BBMgr_MTK_WCT_V310::BuildPage(u32 s, u32 block, u32 page, const u8* image) {
    u8* w = m_work;
    std::memcpy(w, image, m_page_sz_bytes);
    bool gen = false;
    if (m_hdr.bootCount && m_boot[0].count && block == m_boot[0].start && page == 1) {
        MakeBRLYTPage(s, w);
        gen = true;
    } else if (m_codeImageCnt && m_image[0].count && block == m_image[0].start) {
        if (page == 0) {
            MakeCBRPage(s, w);
            gen = true;
        } else if (page == 2) {
            MakeListPage(s, w);
            gen = true;
        } else if (page == 3) {
            MakeSpacePage(s, w);
            gen = true;
        }
    }
    if (!gen) gen = MakeMappingTablePage(s, block, page, w);
    if (!gen) gen = MakeFsTablePage(s, block, page, w);
    if (!gen) return false;
    // The ECC is computed over the finished page in the controller's layout, so the conversion
    // must come first and no byte may change afterwards.
    ConvertFormat(w, m_pageBuf[s]);
    ecc::make_ecc_page_4bit_v31(m_pageBuf[s], m_page_sz_bytes, m_dev_width == 16);
    return true;
}

// The image keeps the main area and spare area of a page apart; the controller wants 16 spare
// bytes after each 512 data bytes. With 2048 + 64 byte pages, sector 1 comes from bytes 512 and
// 2064 and goes to 528 and 1040. The copies require src and dst not to overlap.
void BBMgr_MTK_WCT_V310::ConvertFormat(const u8* src, u8* dst) const {
    const u32 sectors = m_mainarea_sz_bytes / kSectorMain;
    for (u32 i = 0; i < sectors; ++i) {
        std::memcpy(dst + i * (kSectorMain + kSectorSpare), src + i * kSectorMain, kSectorMain);
        std::memcpy(dst + i * (kSectorMain + kSectorSpare) + kSectorMain,
                    src + m_mainarea_sz_bytes + i * kSectorSpare, kSectorSpare);
    }
}

// Builds the page directly in the controller's layout, so it must not pass through ConvertFormat.
// Page 0 carries the text and, at byte 512, the indicator that the BB_ methods look for on a later
// run; the other pages are left erased.
void BBMgr_MTK_WCT_V310::MakeReMarkPage(u8* buf, u32 page) const {
    std::memset(buf, 0xFF, m_page_sz_bytes);
    if (page != 0) return;
    const size_t n = std::strlen(m_remarkText);
    for (size_t i = 0; i < n; ++i) buf[TargetIndex(u32(i))] = u8(m_remarkText[i]);
    buf[TargetIndex(BI_OFFSET[1])] = u8(m_goodBI[1]);
    buf[TargetIndex(BI_OFFSET[1] + 1)] = u8(m_goodBI[1] >> 8);
}

// The inherited call supplies the image page. Its data[0] is saved first because the entries of
// data are replaced below, and that one page serves as the source for all sockets.
void BBMgr_MTK_WCT_V310::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BBMgr_Qualcomm::PageDataGet(block, page, mode, data, ipi);
    if (!m_work) ErrorThrow(32, __LINE__, kFile, "assert failed: initialized");
    const u8* image = data[0];
    if (block == 0) {
        MakeReMarkPage(m_pageBuf[0], page);
        mode = DATA_MODE_SHARED;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pageBuf[0];
        return;
    }
    bool gen[kMaxSockets];
    bool any = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        gen[s] = BuildPage(s, block, page, image);
        any = any || gen[s];
    }
    // When no socket needs a change, one converted page serves them all. m_pageBuf is reused by
    // the next call, so the returned pointers hold valid data until then.
    if (!any) {
        ConvertFormat(image, m_pageBuf[0]);
        mode = DATA_MODE_SHARED;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pageBuf[0];
        return;
    }
    // As soon as one socket has its own page, the mode is per socket, and the others need the
    // plain image page converted into their own buffers.
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!gen[s]) ConvertFormat(image, m_pageBuf[s]);
        data[s] = m_pageBuf[s];
    }
}

BB_SCHEME_REGISTER(0xE8, "MTK WCT/SE2/CS5 Style V310", "BBMgr_MTK_WCT_V310.cpp", BBMgr_MTK_WCT_V310)
