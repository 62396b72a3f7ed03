#include "mtk/MtkFileTrans.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "mtk/MtkPages.h"
#include "os/ose.h"

namespace {
const char kFile[] = "MtkFileTrans.cpp";
}

BBMgr_MtkFileTrans::~BBMgr_MtkFileTrans() {
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_map[s] && api) api->MemFree(m_map[s]);
        m_map[s] = nullptr;
        delete[] m_page_buf[s];
        m_page_buf[s] = nullptr;
        delete[] m_bad_in_region[s];
        m_bad_in_region[s] = nullptr;
    }
    if (m_fs_seq && api) api->MemFree(m_fs_seq);
    m_fs_seq = nullptr;
}

void BBMgr_MtkFileTrans::ReadImage(u64 offset, u8* dst, u32 length) {
    if (offset > 0xFFFFFFFFu) ErrorThrow(553, __LINE__, kFile, "File system block table lies beyond the image.");
    void* p = dst;
    const u32 got = Host()->ImageDataGet(u32(offset), &p, length);
    if (got < length || !p) ErrorThrow(553, __LINE__, kFile, "File system block table lies beyond the image.");
    if (p != dst) std::memcpy(dst, p, length);
}

void BBMgr_MtkFileTrans::Initialize() {
    BBMgr_Qualcomm::Initialize();
    FlashProgAPI* api = Host();
    char name[48];
    for (u32 i = 0; i < kParts; ++i) {
        std::snprintf(name, sizeof name, "MTK Partition %u Start", unsigned(i + 1));
        SFValueGetPrivate(name, &m_start[i], __LINE__, kFile);
        std::snprintf(name, sizeof name, "MTK Partition %u Size", unsigned(i + 1));
        SFValueGetPrivate(name, &m_size[i], __LINE__, kFile);
        std::snprintf(name, sizeof name, "MTK Partition %u CodeFlag", unsigned(i + 1));
        SFValueGetPrivate(name, &m_code[i], __LINE__, kFile);
        std::snprintf(name, sizeof name, m_fdm45 ? "MTK Partition %u MRFlag" : "MTK Partition %u MFlag",
                      unsigned(i + 1));
        SFValueGetPrivate(name, &m_flag[i], __LINE__, kFile);
        if (m_fdm45) {
            std::snprintf(name, sizeof name, "MTK Partition %u Max blocks", unsigned(i + 1));
            SFValueGetPrivate(name, &m_maxblk[i], __LINE__, kFile);
        }
        if (m_start[i] != kNone && m_start[i] > m_dev_blocks)
            ErrorThrow(553, __LINE__, kFile, "Partition Address exceeds device size.");
    }
    if (m_fdm45) {
        SFValueGetPrivate("Version", &m_version, __LINE__, kFile);
        SFValueGetPrivate("Feature set", &m_feature, __LINE__, kFile);
    }

    // The generated pages reach spare byte 63 (large) or 15 (small) and
    // read whole 512-byte sectors.
    m_geo.main_bytes = m_mainarea_sz_bytes;
    m_geo.spare_bytes = m_spare_sz_bytes;
    m_geo.fs_large_sectors = 2;
    m_geo.fs_value = true;
    if (!m_geo.Fits()) ErrorThrow(552, __LINE__, kFile, "Page layout not supported by the MTK spare format.");

    m_C = kParts;
    for (u32 i = 0; i < kParts; ++i)
        if (m_code[i] == 0) {
            m_C = i;
            break;
        }
    m_has_fs = m_C < kParts && m_start[m_C] != kNone;
    m_FS_Start = m_dev_blocks;
    m_region_num = 0;
    m_logical_blk_num = 0;
    if (m_has_fs) {
        m_FS_Start = m_start[m_C];
        m_region_num = m_size[m_C] >> 8;
        m_logical_blk_num = m_fdm45 ? m_maxblk[m_C] : m_flag[m_C];
        dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", int(m_region_num),
                  int(m_logical_blk_num), int(m_C));
        // The pattern blocks and the block table behind them are logical
        // blocks of the device; and the regions must hold the image.
        if (u64(m_FS_Start) + m_logical_blk_num + m_region_num > m_dev_blocks)
            ErrorThrow(553, __LINE__, kFile, "Partition Address exceeds device size.");
        if (u64(m_logical_blk_num) > u64(m_region_num) * kFmd4RegionData)
            ErrorThrow(553, __LINE__, kFile, "File system blocks exceed the capacity of its regions.");
    }

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_map[s]) {
            m_map[s] = static_cast<u32*>(api->MemAlloc(u64(m_dev_blocks) * 4u));
            if (!m_map[s]) ErrorThrow(553, __LINE__, kFile, "Out of memory");
        }
        std::memset(m_map[s], 0xFF, size_t(m_dev_blocks) * 4u);
        if (!m_page_buf[s]) m_page_buf[s] = new u8[m_page_sz_bytes];
        std::memset(m_page_buf[s], 0xFF, m_page_sz_bytes);
        delete[] m_bad_in_region[s];
        m_bad_in_region[s] = m_has_fs ? new u32[m_region_num ? m_region_num : 1]() : nullptr;
    }

    if (m_has_fs && m_logical_blk_num) {
        if (m_fs_seq) api->MemFree(m_fs_seq);
        m_fs_seq = static_cast<u32*>(api->MemAlloc(u64(m_logical_blk_num) * 4u));
        if (!m_fs_seq) ErrorThrow(553, __LINE__, kFile, "Out of memory");
        const u64 at = u64(m_page_sz_bytes) * m_pages_per_block * (u64(m_FS_Start) + m_logical_blk_num + m_region_num);
        for (u32 l = 0; l < m_logical_blk_num; ++l) {
            u8 b[4];
            ReadImage(at + 4u * l, b, 4);
            m_fs_seq[l] = MtkGetLe32(b);
        }
    }

    // Program selection: the code partitions' first blocks carry generated
    // pages; the gap before the file system and everything after its
    // pattern blocks stays untouched.
    for (u32 i = 0; i < m_C; ++i)
        if (m_start[i] < m_dev_blocks) api->SectorSelSet(1, m_start[i], true);
    if (m_has_fs) {
        for (u32 j = 0; j < m_region_num; ++j) api->SectorSelSet(1, m_FS_Start + m_logical_blk_num + j, true);
        if (m_C > 0 && m_start[m_C - 1] != kNone) {
            const u64 end = u64(m_start[m_C - 1]) + m_size[m_C - 1];
            for (u64 b = end; b < m_FS_Start; ++b) api->SectorSelSet(1, u32(b), false);
            dbgprintf("nBlk = %d, m_FS_Start = %d\n", int(end), int(m_FS_Start));
        }
        const u32 tail = m_FS_Start + m_logical_blk_num + m_region_num;
        for (u32 b = tail; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
        dbgprintf("nBlk = %d, m_dev_blocks = %d\n", int(tail), int(m_dev_blocks));
    }
    // Also without a file system: the added first blocks count only once
    // the selection is applied.
    api->SectorSelApply();
}

u32 BBMgr_MtkFileTrans::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

void BBMgr_MtkFileTrans::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32 p = MapOf(s, logical);
        if (p == kNone) {
            dbgprintf("unused %d blk in %d has called\n", int(logical), int(s));
            p = m_dev_blocks - 1;
        } else if (p >= m_dev_blocks && (active & (1u << s))) {
            ErrorThrow(40, __LINE__, kFile, nullptr);
        }
        phys[s] = p;
    }
}

bool BBMgr_MtkFileTrans::BadBlocksReadNotify() {
    if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    m_fs_failed = 0;
    if (m_has_fs) {
        const u64 last = u64(m_FS_Start) + u64(kFmd4RegionBlocks) * m_region_num;
        const u32 allowance = m_region_num * kFmd4RegionData - m_logical_blk_num;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            const u32 n = MtkCountBad(m_bb_table[s], m_bb_listed[s], m_FS_Start,
                                      last > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(last));
            if (n > allowance) {
                char msg[128];
                std::snprintf(msg, sizeof msg, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                              int(n), int(SocketNumChange(s + 1)), int(allowance));
                m_fs_failed |= 1u << s;
                if (FailSocketBadBlocks(s, msg)) noneLeft = true;
            }
        }
    }
    if (noneLeft) return true;
    return MapBlocks();
}

bool BBMgr_MtkFileTrans::CodeRunsIntoFs(u32 s, bool& noneLeft) {
    if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << s))) return false;
    FlashProgAPI* api = Host();
    for (u32 L = 0; L < m_FS_Start; ++L) {
        const u32 p = m_map[s][L];
        // The gap before the file system is not programmed: where its
        // blocks would land does not matter.
        if (p == kNone || p < m_FS_Start || !api->SectorSelGet(1, L)) continue;
        const u32 bad = m_FS_Start ? MtkCountBad(m_bb_table[s], m_bb_listed[s], 0, m_FS_Start - 1) : 0;
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "Code area runs into the FS area on DUT%d: code block %d lands on block %d, FS area starts at %d, "
                      "%d bad blocks in the code area \n",
                      int(SocketNumChange(s + 1)), int(L), int(p), int(m_FS_Start), int(bad));
        if (FailSocketBadBlocks(s, msg)) noneLeft = true;
        return true;
    }
    return false;
}

bool BBMgr_MtkFileTrans::MapBlocks() {
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memset(m_map[s], 0xFF, size_t(m_dev_blocks) * 4u);
        u32 upTo = m_FS_Start;
        u32 h = 0, n = 0;
        if (FotaLayout()) {
            n = 2;
            while (n < kParts && m_code[n] == 1) ++n;
            h = 2;
            while (h < n && m_maxblk[h] == 0) ++h;
            if (h < n) upTo = m_start[h] < m_FS_Start ? m_start[h] : m_FS_Start;
        }
        for (u32 L = 0; L < upTo; ++L) SetMap(s, L, SkipBlock(s, L, 0));
        if (FotaLayout() && h < n) {
            for (u32 i = h; i < n; ++i) {
                const u32 prev = m_maxblk[i - 1] ? MapOf(s, m_start[i - 1])
                                                 : MapOf(s, m_start[i - 1] + m_size[i - 1] - 1);
                // A partition after an unplaced one stays unplaced.
                if (prev == kNone || prev >= m_dev_blocks || m_start[i] >= m_dev_blocks) continue;
                u64 cand = u64(prev) + (m_maxblk[i - 1] ? m_maxblk[i - 1] : 1u);
                for (u32 b = 0; b < m_size[i] && u64(m_start[i]) + b < m_dev_blocks; ++b) {
                    while (cand < m_dev_blocks && IsListedBad(s, u32(cand))) ++cand;
                    SetMap(s, m_start[i] + b, cand < m_dev_blocks ? u32(cand) : m_dev_blocks);
                    ++cand;
                }
            }
        }
        // A socket failed for its file-system area has no room for it: its
        // placement would run past the last region.  Nor has one whose code
        // area (pushed on by its bad blocks or by the partitions' reserves)
        // reaches the file-system area, which starts at the same block on
        // every socket: a code block and a file-system block would share a
        // device block.
        if (m_has_fs && !(m_fs_failed & (1u << s)) && !CodeRunsIntoFs(s, noneLeft)) {
            MtkFmd4Layout l;
            l.fs_start_l = m_FS_Start;
            l.fs_start_p = m_FS_Start;
            l.regions = m_region_num;
            l.blocks = m_logical_blk_num;
            l.pattern_l = m_FS_Start + m_logical_blk_num;
            const u32* seq = m_fs_seq;
            const MtkFmd4Result r = MtkFmd4Place(
                m_bb_table[s], m_bb_listed[s], l, [seq](u32 i) { return seq[i]; }, m_map[s], m_bad_in_region[s]);
            if (r != kFmd4Ok)
                ErrorThrow(553, __LINE__, kFile, "File system block table entry beyond the file-system area.");
            for (u32 j = 0; j < m_region_num; ++j)
                dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", int(s), int(j), int(m_bad_in_region[s][j]));
        }
    }
    return noneLeft;
}

const char* BBMgr_MtkFileTrans::Tag(u32 i) const {
    if (i >= kParts) return nullptr;
    if (m_flag[i] == 1) return "ENFB";
    if (m_fdm45 && m_flag[i] == 2) return "RESB";
    return nullptr;
}

void BBMgr_MtkFileTrans::BuildPage(u32 s, u32 block, u32 page, const u8* image) {
    u8* buf = m_page_buf[s];
    std::memcpy(buf, image, m_page_sz_bytes);
    bool normal = false, fs = false;
    u32 fsValue = 0;
    const bool codeBlock = block < m_FS_Start;

    if (block == 0 && page == 0) {
        u16 v[6];
        for (u32 j = 0; j < 6; ++j) v[j] = (j + 1 < m_size[0]) ? u16(MapOf(s, j + 1)) : 0;
        MtkBootHeaderBlocks(buf, v);
        normal = true;
    }
    // Block table pages of the code partitions with flag 1.
    const u32 perPage = m_page_size / 4u;
    for (u32 i = 0; i < m_C; ++i) {
        if (m_start[i] != block || m_code[i] != 1 || m_flag[i] != 1) continue;
        const u32 start = m_start[i];
        if (MtkBlockTablePage(buf, perPage, page, m_size[i], [&](u32 g) { return MapOf(s, start + 1 + g); }))
            normal = true;
    }
    if (codeBlock && m_C >= 2 && block == m_start[1]) {
        if (!FotaLayout()) {
            if (page == m_pages_per_block - 1) {
                MtkListEntry e[kMtkListEntries];
                for (u32 k = 0; k < kMtkListEntries; ++k) {
                    const u32 j = k + 1;
                    e[k].block = j < m_C ? MapOf(s, m_start[j]) : 0;
                    e[k].tag = Tag(j);
                }
                MtkListPage(buf, e, m_C - 1, m_fdm45 ? 4 : 2);
                normal = true;
            }
        } else if (page == 0) {
            MtkFotaHeaderPage(buf);
        } else if (page == 1) {
            MtkSpaceRecord r[kMtkSpaceRecords];
            for (u32 k = 0; k < kMtkSpaceRecords; ++k) {
                const u32 j = k + 2;
                if (j >= m_C) continue;
                r[k].zero = false;
                r[k].first = MapOf(s, m_start[j]);
                r[k].last = MapOf(s, m_start[j] + m_size[j] - 1);
                r[k].end = m_maxblk[j] ? r[k].first + m_maxblk[j] - 1 : r[k].last;
            }
            MtkSpacePage(buf, r, m_C - 2, nullptr, nullptr);
            normal = true;
        } else if (page == 2) {
            MtkListEntry e[kMtkListEntries];
            for (u32 k = 0; k < kMtkListEntries; ++k) {
                const u32 j = k + 2;
                e[k].block = j < m_C ? MapOf(s, m_start[j]) : 0;
                e[k].tag = Tag(j);
            }
            MtkListPage(buf, e, m_C - 2, 4);
            normal = true;
        }
    }
    if (m_has_fs && page == 0 && block >= m_FS_Start + m_logical_blk_num &&
        block < m_FS_Start + m_logical_blk_num + m_region_num) {
        const u32 j = block - m_FS_Start - m_logical_blk_num;
        fsValue = m_bad_in_region[s][j] + kFmd4Reserve;
        MtkPatternPage(buf, fsValue);
        fs = true;
        dbgprintf("Make Pattern blk %d ==> %d\n", int(block), int(MapOf(s, block)));
    }
    u8* spare = buf + m_mainarea_sz_bytes;
    const bool v2 = m_fdm45 && m_version == 2;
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
}

void BBMgr_MtkFileTrans::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BBMgr_Qualcomm::PageDataGet(block, page, mode, data, ipi);
    bool gen = block == 0 && page == 0;
    for (u32 i = 0; !gen && i < m_C; ++i)
        gen = m_start[i] == block && m_code[i] == 1 && m_flag[i] == 1 &&
              MtkBlockTablePage(nullptr, m_page_size / 4u, page, m_size[i], [](u32) { return 0u; });
    if (!gen && block < m_FS_Start && m_C >= 2 && block == m_start[1])
        gen = FotaLayout() ? page <= 2 : page == m_pages_per_block - 1;
    if (!gen && m_has_fs && page == 0 && block >= m_FS_Start + m_logical_blk_num &&
        block < m_FS_Start + m_logical_blk_num + m_region_num)
        gen = true;
    if (!gen) return;
    const u8* image = data[0];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        BuildPage(s, block, page, image);
        data[s] = m_page_buf[s];
    }
    mode = DATA_MODE_PER_SOCKET;
}
