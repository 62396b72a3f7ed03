#include "cust/IceraHeaderCopy.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"
#include "RbaLayout.h"

const char* const SPNAMEs_FILESYSTEMPRTs_START_BLK[IceraHeaderCopy::kMaxFsParts] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const SPNAMEs_FILESYSTEMPRTs_DATABLKs[IceraHeaderCopy::kMaxFsParts] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

namespace {
const char kFile[] = "IceraHeaderCopy";
constexpr u32 kNoBlock = 0xFFFFFFFFu;
// Header record fields (logical byte order).
constexpr u32 kOfsChecksum = 0;
constexpr u32 kOfsSumFrom = 4;
constexpr u32 kSumBytes = 56;  // bytes 4 .. 59
constexpr u32 kOfsDevBlocks = 16;
constexpr u32 kOfsCopyIndex = 20;
constexpr u32 kOfsBootBlocks = 24;
constexpr u32 kBootEntries = 4;

void Put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
}  // namespace

IceraHeaderCopy::IceraHeaderCopy(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                 u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                 u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset, const char* className)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_class(className),
      m_RBAStartBlk(0),
      m_RBABlkAmount(0),
      m_UBAStartBlk(0),
      m_iLastTablePage(-1),
      m_BadBlockInfo_p(nullptr),
      m_dwNumHeaderCpy(0),
      m_dwMaxBBallowedWithinHeaderArea(0),
      m_dwBootCodeBlocks(0),
      m_dwBootCodeCopies(0),
      m_dwImageFSStartBlock(0),
      m_dwFSPartStartBlk{},
      m_dwFSPartDataBlks{},
      m_dwFSPartBBMax{},
      m_dwBootAreaSpare(0),
      m_pHeaderPage{},
      m_pBitmapPage{},
      m_pWorkPage{} {}

IceraHeaderCopy::~IceraHeaderCopy() {
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8** bufs[3] = {&m_pHeaderPage[s], &m_pBitmapPage[s], &m_pWorkPage[s]};
        for (u8** b : bufs) {
            if (api && *b) api->MemFree(*b);
            *b = nullptr;
        }
    }
    if (api && m_BadBlockInfo_p) api->MemFree(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
}

u32 IceraHeaderCopy::CalculateChecksumI4(const u8* bytes, u32 length) {
    u32 sum = 0;
    for (u32 i = 0; i + 4 <= length; i += 4)
        sum += u32(bytes[i + 1]) << 16 | u32(bytes[i]) << 8 | u32(bytes[i + 2]);
    while (sum >= 0x10000u) sum = (sum & 0xFFFFu) | (sum >> 16);
    return ~sum;
}

u8* IceraHeaderCopy::Alloc(u32 bytes, const char* what) {
    u8* p = static_cast<u8*>(Host()->MemAlloc(bytes));
    if (!p) ErrorThrowF(32, __LINE__, kFile, "assert failed: %s", what);
    return p;
}

u32 IceraHeaderCopy::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_blk_bad_max;
    return m_user_blocks < room ? m_user_blocks : room;
}

u32 IceraHeaderCopy::NumBlocksReadGet() { return NumBlocksProgGet(); }

int IceraHeaderCopy::FindFSPartition(u32 block) {
    const u32 n = NumBlocksProgGet();
    for (u32 i = 0; i < kMaxFsParts; ++i) {
        const u32 start = m_dwFSPartStartBlk[i], data = m_dwFSPartDataBlks[i];
        if (start < n && data != 0 && start <= block && u64(block) < u64(start) + data) return int(i);
    }
    return -1;
}

void IceraHeaderCopy::ReadPartitions() {
    FlashProgAPI* api = Host();
    const u32 n = NumBlocksProgGet();
    for (u32 i = 0; i < kMaxFsParts; ++i) {
        u32 start = m_dwImageFSStartBlock;
        if (i > 0) {
            start = n;
            u32 v = 0;
            if (api->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[i], &v) && v > m_dwFSPartStartBlk[i - 1] && v < n)
                start = v;
        }
        m_dwFSPartStartBlk[i] = start;
        u32 data = start < n ? n - start : 0;
        u32 v = 0;
        if (api->SFValueGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[i], &v) && v != 0 && v < data) data = v;
        m_dwFSPartDataBlks[i] = data;
        m_dwFSPartBBMax[i] = 0;
    }
    for (u32 j = 0; j < kMaxFsParts; ++j) {
        const u32 sj = m_dwFSPartStartBlk[j], dj = m_dwFSPartDataBlks[j];
        if (sj >= n || dj == 0) continue;
        m_dwFSPartBBMax[j] = m_blk_bad_max;
        for (u32 k = 0; k < kMaxFsParts; ++k) {
            const u32 sk = m_dwFSPartStartBlk[k];
            if (sk >= n || sk <= sj) continue;
            const long long diff = (long long)sk - ((long long)sj + dj);
            if (diff < 0) {
                dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                          int(j), int(sj), int(dj), int(diff));
                dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", int(k), int(sk));
                ErrorThrow(553, __LINE__, kFile, "FS partition settings overlapped!");
            }
            m_dwFSPartBBMax[j] = u32(diff);
            break;
        }
    }
}

void IceraHeaderCopy::Initialize() {
    dbgprintf("%s::Initialize ()\n", m_class);
    dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n", int(m_mainarea_sz_bytes),
              int(m_spare_sz_bytes), int(m_page_sz_bytes));
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();

    m_dwNumHeaderCpy = 4;
    m_dwBootCodeBlocks = 1;
    m_dwBootCodeCopies = 4;
    m_dwImageFSStartBlock = 16;
    m_dwMaxBBallowedWithinHeaderArea = 0;
    api->SFValueGet("ICERA: Header Copies", &m_dwNumHeaderCpy);
    api->SFValueGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
    api->SFValueGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
    api->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[0], &m_dwImageFSStartBlock);
    api->SFValueGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);

    // At least two header copies must stay good; no header copy at all
    // would make an empty table read count as a good one.
    if (m_dwNumHeaderCpy == 0 || m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1)
        ErrorThrow(553, __LINE__, kFile, "Too many BB allowed in header area!");

    // Every fragment's code must lie inside the page.
    const u32 frags = Fragments();
    if (frags == 0 || m_mainarea_sz_bytes + 16 * (frags - 1) + 8 + CodeBytes() > m_page_sz_bytes)
        ErrorThrowF(553, __LINE__, kFile, "Page of %u + %u bytes does not hold the header-copy codes.",
                    unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));

    // The reserve at the device end holds the allowance of the last
    // partition.  Checked before the layout uses NumBlocksProgGet(), which
    // an allowance beyond the device would wrap.
    m_UBAStartBlk = 0;
    m_RBABlkAmount = m_blk_bad_max;
    m_RBAStartBlk = m_dev_blocks - m_blk_bad_max;
    {
        RbaLayout layout;
        layout.dev_blocks = m_dev_blocks;
        layout.user_blocks = m_user_blocks;
        layout.uba_start = m_UBAStartBlk;
        layout.unlocked_start = m_UBAStartBlk;
        layout.rba_start = m_RBAStartBlk;
        layout.rba_count = m_RBABlkAmount;
        if (const char* err = layout.Check()) ErrorThrow(553, __LINE__, kFile, err);
    }

    ReadPartitions();

    const u32 n = NumBlocksProgGet();
    const u64 bootEnd = u64(m_dwNumHeaderCpy) + u64(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
    // The file system must start after the boot copies and inside the blocks
    // the scheme programs.
    if (m_dwImageFSStartBlock < bootEnd || m_dwImageFSStartBlock > n)
        ErrorThrow(553, __LINE__, kFile, "Filesystem start block error");
    m_dwBootAreaSpare = u32(m_dwImageFSStartBlock - bootEnd);

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pHeaderPage[s]) m_pHeaderPage[s] = Alloc(m_page_sz_bytes, "m_pHeaderPage");
        if (!m_pBitmapPage[s]) m_pBitmapPage[s] = Alloc(m_page_sz_bytes, "m_pBitmapPage");
        if (!m_pWorkPage[s]) m_pWorkPage[s] = Alloc(m_page_sz_bytes, "m_pWorkPage");
    }

    const u32 f = m_dwImageFSStartBlock;
    for (u32 b = f - m_dwBootAreaSpare; b < f; ++b) api->SectorSelSet(1, b, false);
    for (u32 b = f; b < n; ++b)
        if (FindFSPartition(b) < 0) api->SectorSelSet(1, b, false);

    for (u32 s = 0; s < kMaxSockets; ++s) m_bb_listed[s] = 0;
    api->SectorSelApply();

    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<u8*>(api->MemAlloc(m_dev_blocks));
        if (!m_BadBlockInfo_p) ErrorThrow(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }

    dbgprintf("%s:\n", m_class);
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", int(m_dwNumHeaderCpy),
              int(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              int(m_dwBootCodeBlocks), int(m_dwBootCodeCopies), int(m_dwImageFSStartBlock));
    for (u32 i = 0; i < kMaxFsParts; ++i)
        if (m_dwFSPartStartBlk[i] < n && m_dwFSPartDataBlks[i] != 0)
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", int(i),
                      int(m_dwFSPartStartBlk[i]), int(m_dwFSPartDataBlks[i]), int(m_dwFSPartBBMax[i]));
}

void IceraHeaderCopy::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = logical;
    if (logical < m_dwNumHeaderCpy) return;
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, phys, m_dwNumHeaderCpy);
        return;
    }
    const int i = FindFSPartition(logical);
    BlockNumTranslate_Skip(logical, phys, i < 0 ? m_dwImageFSStartBlock : m_dwFSPartStartBlk[i]);
}

bool IceraHeaderCopy::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const u32 n = NumBlocksProgGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const BadBlkTable* t = m_bb_table[s];
        u32 h = 0, b = 0, p[kMaxFsParts] = {};
        for (u32 k = 0; t && k < m_bb_listed[s]; ++k) {
            const u32 blk = t[k].bad_block;
            if (blk < m_dwNumHeaderCpy) ++h;
            else if (blk < m_dwImageFSStartBlock) ++b;
            for (u32 i = 0; i < kMaxFsParts; ++i) {
                const u32 st = m_dwFSPartStartBlk[i];
                if (st >= n || m_dwFSPartDataBlks[i] == 0) continue;
                if (blk >= st && u64(blk) < u64(st) + m_dwFSPartDataBlks[i] + m_dwFSPartBBMax[i]) ++p[i];
            }
        }
        const int dut = int(SocketNumChange(s + 1));
        char msg[128];
        if (h > m_dwMaxBBallowedWithinHeaderArea) {
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                          int(h), dut, int(m_dwMaxBBallowedWithinHeaderArea));
            if (FailSocketBadBlocks(s, msg)) return true;
            continue;
        }
        if (b > m_dwBootAreaSpare) {
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB "
                          "allowed\n",
                          int(b), dut, int(m_dwBootAreaSpare));
            if (FailSocketBadBlocks(s, msg)) return true;
            continue;
        }
        for (u32 i = 0; i < kMaxFsParts; ++i) {
            if (m_dwFSPartStartBlk[i] >= n || m_dwFSPartDataBlks[i] == 0) continue;
            if (int(p[i]) <= int(m_dwFSPartBBMax[i])) continue;
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                          int(p[i]), int(i), dut, int(m_dwFSPartBBMax[i]));
            if (FailSocketBadBlocks(s, msg)) return true;
        }
    }
    return false;
}

void IceraHeaderCopy::BuildHeaderPage(u32 s, u32 block, const u8* image, const u32 (*boot)[kMaxSockets]) {
    u8* hp = m_pHeaderPage[s];
    std::memcpy(hp, image, m_page_sz_bytes);
    BBMgr_SwapEndian(hp, 0, nullptr, 0);  // to the target's byte order
    Put32(hp + kOfsDevBlocks, m_dev_blocks);
    hp[kOfsCopyIndex] = u8(block);
    hp[kOfsCopyIndex + 1] = hp[kOfsCopyIndex + 2] = hp[kOfsCopyIndex + 3] = 0;
    for (u32 k = 0; k < kBootEntries; ++k) Put32(hp + kOfsBootBlocks + 4 * k, boot[k][s]);
    Put32(hp + kOfsChecksum, CalculateChecksumI4(hp + kOfsSumFrom, kSumBytes));
    BBMgr_SwapEndian(hp, 0, nullptr, 0);  // back to the device's
}

void IceraHeaderCopy::BuildBitmapPage(u32 s) {
    u8* bp = m_pBitmapPage[s];
    std::memset(bp, 0x00, m_mainarea_sz_bytes);
    std::memset(bp + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    const BadBlkTable* t = m_bb_table[s];
    for (u32 k = 0; t && k < m_bb_listed[s]; ++k) {
        const u32 b = t[k].bad_block;
        if (b / 8 < m_mainarea_sz_bytes) bp[b / 8] = u8(bp[b / 8] | (1u << (b % 8)));
    }
    BBMgr_SwapEndian(bp, 0, nullptr, 0);
}

void IceraHeaderCopy::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block >= m_dwNumHeaderCpy) return;
    if (page <= 1 && data[0]) {
        const u8* image = data[0];
        u32 boot[kBootEntries][kMaxSockets];
        if (page == 0) {
            for (u32 k = 0; k < kBootEntries; ++k) {
                const u64 l = u64(m_dwNumHeaderCpy) + u64(k) * m_dwBootCodeBlocks;
                if (k < m_dwBootCodeCopies) {
                    BlockNumTranslate_Skip(u32(l), boot[k], m_dwNumHeaderCpy);
                    continue;
                }
                // Entries beyond the copies are written too, but no copy
                // stands there: a place beyond the device is no error.
                for (u32 s = 0; s < kMaxSockets; ++s) {
                    const u32 p = l < m_dev_blocks ? SkipBlock(s, u32(l), m_dwNumHeaderCpy) : kNoBlock;
                    boot[k][s] = p < m_dev_blocks ? p : kNoBlock;
                }
            }
        }
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            const u8* built = m_pBitmapPage[s];
            if (page == 0) {
                BuildHeaderPage(s, block, image, boot);
                built = m_pHeaderPage[s];
            } else {
                BuildBitmapPage(s);
            }
            u8* wp = m_pWorkPage[s];
            std::memset(wp, 0xFF, m_page_sz_bytes);
            std::memcpy(wp, built, m_page_sz_bytes);
            CodePage(wp);
            data[s] = wp;
        }
    }
    if (m_dwMaxBBallowedWithinHeaderArea != 0)
        for (u32 s = 0; s < kMaxSockets; ++s)
            if (IsListedBad(s, block)) {
                mode = DATA_MODE_PER_SOCKET;
                data[s] = nullptr;
            }
}

int IceraHeaderCopy::BB_InitialHandleBBMark() {
    m_iLastTablePage = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int IceraHeaderCopy::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || u32(index) >= m_dwNumHeaderCpy) return 0;
    block = index;
    page = 1;
    return 1;
}

void IceraHeaderCopy::LoadReadPage(u32 s, u16* page) {
    u8* wp = m_pWorkPage[s];
    if (!wp || !page) ErrorThrow(32, __LINE__, kFile, "assert failed: table page buffers");
    std::memset(wp, 0xFF, m_page_sz_bytes);
    if (m_dev_width == 16) {
        // The read words are values: the high byte of word m is the byte
        // the page buffer holds at 2m (as the page was sent), whatever the
        // controller's memory order.  A copy of the memory would exchange
        // every pair on a little-endian controller.
        for (u32 i = 0; i < m_page_size + m_spare_sz; ++i) {
            wp[2 * i] = u8(page[i] >> 8);
            wp[2 * i + 1] = u8(page[i]);
        }
        return;
    }
    BBTable_Flexmemcpy(wp, reinterpret_cast<u8*>(page), m_page_size + m_spare_sz, 0);
}

int IceraHeaderCopy::BB_TableAnalyzeResult(int index, u16** pages) {
    if (index < 0 || u32(index) >= m_dwNumHeaderCpy) return 0;
    if (!pages || !m_BadBlockInfo_p) ErrorThrow(32, __LINE__, kFile, "assert failed: pages && m_BadBlockInfo_p");
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(active & (1u << s))) continue;
        LoadReadPage(s, pages[s]);
        if (!TablePageCodeOk(index, s)) return 0;
        LoadReadPage(s, pages[s]);
        u8* wp = m_pWorkPage[s];
        BBMgr_SwapEndian(wp, 0, nullptr, 0);
        for (u32 j = 0; j < m_mainarea_sz_bytes && u64(j) * 8 < m_dev_blocks; ++j)
            for (u32 b = 0; b < 8; ++b)
                if ((wp[j] >> b) & 1u) {
                    const u32 blk = 8 * j + b;
                    if (blk < m_dev_blocks) m_BadBlockInfo_p[blk] = u8(m_BadBlockInfo_p[blk] | (1u << s));
                }
    }
    m_iLastTablePage = index;
    return 1;
}

bool IceraHeaderCopy::BB_GetBadBlockInfo(u8* info) {
    if (!info || !m_BadBlockInfo_p || m_dwNumHeaderCpy == 0) return false;
    if (m_iLastTablePage != int(m_dwNumHeaderCpy) - 1) return false;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}
