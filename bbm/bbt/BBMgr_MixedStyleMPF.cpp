#include "bbt/BBMgr_MixedStyleMPF.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char* const kFile = "BBMgr_MixedStyleMPF";
const char* const kStyleList =
    "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n";
const char* const kNoMemory = "No Enough memory allocated\n";
constexpr u32 kNone = BBMgr_MixedStyleMPF::kNone;
constexpr u32 kCw = MixedBbMapPage::kCodewordBytes;

bool IsMapStyle(u32 style) {
    return style == BBMgr_MixedStyleMPF::kStyleMapSkip || style == BBMgr_MixedStyleMPF::kStyleMapNone;
}

bool ProgramOperation(FlashProgAPI* api) {
    const int* op = api->CurDevOpGet();
    // 3 program, 10 the verify that follows a program.
    return op && (*op == 3 || *op == 10);
}
}  // namespace

const u8 MixedBbMapPage::kLastBlockSignature[4] = {'B', 'b', 't', '0'};
const u8 MixedBbMapPage::kOtherSignature[4] = {'1', 't', 'b', 'B'};

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                         u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                         u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                         u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_pPageBuffer{nullptr, nullptr, nullptr, nullptr},
      m_BBTablepages(0),
      m_BBTablepagesPerBlock(1),
      m_BbtFoundPage{-1, -1, -1, -1},
      m_pagesVerified{0, 0, 0, 0},
      m_BadBlockInfo_p(nullptr),
      m_rs(nullptr),
      m_bbmarkLocation(0),
      m_bbmarkmask(0xFF00),
      m_BbMapBlock(kNone),
      m_pImagePage(nullptr),
      m_disturbBlankCheck(-1) {
    dbgprintf("BBMgr_MixedStyleMPF: construct\n");
    for (u32 i = 0; i < kSlots; ++i) {
        m_dwImageStartBlock[i] = m_dwPartitionStartBlock[i] = m_dwPartitionEndBlock[i] = kNone;
        m_dwPartitionLength[i] = 0;
        m_dwPartitionStyle[i] = kStyleSkip;
        m_dwPartitionMaxBB[i] = kNone;
        m_bNoPadding[i] = false;
    }
    m_rs = new (std::nothrow) ecc::ReedSolomonCode();
    if (!m_rs) ErrorThrow(553, __LINE__, kFile, kNoMemory);
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    FreeBuffers();
    delete m_rs;
    m_rs = nullptr;
}

void BBMgr_MixedStyleMPF::FreeBuffers() {
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    if (!api) return;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_pPageBuffer[s]) api->MemFree(m_pPageBuffer[s]);
        m_pPageBuffer[s] = nullptr;
    }
    if (m_BadBlockInfo_p) api->MemFree(m_BadBlockInfo_p);
    if (m_pImagePage) api->MemFree(m_pImagePage);
    m_BadBlockInfo_p = nullptr;
    m_pImagePage = nullptr;
}

BadBlockMgr* BBMgr_MixedStyleMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_MixedStyleMPF>(p, 0);
}

bool BBMgr_MixedStyleMPF::IsPartitionUsed(u32 i) const {
    return i < kSlots && m_dwPartitionStartBlock[i] != kNone && m_dwPartitionLength[i] != 0 &&
           m_dwPartitionLength[i] != kNone;
}

u32 BBMgr_MixedStyleMPF::NumBlocksProgGet() { return m_dev_blocks < m_user_blocks ? m_dev_blocks : m_user_blocks; }

u32 BBMgr_MixedStyleMPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

// ---------------------------------------------------------------------------
// set-up

void BBMgr_MixedStyleMPF::ReadPartitions() {
    FlashProgAPI* api = Host();
    for (u32 i = 0; i < kSlots; ++i) {
        const int n = int(i + 1);
        char name[48];
        u32 start = kNone, end = kNone, length = 0;
        std::snprintf(name, sizeof name, "QMP Partition %d Start", n);
        api->SFValueGet(name, &start);
        std::snprintf(name, sizeof name, "QMP Partition %d End", n);
        api->SFValueGet(name, &end);
        std::snprintf(name, sizeof name, "QMP Partition %d Length", n);
        api->SFValueGet(name, &length);
        u32 styleSet = 0, maxSet = 0, attr = 0;
        std::snprintf(name, sizeof name, "QMP Partition %d Style", n);
        const bool hasStyle = api->SFValueGet(name, &styleSet);
        std::snprintf(name, sizeof name, "QMP Partition %d maxBB", n);
        const bool hasMax = api->SFValueGet(name, &maxSet);
        std::snprintf(name, sizeof name, "QMP Partition %d Attribute", n);
        const bool hasAttr = api->SFValueGet(name, &attr);

        m_dwPartitionStartBlock[i] = m_dwImageStartBlock[i] = start;
        m_dwPartitionEndBlock[i] = end;
        m_dwPartitionLength[i] = length;
        m_bNoPadding[i] = false;
        // A Style or maxBB setting of -1 stands; any other value leaves the
        // choice to the attribute or the defaults.
        u32 style = kStyleSkip;
        if (hasStyle && styleSet == kNone) {
            style = kNone;
        } else if (hasAttr && (attr & 0xFFu) != 0xFFu) {
            style = attr & 0x7Fu;
            m_bNoPadding[i] = (attr & 0x80u) != 0;
        }
        m_dwPartitionStyle[i] = style;
        u32 maxBB;
        if (hasMax && maxSet == kNone) {
            maxBB = kNone;  // no limit
        } else if (hasAttr && (attr >> 16) != 0xFFFFu) {
            maxBB = attr >> 16;
        } else if (style == kStyleNone) {
            maxBB = end - start;
        } else if (style == kStyleMapNone) {
            maxBB = end - start;
            if (maxBB != 0) --maxBB;
        } else {
            maxBB = end - start - length + 1;
        }
        m_dwPartitionMaxBB[i] = maxBB;
    }
}

u64 BBMgr_MixedStyleMPF::ImageFirst(u32 i) const {
    const u64 img = m_dwImageStartBlock[i];
    if (m_dwPartitionStyle[i] != kStyleMapSkip) return img;
    // Style 2 keeps its image blocks at the top of the partition.
    return img + (u64(m_dwPartitionEndBlock[i]) - m_dwPartitionLength[i] + 1 - m_dwPartitionStartBlock[i]);
}

void BBMgr_MixedStyleMPF::CheckPartitions() {
    for (u32 i = 0; i < kSlots; ++i) {
        if (!IsPartitionUsed(i)) continue;
        const u32 start = m_dwPartitionStartBlock[i], end = m_dwPartitionEndBlock[i];
        if (end != kNone && end >= m_dev_blocks)
            ErrorThrow(553, 356, kFile, "Partition End Address exceeds device size.");
        // A partition shorter than its image would drop the image blocks
        // beyond its End; the reverse skip and a partition without padding
        // need an End.
        if (end != kNone && (end < start || u64(m_dwPartitionLength[i]) > u64(end) - start + 1))
            ErrorThrowF(553, __LINE__, kFile, "Partition#%u: partition size too small for data.", unsigned(i));
        if (end == kNone && (m_dwPartitionStyle[i] == kStyleMapSkip || m_bNoPadding[i]))
            ErrorThrowF(553, __LINE__, kFile, "Partition#%u: this style needs a partition End.", unsigned(i));
    }
    // Image blocks a partition without padding leaves out of the image.
    for (u32 j = 0; j < kSlots; ++j) {
        if (!IsPartitionUsed(j) || !m_bNoPadding[j]) continue;
        const u32 pad = m_dwPartitionEndBlock[j] - m_dwPartitionStartBlock[j] - m_dwPartitionLength[j] + 1;
        for (u32 i = 0; i < kSlots; ++i) {
            if (!IsPartitionUsed(i) || m_dwPartitionStartBlock[i] <= m_dwPartitionStartBlock[j]) continue;
            if (m_dwImageStartBlock[i] < pad)
                ErrorThrowF(553, __LINE__, kFile, "Partition#%u: image start below block 0 without padding.",
                            unsigned(i));
            m_dwImageStartBlock[i] -= pad;
        }
    }
    // Two partitions claiming one image block: the later would never get it.
    for (u32 i = 0; i < kSlots; ++i) {
        if (!IsPartitionUsed(i)) continue;
        for (u32 j = i + 1; j < kSlots; ++j) {
            if (!IsPartitionUsed(j)) continue;
            const u64 a = ImageFirst(i), b = ImageFirst(j);
            if (a < b + m_dwPartitionLength[j] && b < a + m_dwPartitionLength[i])
                ErrorThrowF(553, __LINE__, kFile, "Partition#%u and partition#%u share image blocks.", unsigned(i),
                            unsigned(j));
        }
    }
}

u32 BBMgr_MixedStyleMPF::FirstMapPartition() const {
    for (u32 i = 0; i < kSlots; ++i)
        if (IsPartitionUsed(i) && IsMapStyle(m_dwPartitionStyle[i])) return i;
    return kNoPartition;
}

void BBMgr_MixedStyleMPF::Initialize() {
    dbgprintf("*******StdNand was built at %s %s*******************\n", __DATE__, __TIME__);
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_BbMapBlock = kNone;
    m_disturbBlankCheck = -1;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pPageBuffer[s]) m_pPageBuffer[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!m_pPageBuffer[s]) ErrorThrow(553, __LINE__, kFile, kNoMemory);
    }
    if (!m_pImagePage) m_pImagePage = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
    if (!m_pImagePage) ErrorThrow(553, __LINE__, kFile, kNoMemory);

    ReadPartitions();
    CheckPartitions();
    for (u32 i = 0; i < kSlots; ++i) {
        if (!IsPartitionUsed(i)) continue;
        char line[200];
        int n = std::snprintf(line, sizeof line, "Partition#%d: ", int(i));
        n += std::snprintf(line + n, sizeof line - size_t(n),
                           "start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ",
                           m_dwPartitionStartBlock[i], m_dwPartitionEndBlock[i], m_dwPartitionLength[i],
                           int(m_dwImageStartBlock[i]));
        if (m_bNoPadding[i]) n += std::snprintf(line + n, sizeof line - size_t(n), "NO PADDING ");
        std::snprintf(line + n, sizeof line - size_t(n), "style = 0x%X, maxBB = #%d [IN BLOCK]\n",
                      m_dwPartitionStyle[i], int(m_dwPartitionMaxBB[i]));
        // An operator line, posted whole (the splitter is for bad-block lists).
        api->EvtLogPost(line);
    }
    api->EvtLogPost(kStyleList);

    const u32 n = NumBlocksProgGet();
    for (u32 b = 0; b < n; ++b) {
        const u32 i = FindPartition(b);
        if (i == kNoPartition) {
            api->SectorSelSet(1, b, false);
            api->SectorSelApply();
        } else if (IsMapStyle(m_dwPartitionStyle[i])) {
            m_BbMapBlock = b;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", int(b));
            api->SectorSelSet(1, b, true);
            api->SectorSelApply();
        }
    }

    if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<u8*>(api->MemAlloc(m_dev_blocks));
    if (!m_BadBlockInfo_p) ErrorThrow(32, 416, kFile, "assert failed: m_BadBlockInfo_p");
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);

    m_bbmarkmask = 0xFF00;
    m_bbmarkLocation = int(m_page_sz_bytes / kCw * kCw) - 15;
    if (m_dev_word_size == 2)
        api->EvtLogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                        "function under 16bit mode.\n");

    const u64 perPage = u64(4) * m_mainarea_sz_bytes;
    m_BBTablepagesPerBlock = perPage ? u32((u64(m_dev_blocks) + perPage - 1) / perPage) : 1;
    const u32 mp = FirstMapPartition();
    m_BBTablepages = mp == kNoPartition ? 0 : m_BBTablepagesPerBlock * m_dwPartitionLength[mp];
    if (mp != kNoPartition) {
        // Each page must hold the codewords of the 4 x main-area blocks it
        // describes, and each block the map pages of the whole device.
        if (u64(m_page_sz_bytes / kCw) * MixedBbMapPage::kBlocksPerCodeword < perPage ||
            m_BBTablepagesPerBlock > m_pages_per_block || m_BBTablepagesPerBlock > 64)
            ErrorThrow(553, __LINE__, kFile, "The bad block map does not fit the pages of this device.");
    }
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", int(m_BBTablepagesPerBlock),
              int(m_BBTablepages));
    char line[96];
    std::snprintf(line, sizeof line, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
                  int((m_bbmarkLocation - int(m_mainarea_sz)) / int(m_dev_word_size ? m_dev_word_size : 1)),
                  m_bbmarkmask);
    api->EvtLogPost(line);
}

// ---------------------------------------------------------------------------
// translation

u32 BBMgr_MixedStyleMPF::FindPartition(u32 b) const {
    for (u32 i = 0; i < kSlots; ++i) {
        if (!IsPartitionUsed(i) || b < m_dwImageStartBlock[i]) continue;
        // The partition position of b; the image start stands below Start
        // for partitions after one without padding.
        const u64 e = u64(b) - m_dwImageStartBlock[i] + m_dwPartitionStartBlock[i];
        const u64 start = m_dwPartitionStartBlock[i], end = m_dwPartitionEndBlock[i];
        const u64 len = m_dwPartitionLength[i];
        if (e < start || e > end) continue;
        if (m_dwPartitionStyle[i] == kStyleMapSkip ? e + len > end : e < start + len) return i;
    }
    return kNoPartition;
}

bool BBMgr_MixedStyleMPF::Exchanging() const {
    // Without block 0 in a partition there is no turn to exchange with.
    return m_BbMapBlock != kNone && m_BbMapBlock != 0 && FindPartition(0) != kNoPartition &&
           ProgramOperation(Host());
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(u32 b, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (Exchanging()) {
        if (b == 0) b = m_BbMapBlock;
        else if (b == m_BbMapBlock) b = 0;
    }
    const u32 i = FindPartition(b);
    if (i == kNoPartition) ErrorThrow(40, 620, kFile, nullptr);
    const u32 e = Position(i, b);
    const u32 start = m_dwPartitionStartBlock[i], end = m_dwPartitionEndBlock[i];
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = e;
    switch (m_dwPartitionStyle[i]) {
        case kStyleNone:
        case kStyleMapNone:
            return;
        case kStyleSkip:
            BlockNumTranslate_Skip(e, phys, start);
            break;
        case kStyleMapSkip:
            Skip_Rev(e, phys, end);
            break;
        default:
            ErrorThrow(40, 640, kFile, nullptr);
    }
    // A socket in the job must stay inside its partition (a maxBB above
    // the partition's reserve would carry it into the next one); a socket
    // out of the job simply has no block.
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const bool outside = phys[s] < start || (end != kNone && phys[s] > end) || phys[s] >= m_dev_blocks;
        if (!outside) continue;
        if (active & (1u << s)) ErrorThrow(40, 573, kFile, nullptr);
        phys[s] = kNone;
    }
}

void BBMgr_MixedStyleMPF::Skip_Rev(u32 e, u32* phys, u32 end) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        int64_t c = e, bound = end;
        for (;;) {
            u32 j = 0;
            for (u32 k = 0; k < m_bb_listed[s] && m_bb_table[s]; ++k) {
                const int64_t bb = m_bb_table[s][k].bad_block;
                if (bb >= c && bb <= bound) ++j;
            }
            if (j == 0) break;
            bound = c - 1;
            c -= j;
            if (c < 0) break;
        }
        phys[s] = c < 0 ? kNone : u32(c);
        if (phys[s] >= m_dev_blocks) {
            if (active & (1u << s)) ErrorThrow(40, 573, kFile, nullptr);
            phys[s] = kNone;
        }
    }
}

// ---------------------------------------------------------------------------
// pages

u8* BBMgr_MixedStyleMPF::ExchangedImagePage(u32 block, u32 page) {
    const u64 offset = ImageOffset(block, page);
    if (offset + m_page_sz_bytes > 0xFFFFFFFFull || block >= m_user_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    void* dst = m_pImagePage;
    const u32 got = Host()->ImageDataGet(u32(offset), &dst, m_page_sz_bytes);
    // A page the host cannot deliver whole is no page to program.
    if (got < m_page_sz_bytes || !dst) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (dst != m_pImagePage) std::memcpy(m_pImagePage, dst, m_page_sz_bytes);
    return m_pImagePage;
}

void BBMgr_MixedStyleMPF::BuildMapPage(u32 s, u8* buf, u32 e, u32 page) {
    BBMgr_SwapEndian(buf, m_page_sz_bytes, buf, 0);
    const u8* sig = e == m_dev_blocks - 1 ? MixedBbMapPage::kLastBlockSignature : MixedBbMapPage::kOtherSignature;
    std::memcpy(buf + MixedBbMapPage::kSignatureOffset, sig, 4);
    const u32 codewords = m_page_sz_bytes / kCw;
    for (u32 c = 0; c < codewords; ++c) {
        u8* cw = buf + c * kCw;
        std::memset(cw, 0xFF, MixedBbMapPage::kBitmapBytes);
        if (c == 1) cw[MixedBbMapPage::kMarkerOffset] = 0x01;
        const u64 g = MixedBbMapPage::FirstBlock(m_mainarea_sz_bytes, page, c);
        for (u32 k = 0; k < m_bb_listed[s] && m_bb_table[s]; ++k) {
            const u64 b = m_bb_table[s][k].bad_block;
            if (b < g || b >= g + MixedBbMapPage::kBlocksPerCodeword) continue;
            const u32 rel = u32(b - g);
            cw[rel / 4] &= u8(~(3u << (2 * (rel % 4))));
        }
        m_rs->Encode(cw, cw + MixedBbMapPage::kParityOffset);
    }
    BBMgr_SwapEndian(buf, m_page_sz_bytes, buf, 0);
}

void BBMgr_MixedStyleMPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    if (page >= m_pages_per_block || block >= NumBlocksProgGet()) ErrorThrow(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_SHARED;
    if ((block == 0 || block == m_BbMapBlock) && Exchanging()) {
        // The other block's image page is not in this window.
        block = block == 0 ? m_BbMapBlock : 0;
        u8* p = ExchangedImagePage(block, page);
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = p;
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    }
    const u32 i = FindPartition(block);
    if (i == kNoPartition) return;
    const u32 style = m_dwPartitionStyle[i];
    const u32 e = Position(i, block);
    if (style == kStyleNone || style == kStyleMapNone) {
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (!IsListedBad(s, e)) continue;
            mode = DATA_MODE_PER_SOCKET;
            data[s] = nullptr;
        }
    }
    if (IsMapStyle(style) && page < m_BBTablepagesPerBlock) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (!data[s]) continue;
            std::memcpy(m_pPageBuffer[s], data[s], m_page_sz_bytes);
            BuildMapPage(s, m_pPageBuffer[s], e, page);
            data[s] = m_pPageBuffer[s];
        }
    }
}

void BBMgr_MixedStyleMPF::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    DATA_MODE_E mode = DATA_MODE_SHARED;
    u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(block, page, mode, d, ipi);
    data = d[0];
}

// ---------------------------------------------------------------------------
// power-up

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    FlashProgAPI* api = Host();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32 count[kSlots] = {};
        for (u32 k = 0; k < m_bb_listed[s] && m_bb_table[s]; ++k) {
            const u32 b = m_bb_table[s][k].bad_block;
            for (u32 i = 0; i < kSlots; ++i) {
                if (!IsPartitionUsed(i) || b < m_dwPartitionStartBlock[i] || b > m_dwPartitionEndBlock[i]) continue;
                ++count[i];
                break;
            }
        }
        for (u32 i = 0; i < kSlots; ++i) {
            if (!IsPartitionUsed(i) || count[i] <= m_dwPartitionMaxBB[i]) continue;
            char msg[128];
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                          int(count[i]), int(i), int(s), int(m_dwPartitionMaxBB[i]));
            api->EvtLogPost(msg);
            if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_BBMARK_STYLE, u8(1u << s), 0, 1)) return true;
            break;  // the socket has left the job
        }
    }
    return false;
}

bool BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() {
    // Kept for this job's scheme only: another job may have other styles.
    if (m_disturbBlankCheck < 0) {
        m_disturbBlankCheck = 0;
        for (u32 i = 0; i < kSlots; ++i)
            if (IsPartitionUsed(i) && (m_dwPartitionStyle[i] == kStyleNone || m_dwPartitionStyle[i] == kStyleMapNone))
                m_disturbBlankCheck = 1;
    }
    return m_disturbBlankCheck != 0;
}

int BBMgr_MixedStyleMPF::BB_QueryStyle() { return FirstMapPartition() == kNoPartition ? BBMARK_DEFAULT : BBMARK_TABLE; }

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_BbtFoundPage[s] = -1;
        m_pagesVerified[s] = 0;
    }
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableGetNumPages() { return int(m_BBTablepages); }

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int i, int& block, int& page) {
    if (i < 0 || u32(i) >= m_BBTablepages || m_BBTablepagesPerBlock == 0) return 0;
    const u32 mp = FirstMapPartition();
    if (mp == kNoPartition) return 0;
    page = int(u32(i) % m_BBTablepagesPerBlock);
    const u32 n = u32(i) / m_BBTablepagesPerBlock;
    if (m_dwPartitionStyle[mp] == kStyleMapNone)
        block = int(m_dwPartitionStartBlock[mp] + n);
    else
        block = int(m_dwPartitionEndBlock[mp] - m_BBTablepages / m_BBTablepagesPerBlock + n + 1);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int i, u16** pages) {
    if (i < 0 || u32(i) >= m_BBTablepages || !pages || !m_BadBlockInfo_p) return 0;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    const u32 p = u32(i) % m_BBTablepagesPerBlock;
    const u32 codewords = m_page_sz_bytes / kCw;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(active & (1u << s)) || !pages[s]) continue;
        u8* buf = m_pPageBuffer[s];
        std::memset(buf, 0xFF, m_page_sz_bytes);
        BBTable_Flexmemcpy(buf, reinterpret_cast<u8*>(pages[s]), 0, 0);
        BBMgr_SwapEndian(buf, m_page_sz_bytes, buf, 0);
        // The signature is written into codeword 0 only; the parity guards
        // every codeword that describes blocks of the device.
        const u8* sig = buf + MixedBbMapPage::kSignatureOffset;
        if (std::memcmp(sig, MixedBbMapPage::kLastBlockSignature, 4) != 0 &&
            std::memcmp(sig, MixedBbMapPage::kOtherSignature, 4) != 0) {
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
            continue;
        }
        // Every codeword that starts within the device must verify before
        // any entry of the page is taken: a page half read would hand the
        // scan good entries for blocks it never saw.
        bool ok = true;
        for (u32 c = 0; c < codewords && ok; ++c) {
            if (MixedBbMapPage::FirstBlock(m_mainarea_sz_bytes, p, c) > m_dev_blocks) break;
            const u8* cw = buf + c * kCw;
            u8 parity[MixedBbMapPage::kParityBytes];
            m_rs->Encode(cw, parity);
            if (std::memcmp(parity, cw + MixedBbMapPage::kParityOffset, sizeof parity) != 0) {
                dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
                ok = false;
            }
        }
        if (!ok) continue;
        for (u32 c = 0; c < codewords; ++c) {
            const u64 g = MixedBbMapPage::FirstBlock(m_mainarea_sz_bytes, p, c);
            if (g >= m_dev_blocks) break;
            const u8* cw = buf + c * kCw;
            for (u32 rel = 0; rel < MixedBbMapPage::kBlocksPerCodeword && g + rel < m_dev_blocks; ++rel)
                if (MixedBbMapPage::EntryBad(cw, rel)) m_BadBlockInfo_p[g + rel] |= u8(1u << s);
        }
        if (m_BbtFoundPage[s] < int(p)) m_BbtFoundPage[s] = int(p);
        m_pagesVerified[s] |= u64(1) << p;
    }
    return 1;
}

bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(u8* info) {
    if (!info || !m_BadBlockInfo_p) return false;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s)
        if ((active & (1u << s)) && (m_BbtFoundPage[s] < int(m_BBTablepagesPerBlock) - 1 ||
                                     m_pagesVerified[s] != AllPagesMask()))
            return false;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BB_SCHEME_REGISTER(0x9C, "Mixed style Multiple Partition", "BBMgr_MixedStyleMPF.cpp", BBMgr_MixedStyleMPF)
