/*
 * Maps logical image blocks to physical blocks for each socket and regenerates the pages whose
 * content depends on that mapping. Initialize reads the settings and fixes partitions, regions and
 * block selection; BadBlocksReadNotify then rebuilds the maps from each socket's bad-block list,
 * on the FMD 4 or the FMD 5 path. BlockNumTranslate answers from those maps, and PageDataGet swaps
 * a generated page for one buffer per socket. The maps must be built before pages are requested,
 * because the generated pages take their block numbers from them.
 */
#include "mtk/MtkWct.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mtk/MtkPages.h"
#include "os/ose.h"

namespace {

// Subtracts without wrapping: an entry count such as C - 3 stays 0 when there are fewer partitions
// instead of becoming a huge unsigned number.
u32 SatSub(u32 a, u32 b) { return a > b ? a - b : 0u; }
}  // namespace

// Two allocators are in play. The block maps, index tables, replacement records, region table and
// sequence table come from the host's MemAlloc and go back through MemFree; page buffers, region
// counts and ex-header copies come from new[]. A new buffer must be released on the matching side.
// Without any host API the host memory is left alone and only the pointers are cleared.
BBMgr_MtkWct::~BBMgr_MtkWct() {
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    auto hostFree = [api](void* p) {
        if (p && api) api->MemFree(p);
    };
    for (u32 s = 0; s < kMaxSockets; ++s) {
        hostFree(m_dwBlockMap[s]);
        hostFree(m_dwReMapIndex[s]);
        hostFree(m_pRemapRecords[s]);
        m_dwBlockMap[s] = m_dwReMapIndex[s] = nullptr;
        m_pRemapRecords[s] = nullptr;
        delete[] m_pPageBuf[s];
        delete[] m_BadBlksInRegion[s];
        delete[] m_ex_socket[s];
        m_pPageBuf[s] = nullptr;
        m_BadBlksInRegion[s] = nullptr;
        m_ex_socket[s] = nullptr;
    }
    hostFree(m_logical_remap_blk);
    hostFree(m_fs_seq);
    m_logical_remap_blk = nullptr;
    m_fs_seq = nullptr;
    for (auto& e : m_ex_image) {
        delete[] e;
        e = nullptr;
    }
    delete[] m_pattern_data;
    m_pattern_data = nullptr;
}

// ---------------------------------------------------------------------------
// image access

void BBMgr_MtkWct::Swap16(u8* buf, u32 n) const {
    // The exchange is its own inverse, so BuildPage uses it both to reach the target's byte order
    // and to return to the image's. Images of 8-bit devices pass unchanged, and an odd last byte
    // stays where it is.
    if (m_dev_width != 16) return;
    for (u32 i = 0; i + 1 < n; i += 2) std::swap(buf[i], buf[i + 1]);
}

bool BBMgr_MtkWct::ReadImageIfThere(u64 offset, u8* dst, u32 length) {
    // The host call takes a 32-bit offset, so a range ending beyond that is reported as absent
    // rather than cut down to a wrong position.
    if (offset + length > 0xFFFFFFFFull) return false;
    // The host may point p at memory of its own instead of filling dst; the bytes are then copied,
    // so callers can rely on dst either way. A short count or a null pointer counts as absent.
    void* p = dst;
    const u32 got = Host()->ImageDataGet(u32(offset), &p, length);
    if (got < length || !p) return false;
    if (p != dst) std::memcpy(dst, p, length);
    return true;
}

void BBMgr_MtkWct::ReadImage(u64 offset, u8* dst, u32 length, const char* what) {
    if (!ReadImageIfThere(offset, dst, length)) ErrorThrow(553, __LINE__, m_file, what);
}

// The four bytes are brought to target order before they are read as little-endian: on a 16-bit
// device, image bytes 02 01 04 03 become 01 02 03 04 and yield 0x04030201.
u32 BBMgr_MtkWct::ReadImageU32(u64 offset, const char* what) {
    u8 b[4];
    ReadImage(offset, b, 4, what);
    Swap16(b, 4);
    return MtkGetLe32(b);
}

// The + 4 steps over the word in front of the entries. With pages of 2048 + 64 bytes and
// m_MapTableOffset 0, entry 511 has main-area position 2048 and is read at image byte 2112, the
// start of the second page.
u32 BBMgr_MtkWct::GetBlkDataInFile(u64 n) {
    // Entry n in main-area bytes; the spare areas of the pages before it
    // lie in between in the image.
    const u64 o = u64(m_MapTableOffset) + 4 + 4 * n;
    return ReadImageU32(o + (o / m_mainarea_sz_bytes) * m_spare_sz_bytes, "Map table entry lies beyond the image.");
}

void BBMgr_MtkWct::GetExtBlkData(u32 block, u8* ex, bool required) {
    const u32 M = m_mainarea_sz_bytes;
    const MtkExHeaderPlace at = MtkExHeaderAt(m_ex_addr, M);
    const char* what = "Ex-Header lies beyond the image.";
    // n target bytes from main offset from of page q.  The image holds a
    // 16-bit device's words high byte first, so the bytes are taken from
    // whole words and exchanged there: an ex-header at an odd address
    // keeps the target's bytes.  A part beyond the image lies in a page
    // that is never programmed, so it is never written anywhere; it is
    // left erased.
    auto part = [&](u32 q, u32 from, u8* dst, u32 n) {
        // The range is widened to whole words: from 5 with n 4 reads bytes 4 to 9, and after the
        // exchange the copy starts at w + 1. This is why w is two bytes longer than an ex-header.
        const u32 a = from & ~1u, e = std::min((from + n + 1) & ~1u, M);
        u8 w[kMtkExHeaderBytes + 2];
        const u64 off = ImageOffset(block, q) + a;
        if (required)
            ReadImage(off, w, e - a, what);
        else if (!ReadImageIfThere(off, w, e - a))
            std::memset(w, 0xFF, e - a);
        Swap16(w, e - a);
        std::memcpy(dst, w + (from - a), n);
    };
    if (!at.Crosses(M)) {
        part(at.page, at.offset, ex, kMtkExHeaderBytes);
    } else {
        // An ex-header that runs over the end of the main area continues at offset 0 of the next
        // page, since the spare area lies between. With M 2048 and offset 2040, head is 8 bytes.
        const u32 head = M - at.offset;
        part(at.page, at.offset, ex, head);
        part(at.page + 1, 0, ex + head, kMtkExHeaderBytes - head);
    }
}

// ---------------------------------------------------------------------------
// set-up

bool BBMgr_MtkWct::BLast() const {
    // BLast and ULast test m_v306 in opposite senses, so at most one of them holds and
    // SpaceAndList takes at most one trailing partition out of its ordinary entries. The count
    // test guards the index C - 1.
    return m_v306 && Format() == 1 && m_num_code_partitions > 0 &&
           (m_dwPartitionAttribute[m_num_code_partitions - 1] & 0x80u);
}

bool BBMgr_MtkWct::ULast() const {
    return !m_v306 && Format() == 1 && m_num_code_partitions > 0 &&
           (m_dwPartitionAttribute[m_num_code_partitions - 1] & 0x10u);
}

// What the generated tables store for a logical block: the physical block under FMD 4, but the
// position in the image's map table under FMD 5. FMD5MapBlocks records no position for the first
// code partition, so its blocks answer kNone there, as do blocks beyond the device.
u32 BBMgr_MtkWct::ValueOf(u32 s, u64 logical) const {
    if (!Fmd5()) return MapOf(s, logical);
    return (logical < m_dev_blocks && m_dwReMapIndex[s]) ? m_dwReMapIndex[s][logical] : kNone;
}

// The order matters: the feature format is checked before anything branches on it, partitions are
// known before the file-system limits are tested, and block selection comes last because it needs
// the final file-system start. A repeated call reuses the maps and page buffers and refills them,
// while the sequence and region tables are freed and read anew.
void BBMgr_MtkWct::Initialize() {
    BBMgr_Qualcomm::Initialize();
    if (m_trace) dbgprintf("%s: Initialize\n", m_name);
    FlashProgAPI* api = Host();
    const u32 M = m_mainarea_sz_bytes;

    m_FMDVer = m_ECCVer = m_Feature = m_MapTableOffset = 0;
    api->SFValueGet("FMD Version", &m_FMDVer);
    api->SFValueGet("ECC Version", &m_ECCVer);
    api->SFValueGet("Map Table Offset", &m_MapTableOffset);
    // Only feature formats 1 to 3 lay out a code area: under format 0 (also
    // what an absent setting would read as) no code block would be mapped
    // and every one of them would be programmed into the last device block.
    SFValueGetPrivate("Feature set", &m_Feature, __LINE__, m_file);
    if (Format() == 0) ErrorThrow(553, __LINE__, m_file, "Invalid setting for \"Feature set\"");

    // The generated pages reach spare byte 63 (large) or 15 (small) and
    // read whole 512-byte sectors.
    m_geo.main_bytes = M;
    m_geo.spare_bytes = m_spare_sz_bytes;
    m_geo.fs_large_sectors = 4;
    // FMD 4 pattern pages carry a value in the version 1 spare area; FMD 5 table pages use the
    // same layout with that field switched off.
    m_geo.fs_value = !Fmd5();
    if (!m_geo.Fits()) ErrorThrow(552, __LINE__, m_file, "Page layout not supported by the MTK spare format.");

    m_bHasFS = false;
    // Without a file system the device end stands in for its start, because SelectCode and
    // FMD4MapBlocks use this field as the upper bound of the code area.
    m_FS_Start_L = m_dev_blocks;
    m_FS_Start_P = m_FS_Blocks_P = 0;
    m_region_num = 0;
    m_logical_blk_num = 0;
    m_ex_header0 = m_ex_header1 = 0;
    m_ex_addr = 0;
    if (Format() == 1) {
        u32 v = 0;
        api->SFValueGet("Ex-Header Block", &v);
        // One setting packs both block numbers: 0x00050004 gives block 4 as the first and block 5
        // as the second.
        m_ex_header0 = v & 0xFFFFu;
        m_ex_header1 = v >> 16;
        api->SFValueGet("Ex-Header Addr", &m_ex_addr);
        const MtkExHeaderPlace at = MtkExHeaderAt(m_ex_addr, M);
        // An ex-header split over two pages needs both of them in the block. With 64 pages per
        // block, one that starts on page 63 is accepted only if it also ends there.
        if (u64(at.page) + (at.Crosses(M) ? 1u : 0u) >= m_pages_per_block)
            ErrorThrow(553, __LINE__, m_file, "Ex-Header Addr exceeds the block size.");
        if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks)
            ErrorThrow(553, __LINE__, m_file, "Ex-Header Block exceeds device size.");
    } else {
        // kNone stands for a setting that is not there, which leaves 0 usable as a real start
        // block.
        u32 fs = kNone;
        api->SFValueGet("FielSystem Start Block", &fs);
        if (fs != kNone) {
            if (fs >= m_dev_blocks) ErrorThrow(553, __LINE__, m_file, "FielSystem Start Block exceeds device size.");
            m_bHasFS = true;
            m_FS_Start_L = fs;
            m_logical_blk_num = ReadImageU32(m_MapTableOffset, "Map table lies beyond the image.");
            api->SFValueGet("FielSystem Start Physical Block", &m_FS_Start_P);
            api->SFValueGet("FileSystem Physical number of Blocks", &m_FS_Blocks_P);
            // Whole 256-block regions only: 600 blocks give 2, and the remaining 88 belong to
            // none. Under FMD 5 MakeFSData replaces this number with the count of region headers
            // it finds.
            m_region_num = (m_FS_Blocks_P >> 8) & 0xFFFFu;
        }
    }

    u32 n = 0;
    api->SFValueGet("Max Partitions", &n);
    if (n == 0) ErrorThrow(553, __LINE__, m_file, "Image Error: Number of Partitions set to 0.");
    // The partition tables hold sixteen.
    if (n > kParts) ErrorThrow(553, __LINE__, m_file, "Image Error: Number of Partitions exceeds 16.");
    m_num_parts = n;
    m_num_code_partitions = n;
    std::memset(m_dwPartitionStartBlock, 0, sizeof m_dwPartitionStartBlock);
    std::memset(m_dwPartitionLength, 0, sizeof m_dwPartitionLength);
    std::memset(m_dwPartitionAttribute, 0, sizeof m_dwPartitionAttribute);
    std::memset(m_dwPartitionMaxblocks, 0, sizeof m_dwPartitionMaxblocks);
    char name[48];
    bool fsFound = false;
    for (u32 i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "MTK Partition %u Start", unsigned(i));
        api->SFValueGet(name, &m_dwPartitionStartBlock[i]);
        std::snprintf(name, sizeof name, "MTK Partition %u Size", unsigned(i));
        api->SFValueGet(name, &m_dwPartitionLength[i]);
        std::snprintf(name, sizeof name, "MTK Partition %u Attribute", unsigned(i));
        api->SFValueGet(name, &m_dwPartitionAttribute[i]);
        std::snprintf(name, sizeof name, "MTK Partition %u Max Blks", unsigned(i));
        api->SFValueGet(name, &m_dwPartitionMaxblocks[i]);
        // A start of kNone marks a partition without a place. A start equal to m_dev_blocks passes
        // too; the code mapping loops stop at the device end and place nothing for it.
        if (m_dwPartitionStartBlock[i] != kNone && m_dwPartitionStartBlock[i] > m_dev_blocks)
            ErrorThrow(553, __LINE__, m_file, "Partition Address exceeds device size.");
        // The first partition with bit 0x04 ends the code area, and everything from it on counts
        // as file system. With six partitions and the bit on number 4, partitions 0 to 3 are code
        // and m_num_fs_partitions becomes 2.
        if (Format() == 1 && !fsFound && (m_dwPartitionAttribute[i] & 0x04u)) {
            m_num_code_partitions = i;
            m_bHasFS = true;
            fsFound = true;
        }
    }
    const u32 C = m_num_code_partitions;
    // The boot header and the partition pages belong to the code area.
    if (C == 0) ErrorThrow(553, __LINE__, m_file, "Image Error: no code partition before the file system.");
    m_num_fs_partitions = n - C;
    m_first_code_block = m_dwPartitionStartBlock[0];

    m_UImageIdx = -1;
    if (Format() == 1) {
        // The loop stops before the last code partition, the regular place for either image. With
        // m_v306 set, an earlier U-Image is accepted only when a B-Image closes the code area, and
        // its index is kept so that SpaceAndList can take it out of the ordinary entries.
        for (u32 i = 0; i + 1 < C; ++i) {
            const u32 a = m_dwPartitionAttribute[i];
            if (m_v306) {
                if (a & 0x80u) ErrorThrow(553, __LINE__, m_file, "B-Image is not the last code image");
                if (a & 0x10u) {
                    if (!(m_dwPartitionAttribute[C - 1] & 0x80u))
                        ErrorThrow(553, __LINE__, m_file, "U-Image is not the last code image");
                    m_UImageIdx = int(i);
                }
            } else if (a & 0x10u) {
                ErrorThrow(553, __LINE__, m_file, "U-Image is not the last code image");
            }
        }
    }

    // FMD 4: the pattern blocks and the regions must fit the device, and
    // the regions must hold the file-system image.
    const bool fmd4Fs = !Fmd5() && m_bHasFS && Format() != 1;
    if (fmd4Fs) {
        if (u64(m_FS_Start_L) + m_logical_blk_num + m_region_num > m_dev_blocks)
            ErrorThrow(553, __LINE__, m_file, "Partition Address exceeds device size.");
        if (m_region_num && m_FS_Start_P >= m_dev_blocks)
            ErrorThrow(553, __LINE__, m_file, "FielSystem Start Physical Block exceeds device size.");
        // This is the capacity of regions without bad blocks, so it refuses only what could fit on
        // no socket. MtkFmd4Place tests again with each socket's own bad-block counts.
        if (u64(m_logical_blk_num) > u64(m_region_num) * kFmd4RegionData)
            ErrorThrow(553, __LINE__, m_file, "File system blocks exceed the capacity of its regions.");
    }

    for (u32 s = 0; s < kMaxSockets; ++s) {
        auto table = [&](u32*& t) {
            if (!t) t = static_cast<u32*>(api->MemAlloc(m_dev_blocks * 4u));
            if (!t) ErrorThrow(553, __LINE__, m_file, "Out of memory");
            // Bytes of 0xFF make each entry kNone, the mark of an unmapped block.
            std::memset(t, 0xFF, size_t(m_dev_blocks) * 4u);
        };
        table(m_dwBlockMap[s]);
        if (Fmd5()) table(m_dwReMapIndex[s]);
        if (!m_pPageBuf[s]) m_pPageBuf[s] = new u8[m_page_sz_bytes];
        std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
    }

    if (fmd4Fs) {
        // The pattern page template: the page of image bytes that ends where
        // the map table begins.
        if (m_MapTableOffset < m_page_sz_bytes)
            ErrorThrow(553, __LINE__, m_file, "Map Table Offset leaves no room for the pattern page.");
        if (!m_pattern_data) m_pattern_data = new u8[m_page_sz_bytes];
        ReadImage(u64(m_MapTableOffset) - m_page_sz_bytes, m_pattern_data, m_page_sz_bytes,
                  "Pattern page lies beyond the image.");
        if (m_fs_seq) api->MemFree(m_fs_seq);
        m_fs_seq = nullptr;
        if (m_logical_blk_num) {
            m_fs_seq = static_cast<u32*>(api->MemAlloc(m_logical_blk_num * 4u));
            if (!m_fs_seq) ErrorThrow(553, __LINE__, m_file, "Out of memory");
            for (u32 i = 0; i < m_logical_blk_num; ++i) {
                m_fs_seq[i] = ReadImageU32(u64(m_MapTableOffset) + 4 + 4ull * i, "Map table lies beyond the image.");
                // The sequence numbers may have gaps, so the block count checked earlier does not
                // bound them. Two regions allow 0 to 487; 488 is refused here, while 487 still
                // depends on the bad blocks of the socket.
                if (u64(m_fs_seq[i]) >= u64(m_region_num) * kFmd4RegionData)
                    ErrorThrow(553, __LINE__, m_file, "File system block table entry beyond the file-system area.");
            }
        }
    }

    if (Format() == 1) {
        // The first block's ex-header feeds the boot header's check word.
        // The second block's own bytes matter only where its pages are
        // programmed, which it need not be; the first version writes the
        // first block's copy there and reads nothing of the second.
        const u32 copies = m_v306 ? 2u : 1u;
        for (u32 k = 0; k < copies; ++k) {
            if (!m_ex_image[k]) m_ex_image[k] = new u8[kMtkExHeaderBytes];
            GetExtBlkData(k ? m_ex_header1 : m_ex_header0, m_ex_image[k], k == 0);
        }
        // Without m_v306 the ex-header is built once per mapping run in BadBlocksReadNotify and
        // BuildPage only copies it from here. With m_v306 BuildPage builds it afresh for each page
        // that needs it.
        if (!m_v306)
            for (u32 s = 0; s < kMaxSockets; ++s) {
                if (!m_ex_socket[s]) m_ex_socket[s] = new u8[kMtkExHeaderBytes];
                std::memset(m_ex_socket[s], 0, kMtkExHeaderBytes);
            }
    }

    // Program selection: nothing below the first code block.
    for (u32 b = 0; b < m_first_code_block && b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);

    if (m_bHasFS) {
        if (Fmd5()) {
            // In format 1 no setting gives the file-system start; it is the start of the first
            // file-system partition. Index C is valid here, because m_bHasFS is set in this format
            // only when such a partition was found.
            if (Format() == 1) m_FS_Start_L = m_dwPartitionStartBlock[C];
            MakeFSData();
        } else if (Format() != 1) {
            // The pattern blocks follow the file-system image, one per region. With start 100, 300
            // image blocks and 2 regions, blocks 400 and 401 are selected and everything from 402
            // on is cleared.
            const u32 pattern = m_FS_Start_L + m_logical_blk_num;
            for (u32 j = 0; j < m_region_num; ++j) api->SectorSelSet(1, pattern + j, true);
            for (u32 b = pattern + m_region_num; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
        }
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (Fmd5()) {
                if (!m_pRemapRecords[s]) {
                    // One record is used per replaced data block. FMD5MapBlocks passes the same
                    // capacity to MtkFmd5PlaceRegion, which stops when it is reached, so the two
                    // computations must stay equal. A maximum of 0 still gets one record, which
                    // avoids an empty allocation.
                    const u32 cap = m_blk_bad_max ? m_blk_bad_max : 1u;
                    m_pRemapRecords[s] = static_cast<MtkRemapRecord*>(api->MemAlloc(cap * u32(sizeof(MtkRemapRecord))));
                    if (!m_pRemapRecords[s]) ErrorThrow(553, __LINE__, m_file, "Out of memory");
                }
                std::memset(m_pRemapRecords[s], 0xFF, size_t(m_blk_bad_max ? m_blk_bad_max : 1u) * sizeof(MtkRemapRecord));
                m_remap_count[s] = 0;
            } else if (Format() != 1) {
                // Allocated anew on each call, because the region count may differ from the
                // previous one. The entries start at zero.
                delete[] m_BadBlksInRegion[s];
                m_BadBlksInRegion[s] = new u32[m_region_num ? m_region_num : 1u]();
            }
        }
    }
    SelectCode();
}

// Selects the first block of each code partition and clears the gap up to the next one. With a
// partition at 10 of length 4 and the next at 20, block 10 is selected and 14 to 19 are cleared.
// Behind the last code partition the gap runs to m_FS_Start_L, which must be final by then.
void BBMgr_MtkWct::SelectCode() {
    FlashProgAPI* api = Host();
    const u32 C = m_num_code_partitions;
    for (u32 i = 0; i < C; ++i) {
        const u32 start = m_dwPartitionStartBlock[i];
        if (start < m_dev_blocks) api->SectorSelSet(1, start, true);
        const u64 end = u64(start) + m_dwPartitionLength[i];
        const u64 next = i + 1 < C ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
        for (u64 b = end; b < next && b < m_dev_blocks; ++b) api->SectorSelSet(1, u32(b), false);
        api->SectorSelApply();
    }
    api->SectorSelApply();
}

// Walks the chain of region headers twice: the first pass checks and counts them, then the table
// is allocated to exactly that count, and the second pass fills it. Both passes must step through
// the image in the same way, or the second would write beyond the table.
void BBMgr_MtkWct::MakeFSData() {
    FlashProgAPI* api = Host();
    const u32 C = m_num_code_partitions;
    // The file-system partitions: in feature format 1 those from the
    // settings, otherwise one from the file-system start.
    auto part = [&](u32 k, u32& first, u32& length) {
        if (Format() == 1) {
            first = m_dwPartitionStartBlock[C + k];
            length = m_dwPartitionLength[C + k];
        } else {
            first = m_FS_Start_L;
            length = m_logical_blk_num;
        }
    };
    const u32 parts = Format() == 1 ? m_num_fs_partitions : 1u;
    if (m_logical_remap_blk) api->MemFree(m_logical_remap_blk);
    m_logical_remap_blk = nullptr;
    u32 count = 0;
    for (u32 pass = 0; pass < 2; ++pass) {
        u32 r = 0;
        for (u32 k = 0; k < parts; ++k) {
            u32 first, length;
            part(k, first, length);
            if (first == kNone) continue;
            for (u64 d = 0; d < length;) {
                const u64 blk = u64(first) + d;
                if (blk >= m_dev_blocks) ErrorThrow(553, __LINE__, m_file, "File system region exceeds device size.");
                u8 raw[kFmd5HeaderBytes];
                const u64 at = ImageOffset(u32(blk), 0);
                ReadImage(at, raw, kFmd5HeaderBytes, "File system region header lies beyond the image.");
                Swap16(raw, kFmd5HeaderBytes);
                const MtkFsRegionHeader h = MtkFsRegionHeaderParse(raw);
                const u32 tableBlk = u32(blk) + h.table_offset;
                // The header check has to come before the block list is read and before d is
                // advanced, since both use header fields. The second pass reads the same headers
                // again and relies on these checks.
                if (pass == 0) {
                    if (const char* why = MtkFsRegionHeaderCheck(h, blk, m_dev_blocks))
                        ErrorThrow(553, __LINE__, m_file, why);
                    if (r >= kFmd5MaxRegions) ErrorThrow(553, __LINE__, m_file, "Too many file system regions.");
                    for (u32 i = 0; i < h.phys_blk_num; ++i) {
                        const u32 e = ReadImageU32(at + kFmd5HeaderBytes + 4ull * i,
                                                   "File system block list lies beyond the image.");
                        // Groups count from 0: with group_num 4, group 3 passes and 4 is refused.
                        // MtkFmd5PlaceRegion does not test this again.
                        if ((e & 0xFFu) >= h.group_num)
                            ErrorThrow(553, __LINE__, m_file, "File system block list names a group beyond the region's groups.");
                    }
                    // The blocks ahead of the mapping-table block describe the region and are not
                    // programmed; the table block is, because BuildPage writes the replacement
                    // records into it. With the region at 200 and table_offset 2, blocks 200 and
                    // 201 are cleared and 202 is selected.
                    for (u32 b = 0; b < h.table_offset; ++b) api->SectorSelSet(1, u32(blk) + b, false);
                    api->SectorSelSet(1, tableBlk, true);
                    api->SectorSelApply();
                } else {
                    Region& g = m_logical_remap_blk[r];
                    g.first = u32(blk);
                    g.log_blk_num = tableBlk;
                    g.mapping_table_size = h.table_size;
                    g.list_at = at + kFmd5HeaderBytes;
                    g.h = h;
                    g.fs_part = k;
                }
                ++r;
                // The next region starts right behind this one: table_offset 2 and 50 data blocks
                // advance d by 53. The extra 1 is the mapping-table block, and it also keeps the
                // loop moving when both fields are 0.
                d += u64(h.table_offset) + h.data_blk_num + 1;
            }
        }
        if (pass == 0) {
            count = r;
            if (count) {
                m_logical_remap_blk = static_cast<Region*>(api->MemAlloc(count * u32(sizeof(Region))));
                if (!m_logical_remap_blk) ErrorThrow(553, __LINE__, m_file, "Out of memory");
            }
        }
    }
    m_region_num = count;
    if (m_trace) dbgprintf("MakeFSData: %d regions\n", int(count));
}

// ---------------------------------------------------------------------------
// power-up

void BBMgr_MtkWct::NewDevicesNotify() {
    // The records describe the previous devices. With the counts at zero, MtkMappingTablePage has
    // nothing to write until the next mapping run.
    BBMgr_Qualcomm::NewDevicesNotify();
    for (u32 s = 0; s < kMaxSockets; ++s) m_remap_count[s] = 0;
}

// Does nothing for a socket that is no longer active, so a socket is not failed twice. noneLeft is
// only ever set here, never cleared, so one flag can collect the outcome over all sockets. The bit
// in m_fs_failed makes FMD4MapBlocks leave out the socket's file-system area.
bool BBMgr_MtkWct::Fail(u32 s, const char* msg, bool& noneLeft) {
    if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << s))) return false;
    if (FailSocketBadBlocks(s, msg)) noneLeft = true;
    m_fs_failed |= 1u << s;
    return true;
}

// m_fs_failed is cleared before the allowance check, so it holds failures of this run only. The
// ex-headers are built after the mapping, because their block fields are read from the new maps.
bool BBMgr_MtkWct::BadBlocksReadNotify() {
    if (m_trace) dbgprintf("%s: BadBlocksReadNotify\n", m_name);
    if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    m_fs_failed = 0;
    if (m_bHasFS && Format() != 1) {
        // The number of blocks the regions can lose: 2 regions and 480 image blocks leave 488 -
        // 480 = 8, so a ninth bad block fails the socket. For FMD 4 Initialize has refused images
        // above the capacity, so the difference cannot wrap.
        const u32 allowance = m_region_num * kFmd4RegionData - m_logical_blk_num;
        const u64 last = u64(m_FS_Start_P) + m_FS_Blocks_P;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            const u32 count = MtkCountBad(m_bb_table[s], m_bb_listed[s], m_FS_Start_P,
                                          last > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(last));
            if (count <= allowance) continue;
            char msg[128];
            std::snprintf(msg, sizeof msg, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                          int(count), int(SocketNumChange(s + 1)), int(allowance));
            Fail(s, msg, noneLeft);
        }
    }
    if (noneLeft) return true;
    const bool r = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
    if (!r && !m_v306 && Format() == 1)
        for (u32 s = 0; s < kMaxSockets; ++s) BuildExHeader(s, m_ex_socket[s], m_ex_image[0]);
    return r;
}

// The position handed to SkipBlock counts from the first code block, not from logical block 0:
// with m_first_code_block 4, logical block 7 and offset 5 ask for position 8. The offset shifts a
// whole run and so leaves room in front of it. Nothing is mapped at or beyond the device end.
void BBMgr_MtkWct::SkipMap(u32 s, u32 from, u32 to, u32 offset) {
    for (u64 L = from; L < to && L < m_dev_blocks; ++L) {
        const u32 p = SkipBlock(s, u32(L - m_first_code_block + offset), 0);
        SetMap(s, L, p);
        if (m_trace) dbgprintf("m_dwBlockMap[%d][%d] = %d \n", int(s), int(L), int(p));
    }
}

// Places each partition from j0 on relative to the one before it, so the order of the loop
// matters: every step reads what the previous one mapped. A predecessor with a reserve of 10 that
// begins at physical block 40 makes the search start at 50; one without a reserve whose last block
// is 45 makes it start at 46. The callers' j0 is at least 2 whenever the loop runs, so i - 1
// exists.
void BBMgr_MtkWct::PlaceByReserve(u32 s, u32 j0) {
    for (u32 i = j0; i < m_num_code_partitions; ++i) {
        const u32 pm = m_dwPartitionMaxblocks[i - 1];
        const u64 prevStart = m_dwPartitionStartBlock[i - 1];
        const u64 prevEnd = prevStart + m_dwPartitionLength[i - 1];
        const u32 prev = pm ? MapOf(s, prevStart) : (prevEnd ? MapOf(s, prevEnd - 1) : kNone);
        // A partition behind one that has no place has none either.
        if (prev == kNone || prev >= m_dev_blocks) continue;
        u64 cand = u64(prev) + (pm ? pm : 1u);
        const u64 start = m_dwPartitionStartBlock[i];
        for (u64 b = 0; b < m_dwPartitionLength[i] && start + b < m_dev_blocks; ++b) {
            while (cand < m_dev_blocks && IsListedBad(s, u32(cand))) ++cand;
            // A block without room gets m_dev_blocks and not kNone. BlockNumTranslate then raises
            // an error for an active socket, where kNone would send the block to the last device
            // block.
            SetMap(s, start + b, cand < m_dev_blocks ? u32(cand) : m_dev_blocks);
            ++cand;
        }
    }
}

// Lays out the code area of a socket first and its file system second, because the physical start
// of the file system is checked against the highest code block. A failed socket does not stop the
// loop; the answer is true only when no socket is left.
bool BBMgr_MtkWct::FMD4MapBlocks() {
    bool noneLeft = false;
    const u32 C = m_num_code_partitions;
    const u32 f = Format();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memset(m_dwBlockMap[s], 0xFF, size_t(m_dev_blocks) * 4u);
        u32 j0 = C, end = m_first_code_block;
        if (f == 3) {
            end = m_FS_Start_L;
            SkipMap(s, m_first_code_block, end, 0);
        } else if (f == 1 || f == 2) {
            // The first partition with a reserve splits the code area: everything before it is
            // skip-mapped, and from it on partitions are placed one by one. If that is partition 5
            // in format 1, it follows the last block of partition 4, and partition 6 starts at the
            // first block of 5 plus the reserve. Without a reserve j0 stays C and PlaceByReserve
            // has nothing to do.
            for (u32 j = f == 2 ? 2u : 4u; j < C; ++j)
                if (m_dwPartitionMaxblocks[j]) {
                    j0 = j;
                    break;
                }
            end = j0 == C ? m_FS_Start_L : m_dwPartitionStartBlock[j0];
            if (f == 2) {
                SkipMap(s, m_first_code_block, end, 0);
            } else {
                // Five physical blocks from partition 3 on are the FOTA
                // super-block area.
                u32 mid = 3 < C ? m_dwPartitionStartBlock[3] : end;
                // Pulling the split into the range makes the two runs meet without gap or overlap.
                // With the first code block 0 and partition 3 at logical block 30, block 29 asks
                // for position 29 and block 30 for position 35.
                mid = std::min(std::max(mid, m_first_code_block), end);
                SkipMap(s, m_first_code_block, mid, 0);
                SkipMap(s, mid, end, 5);
            }
            PlaceByReserve(s, j0);
        }
        if (!m_bHasFS) continue;
        if (f == 1) {
            Fail(s, "Format 3 does not use FMD4x \n", noneLeft);
            continue;
        }
        // The file system must start behind every block the code area
        // took, the reserve-placed partitions included: a pattern or data
        // block on a code block would overwrite it.
        u32 ref = kNone;
        for (u64 L = m_first_code_block; L < m_FS_Start_L && L < m_dev_blocks; ++L) {
            const u32 p = m_dwBlockMap[s][L];
            if (p != kNone && (ref == kNone || p > ref)) ref = p;
        }
        // With 120 as the highest code block, a start of 120 is refused and 121 is accepted. A
        // code block that found no room counts as m_dev_blocks here, so it also fails a socket
        // that has file-system regions.
        if (ref != kNone && m_FS_Start_P <= ref) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "FS Image start after %d, on DUT%d, currently %d \n", int(m_FS_Start_P),
                          int(SocketNumChange(s + 1)), int(ref));
            Fail(s, msg, noneLeft);
            continue;
        }
        // A socket failed for its file-system area has no room for it.
        if (m_fs_failed & (1u << s)) continue;
        MtkFmd4Layout l;
        l.fs_start_l = m_FS_Start_L;
        l.fs_start_p = m_FS_Start_P;
        l.regions = m_region_num;
        l.blocks = m_logical_blk_num;
        l.pattern_l = m_FS_Start_L + m_logical_blk_num;
        const u32* seq = m_fs_seq;
        // Besides the map this fills the socket's bad-block count per region, from which BuildPage
        // derives the pattern value. When a sequence number does not fit, the image blocks from
        // that one on stay unmapped and the socket is failed.
        if (MtkFmd4Place(m_bb_table[s], m_bb_listed[s], l, [seq](u32 i) { return seq[i]; }, m_dwBlockMap[s],
                         m_BadBlksInRegion[s]) != kFmd4Ok) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "FS Image does not fit the FS area on DUT%d \n", int(SocketNumChange(s + 1)));
            Fail(s, msg, noneLeft);
        }
    }
    return noneLeft;
}

// The first code partition is mapped by skipping bad blocks; the later ones take their physical
// blocks from the image's map table, and the position of each entry used is kept in m_dwReMapIndex
// for ValueOf. The file-system regions follow with their own block lists. Maps, index and record
// count are reset first, so nothing of an earlier run remains.
bool BBMgr_MtkWct::FMD5MapBlocks() {
    bool noneLeft = false;
    const u32 C = m_num_code_partitions;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memset(m_dwBlockMap[s], 0xFF, size_t(m_dev_blocks) * 4u);
        std::memset(m_dwReMapIndex[s], 0xFF, size_t(m_dev_blocks) * 4u);
        m_remap_count[s] = 0;
        u32* map = m_dwBlockMap[s];
        u32* idx = m_dwReMapIndex[s];
        const u32 start0 = m_dwPartitionStartBlock[0], len0 = m_dwPartitionLength[0];
        SkipMap(s, start0, u32(std::min<u64>(u64(start0) + len0, m_dev_blocks)), 0);
        if (C > 1) {
            // The code partitions behind the first take the map table's
            // entries from the one after the first partition's last block.
            u64 n = 0;
            // A first partition of length 0 has no last block to look for, so the table is then
            // used from its first entry.
            if (len0) {
                // The table lists physical blocks: the first partition's
                // last block is among the first m_dev_blocks entries or not
                // at all.
                const u32 target = MapOf(s, u64(start0) + len0 - 1);
                while (n < m_dev_blocks && GetBlkDataInFile(n) != target) ++n;
                // Without a match there is no starting point in the table. The socket is failed
                // and left without its later code partitions and file-system regions.
                if (n >= m_dev_blocks) {
                    char msg[128];
                    std::snprintf(msg, sizeof msg, "Map table holds no entry for block %d, on DUT%d \n", int(target),
                                  int(SocketNumChange(s + 1)));
                    Fail(s, msg, noneLeft);
                    continue;
                }
                ++n;
            }
            for (u32 i = 1; i < C; ++i) {
                const u64 prevStart = m_dwPartitionStartBlock[i - 1];
                // A reserve counts table entries from the predecessor's first block, however many
                // bad entries it skipped: position 20 with a reserve of 8 continues at 28.
                // Partition 0 is left out because it has no recorded position.
                if (i >= 2 && m_dwPartitionMaxblocks[i - 1] && prevStart < m_dev_blocks && idx[prevStart] != kNone)
                    n = u64(idx[prevStart]) + m_dwPartitionMaxblocks[i - 1];
                // The five blocks of the FOTA super-block area are passed over as table entries
                // here, where FMD4MapBlocks leaves them out as skip positions.
                if (3 < C && prevStart + m_dwPartitionLength[i - 1] == m_dwPartitionStartBlock[3]) n += 5;
                const u64 start = m_dwPartitionStartBlock[i];
                for (u64 b = 0; b < m_dwPartitionLength[i] && start + b < m_dev_blocks; ++b) {
                    // Entries that name a block bad on this socket are passed over, so the
                    // position n can differ between sockets. The loop stores the position of the
                    // entry finally used. Running off the image ends in the error of ReadImage.
                    u32 e = GetBlkDataInFile(n);
                    while (IsListedBad(s, e)) e = GetBlkDataInFile(++n);
                    map[start + b] = e;
                    idx[start + b] = n > 0xFFFFFFFEu ? kNone : u32(n);
                    ++n;
                }
            }
        }
        if (m_v306)
            for (u32 i = 0; i < C; ++i) {
                if (!(m_dwPartitionAttribute[i] & 0x40u)) continue;
                const u64 a = m_dwPartitionStartBlock[i];
                const u64 e = std::min<u64>(a + m_dwPartitionLength[i], m_dev_blocks);
                if (a + 1 >= e) continue;
                // Moves the partition's first physical block behind the others: 50, 51, 52 becomes
                // 51, 52, 50. Both tables must turn together, or ValueOf would name other blocks
                // than those programmed. This waits until all code partitions are placed, because
                // the reserve step reads the position of a partition's first block.
                std::rotate(map + a, map + a + 1, map + e);
                std::rotate(idx + a, idx + a + 1, idx + e);
            }
        if (m_trace)
            for (u32 L = 0; L < m_dev_blocks; ++L)
                if (map[L] != kNone) dbgprintf("m_dwBlockMap[%d][%d] = %d \n", int(s), int(L), int(map[L]));

        if (!m_bHasFS) continue;
        const u32 cap = m_blk_bad_max ? m_blk_bad_max : 1u;
        for (u32 r = 0; r < m_region_num; ++r) {
            const Region& g = m_logical_remap_blk[r];
            auto entry = [&](u32 i) {
                return ReadImageU32(g.list_at + 4ull * i, "File system block list lies beyond the image.");
            };
            auto bad = [&](u32 b) { return IsListedBad(s, b); };
            u32 firstData = kNone;
            // All regions of a socket append to one record list, so the capacity is shared between
            // them, and the region number in each record tells them apart later.
            const MtkFmd5Result res = MtkFmd5PlaceRegion(g.h, r, g.first, entry, bad, map, m_pRemapRecords[s],
                                                         m_remap_count[s], cap, firstData);
            char msg[128];
            const int dut = int(SocketNumChange(s + 1));
            // Only regions of the first file-system partition are held to the physical start. A
            // region without data blocks leaves firstData at kNone and is passed over.
            if (g.fs_part == 0 && firstData != kNone && firstData < m_FS_Start_P) {
                std::snprintf(msg, sizeof msg, "FS Image start after %d, on DUT%d, currently %d \n", int(m_FS_Start_P),
                              dut, int(firstData));
                Fail(s, msg, noneLeft);
            }
            if (res == kFmd5NoTableBlock) {
                std::snprintf(msg, sizeof msg, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", dut);
                Fail(s, msg, noneLeft);
            } else if (res != kFmd5Ok) {
                std::snprintf(msg, sizeof msg, "Found too many bad blocks on DUT%d, Can not replace FS block in region %d \n",
                              dut, int(r));
                Fail(s, msg, noneLeft);
            }
            if (m_trace && res == kFmd5Ok)
                dbgprintf("Make remap blk for region%d : %d ==> %d\n", int(r), int(g.log_blk_num), int(map[g.log_blk_num]));
        }
    }
    return noneLeft;
}

// Works on a copy, because the fields differ per socket while the image's bytes serve all of them.
// A missing buffer makes the call do nothing.
void BBMgr_MtkWct::BuildExHeader(u32 s, u8* ex, const u8* image) {
    if (!ex || !image) return;
    std::memcpy(ex, image, kMtkExHeaderBytes);
    // An ex-header in block 0 describes a range that begins at logical block 0, any other one a
    // range that begins with partition 1. Both end with the last block of partition 1: start 8 and
    // length 4 give 11.
    const u32 first = m_ex_header0 ? m_dwPartitionStartBlock[1] : 0u;
    const u32 last = m_dwPartitionStartBlock[1] + m_dwPartitionLength[1] - 1u;
    MtkExHeaderFields(ex, first, last, [&](u32 l) { return ValueOf(s, l); });
}

// ---------------------------------------------------------------------------
// translation

u32 BBMgr_MtkWct::NumBlocksProgGet() { return SatSub(m_dev_blocks, m_blk_bad_max); }

// An unmapped block is not an error: it is answered with the last device block. A mapped block
// beyond the device is an error only on an active socket, so an idle one cannot stop the others.
// phys must have room for kMaxSockets entries.
void BBMgr_MtkWct::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, m_file, "assert failed: phys != NULL");
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32 p = MapOf(s, logical);
        if (p == kNone) {
            if (m_trace) dbgprintf("unused %d blk in %d has called\n", int(logical), int(s));
            p = m_dev_blocks - 1;
        } else if (p >= m_dev_blocks && (active & (1u << s))) {
            ErrorThrow(40, __LINE__, m_file, nullptr);
        }
        phys[s] = p;
    }
}

// ---------------------------------------------------------------------------
// pages

bool BBMgr_MtkWct::TablePage(u32 block, u32 page, u32* part, u32* rel) const {
    const u32 f = Format();
    const u32 from = f == 3 ? 2u : f == 2 ? 3u : 4u;
    const u32 attrs = f == 1 ? (m_v306 ? 0x41u : 0x01u) : 0x01u;
    const u32 perPage = m_mainarea_sz_bytes / 4u;
    for (u32 i = from; i < m_num_code_partitions; ++i) {
        if (m_dwPartitionStartBlock[i] != block || !(m_dwPartitionAttribute[i] & attrs)) continue;
        // In format 1, bit 0x20 moves the table to page 1, and this method does not claim page 0.
        // With 2048 main bytes a page holds 512 entries, so a partition of 600 blocks then has its
        // table on pages 1 and 2, with rel 0 and 1.
        const u32 p0 = (f == 1 && (m_dwPartitionAttribute[i] & 0x20u)) ? 1u : 0u;
        if (page < p0) continue;
        // The null page turns the call into a pure test; BuildPage repeats it with the buffer. The
        // test includes equality, so a length of exactly 512 also claims a second page, to which
        // no entry is written.
        if (!MtkBlockTablePage(nullptr, perPage, page - p0, m_dwPartitionLength[i], [](u32) { return 0u; })) continue;
        if (part) *part = i;
        if (rel) *rel = page - p0;
        return true;
    }
    return false;
}

int BBMgr_MtkWct::RegionOfTableBlock(u32 block) const {
    if (!Fmd5() || !m_bHasFS || !m_logical_remap_blk) return -1;
    for (u32 r = 0; r < m_region_num; ++r)
        if (m_logical_remap_blk[r].log_blk_num == block) return int(r);
    return -1;
}

// The inverse of the pattern placement in MtkFmd4Place: logical block pattern_l + j answers j, and
// -1 means that the block is no pattern block.
int BBMgr_MtkWct::PatternRegion(u32 block) const {
    if (Fmd5() || !m_bHasFS || Format() == 1) return -1;
    const u64 first = u64(m_FS_Start_L) + m_logical_blk_num;
    if (block < first || block >= first + m_region_num) return -1;
    return int(block - first);
}

// Must agree with the branches of BuildPage. A page handled there but not claimed here would be
// programmed as the image has it, because PageDataGet returns before building it.
bool BBMgr_MtkWct::IsGenerated(u32 block, u32 page) const {
    const u32 f = Format();
    const u32 C = m_num_code_partitions;
    // Feature format 0 defines no code pages.
    if (f != 0 && block == m_first_code_block && page == 0) return true;
    if (f == 3 && C >= 2 && block == m_dwPartitionStartBlock[1] && page == m_pages_per_block - 1) return true;
    if (f == 2 && C >= 2 && block == m_dwPartitionStartBlock[1] && page <= 2) return true;
    if (f == 1 && C >= 3 && block == m_dwPartitionStartBlock[2] && page <= 2) return true;
    if (f == 1 && (block == m_ex_header0 || block == m_ex_header1) &&
        MtkExHeaderAt(m_ex_addr, m_mainarea_sz_bytes).In(page, m_mainarea_sz_bytes))
        return true;
    if ((f >= 1) && TablePage(block, page, nullptr, nullptr)) return true;
    if (page == 0 && PatternRegion(block) >= 0) return true;
    const int r = RegionOfTableBlock(block);
    // Counts a page as soon as the table reaches into it: 5000 bytes on 2048-byte pages take pages
    // 0 to 2.
    return r >= 0 && u64(page) * m_mainarea_sz_bytes < m_logical_remap_blk[r].mapping_table_size;
}

// Page 1 produces the space page and any other number the list page. Format 3 keeps its list on
// the last page of the block, so BuildPage passes 2 for it instead of the real page number.
void BBMgr_MtkWct::SpaceAndList(u32 s, u32 page, u8* buf) {
    const u32 f = Format();
    const u32 C = m_num_code_partitions;
    // A B-Image or U-Image at the end leaves the ordinary entries through cut, an earlier U-Image
    // through uCut. In format 1 with C 8, the B-Image last and the U-Image at 6, limit is 7; the
    // space page counts 8 - 5 = 3 partitions (3 to 5) and the list page 8 - 4 = 4 (2 to 5).
    const u32 cut = (BLast() || ULast()) ? 1u : 0u;
    const u32 limit = f == 1 ? C - cut : C;
    const int U = m_v306 ? m_UImageIdx : -1;
    const u32 uCut = (U > 0 && u32(U) < limit) ? 1u : 0u;
    auto lastOf = [&](u32 i) { return u64(m_dwPartitionStartBlock[i]) + m_dwPartitionLength[i] - 1; };
    if (page == 1) {
        const u32 first = f == 1 ? 3u : 2u;
        const u32 N = f == 1 ? SatSub(C, 3 + cut + uCut) : SatSub(C, 2);
        MtkSpaceRecord r[kMtkSpaceRecords];
        for (u32 k = 0; k < kMtkSpaceRecords; ++k) {
            const u32 i = first + k;
            // Slots follow the partition numbers, so a U-Image leaves a zero record in its place
            // and the later ones do not move up.
            if (i >= limit || int(i) == U) continue;
            r[k].zero = false;
            r[k].first = ValueOf(s, m_dwPartitionStartBlock[i]);
            r[k].last = ValueOf(s, lastOf(i));
            // With a reserve the end is the reserve's last block, not the partition's: first 40
            // and reserve 10 give 49.
            r[k].end = m_dwPartitionMaxblocks[i] ? r[k].first + m_dwPartitionMaxblocks[i] - 1 : r[k].last;
        }
        u32 uPair[2], bPair[2];
        const u32* up = nullptr;
        const u32* bp = nullptr;
        // With m_v306 the U-Image is the one found in front of the B-Image, otherwise it can only
        // be the last code partition. If there is none, up stays null and MtkSpacePage fills the
        // pair with 0xFF.
        const int uPart = m_v306 ? (uCut ? U : -1) : (ULast() ? int(C - 1) : -1);
        if (uPart >= 0) {
            uPair[0] = ValueOf(s, m_dwPartitionStartBlock[uPart]);
            uPair[1] = ValueOf(s, lastOf(u32(uPart)));
            up = uPair;
        }
        if (BLast()) {
            bPair[0] = ValueOf(s, m_dwPartitionStartBlock[C - 1]);
            bPair[1] = ValueOf(s, lastOf(C - 1));
            bp = bPair;
        }
        MtkSpacePage(buf, r, N, up, bp);
        return;
    }
    // The list page.
    const u32 first = f == 3 ? 1u : 2u;
    const u32 N = f == 1 ? SatSub(C, 2 + cut + uCut) : SatSub(C, f == 3 ? 1u : 2u);
    MtkListEntry e[kMtkListEntries];
    for (u32 k = 0; k < kMtkListEntries; ++k) {
        const u32 i = first + k;
        if (int(i) == U) {
            e[k].keep = true;
            continue;
        }
        // Slots past the last listed partition get block 0. So does slot 0 in format 1, which
        // stands for partition 2, the one that holds this list page.
        e[k].block = (i >= limit || (f == 1 && k == 0)) ? 0u : ValueOf(s, m_dwPartitionStartBlock[i]);
        e[k].tag = (Attr(i) & 0x01u) ? "ENFB" : (Attr(i) & 0x02u) ? "RESB" : nullptr;
    }
    MtkListPage(buf, e, N, 4);
    // Has to follow MtkListPage, because it overwrites the block number in slot 0. If several
    // partitions carry bit 0x08, the last one wins.
    for (u32 i = 0; i < m_num_parts; ++i)
        if (m_dwPartitionAttribute[i] & 0x08u) MtkPutLe32(buf + 8, ValueOf(s, m_dwPartitionStartBlock[i]));
}

// Works in the target's byte order: the source page is copied and exchanged, patched by every
// branch that applies, given its spare codes and exchanged back. The codes cover the main area, so
// a new branch that changes main bytes has to stand before them and set normal or fs.
void BBMgr_MtkWct::BuildPage(u32 s, u32 block, u32 page, const u8* image) {
    const u32 f = Format();
    const u32 C = m_num_code_partitions;
    const u32 M = m_mainarea_sz_bytes;
    u8* buf = m_pPageBuf[s];
    const int pattern = page == 0 ? PatternRegion(block) : -1;
    // A pattern block lies behind the file-system image, so its page starts from the template that
    // Initialize read and not from the page handed in.
    std::memcpy(buf, pattern >= 0 ? m_pattern_data : image, m_page_sz_bytes);
    Swap16(buf, m_page_sz_bytes);
    bool normal = false, fs = false;
    u32 fsValue = 0;

    if (f != 0 && block == m_first_code_block && page == 0) {
        u16 v[6];
        // Lists the physical blocks of up to six logical blocks after the first, as far as they
        // lie before partition 1: with the first code block 0 and partition 1 at 4 that makes
        // three numbers and three zeros. MapOf is used because the first partition has no
        // map-table position under FMD 5.
        for (u32 j = 0; j < 6; ++j) {
            const u64 L = u64(m_first_code_block) + j + 1;
            v[j] = L < m_dwPartitionStartBlock[1] ? u16(MapOf(s, L)) : u16(0);
        }
        MtkBootHeaderBlocks(buf, v);
        // The check word must match the ex-header this socket receives, with its own block numbers
        // filled in, so it is taken from the built copy and not from the raw image.
        if (f == 1) {
            u8 ex[kMtkExHeaderBytes];
            if (m_v306)
                BuildExHeader(s, ex, m_ex_image[0]);
            else
                std::memcpy(ex, m_ex_socket[s], kMtkExHeaderBytes);
            MtkBootHeaderCheck(buf, MtkExHeaderXor(ex));
        }
        normal = true;
    }
    if (f == 1 && (block == m_ex_header0 || block == m_ex_header1)) {
        const MtkExHeaderPlace at = MtkExHeaderAt(m_ex_addr, M);
        if (at.In(page, M)) {
            u8 ex[kMtkExHeaderBytes];
            if (m_v306)
                BuildExHeader(s, ex, m_ex_image[block == m_ex_header0 ? 0 : 1]);
            else
                std::memcpy(ex, m_ex_socket[s], kMtkExHeaderBytes);
            MtkExHeaderToPage(buf, M, page, at, ex);
            normal = true;
        }
    }
    const u32 fotaPart = f == 1 ? 2u : 1u;
    if (f == 3 && C >= 2 && block == m_dwPartitionStartBlock[1] && page == m_pages_per_block - 1) {
        SpaceAndList(s, 2, buf);
        normal = true;
    } else if ((f == 1 || f == 2) && C > fotaPart && block == m_dwPartitionStartBlock[fotaPart] && page <= 2) {
        // The header text is the same for all sockets, and this branch by itself leaves the spare
        // area as the image has it.
        if (page == 0) {
            MtkFotaHeaderPage(buf);
        } else {
            SpaceAndList(s, page, buf);
            normal = true;
        }
    }
    u32 part = 0, rel = 0;
    if (f >= 1 && TablePage(block, page, &part, &rel)) {
        const u32 start = m_dwPartitionStartBlock[part];
        MtkBlockTablePage(buf, M / 4u, rel, m_dwPartitionLength[part],
                          [&](u32 g) { return ValueOf(s, u64(start) + 1 + g); });
        normal = true;
    }
    if (pattern >= 0) {
        // A region with 3 bad blocks gets 3 + 12 = 15. The same number goes into the main area
        // and, with version 1, into the spare area, so both are fed from one variable.
        fsValue = m_BadBlksInRegion[s][pattern] + kFmd4Reserve;
        MtkPatternPage(buf, fsValue);
        fs = true;
        if (m_trace) dbgprintf("Make Pattern blk for region%d : %d ==> %d\n", pattern, int(block), int(MapOf(s, block)));
    }
    const int region = RegionOfTableBlock(block);
    if (region >= 0 && u64(page) * M < m_logical_remap_blk[region].mapping_table_size) {
        // Only the rows of replaced blocks are overwritten; for the others the image's own table
        // stands.
        MtkMappingTablePage(buf, M, page, m_logical_remap_blk[region].mapping_table_size, u32(region),
                            m_pRemapRecords[s], m_remap_count[s]);
        fs = true;
        fsValue = 0;
        if (m_trace) dbgprintf("%s: MakeMappingTablePage %d\n", m_name, region);
    }

    u8* spare = buf + M;
    const bool v2 = m_ECCVer == 2;
    // fs outranks normal, so a page that is both gets the file-system layout. If neither is set,
    // the spare bytes stay those of the source page.
    if (fs) {
        if (v2)
            MtkSpareVer2(m_geo, buf, spare, true);
        else
            MtkSpareVer1(m_geo, buf, spare, true, fsValue);
    } else if (normal) {
        if (v2)
            MtkSpareVer2(m_geo, buf, spare, false);
        else
            MtkSpareVer1(m_geo, buf, spare, false, 0);
    }
    Swap16(buf, m_page_sz_bytes);
}

void BBMgr_MtkWct::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BBMgr_Qualcomm::PageDataGet(block, page, mode, data, ipi);
    if (!IsGenerated(block, page)) return;
    // Must be saved before the loop, since the first pass replaces data[0] with the buffer of
    // socket 0 while the later sockets still need the image page. The buffers are reused, so the
    // returned pointers hold their content only until the next generated page is built.
    const u8* image = data[0];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        BuildPage(s, block, page, image);
        data[s] = m_pPageBuf[s];
    }
    mode = DATA_MODE_PER_SOCKET;
}
