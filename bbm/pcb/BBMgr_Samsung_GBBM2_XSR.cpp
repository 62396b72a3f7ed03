#include "pcb/BBMgr_Samsung_GBBM2_XSR.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Samsung_GBBM2_XSR";
const char kFormatName[] = "Partition Table Format start size";
constexpr u32 kSector = 512;
constexpr u32 kGroup = 16;
constexpr u32 kGroupsAt = 4 * kSector;

// a b c d -> c d a b over n bytes (n a multiple of 4).
void SwapHalves(const u8* src, u8* dst, u32 n) {
    for (u32 i = 0; i + 3 < n; i += 4) {
        dst[i] = src[i + 2];
        dst[i + 1] = src[i + 3];
        dst[i + 2] = src[i];
        dst[i + 3] = src[i + 1];
    }
}
}  // namespace

void ECC_GenM(u8* ecc, const u8* data, u8 width) {
    (void)width;  // only the byte-wise form is used
    u8 s[kSector];
    SwapHalves(data, s, kSector);
    PcbSpareLayout::EccSector3(s, ecc);
}

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                 u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                 FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                                 u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GBBM2(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset) {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
    WithoutOsSettings();
    OwnDestructorText();
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() { dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n"); }

BadBlockMgr* BBMgr_Samsung_GBBM2_XSR::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Samsung_GBBM2_XSR>(p, 0);
}

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
    FlashProgAPI* api = Host();
    m_parts.Read(api);
    const u32 n = m_parts.read;
    for (u32 i = 0; i < n; ++i)
        dbgprintf("m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
                  "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
                  int(i), m_parts.id[i], m_parts.attribute[i], m_parts.start[i], m_parts.length[i]);
    if (m_parts.ended) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "Partition info number is %u \n", n);
        api->EvtLogPost(msg);
        const u32 last = n ? n - 1 : 0;
        std::snprintf(msg, sizeof msg,
                      "Last partition info = %u, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n", n,
                      n ? m_parts.id[last] : 0u, n ? m_parts.attribute[last] : 0u, n ? m_parts.start[last] : 0u,
                      n ? m_parts.length[last] : 0u);
        api->EvtLogPost(msg);
    }
    u32 count = 1;
    for (u32 i = 0; i < n; ++i)
        if (m_parts.start[i] && m_parts.length[i]) ++count;
    // One entry more than the table holds would be written past it.
    if (count > PcbPartTable::kMaxEntries) count = PcbPartTable::kMaxEntries;
    m_partition_num = u8(count);
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_Samsung_GBBM2_XSR::Initialize() {
    dbgprintf("OK1\n");
    InitializePartInfo();
    dbgprintf("OK1\n");
    BBMgr_GBBM2::Initialize();
    if (m_page_size == 512 && m_dev_width == 16 && m_spare_sz_bytes < 32)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

int BBMgr_Samsung_GBBM2_XSR::PCBBufferGenerate() {
    const u32 blockMain = m_pages_per_block * m_page_size * m_dev_word_size;
    for (u32 i = 0; i < m_partition_num; ++i) {
        u32 bytes = 0;
        SFValueGetPrivate(kFormatName, &bytes, __LINE__, kFile);
        u32 start = m_parts.start[i], length = m_parts.length[i];
        if (bytes) {
            start /= blockMain;
            length /= blockMain;
        }
        m_part_table[i] = PcbPartEntry{m_parts.id[i], m_parts.attribute[i], start, length};
    }
    // Headers, maps, spare bytes and byte order as in the model.
    const int result = BBMgr_GBBM2::PCBBufferGenerate();
    if (result) return result;

    const bool swap = m_dev_word_size == 2 && !Host()->JobInfoFlagGet(8);
    const u32 mainBytes = m_mainarea_sz_bytes;
    const u32 size = PcbBufSize();
    const bool small16 = m_page_size == 512 && m_dev_width == 16;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_bb_listed[s] > PcbBlockMap::kMaxEntries) continue;  // failed by the model
        u8* t = PcbBuf(kPcbPartTable, s);
        std::memset(t, 0x00, mainBytes);
        std::memset(t + mainBytes, 0xFF, size - mainBytes);
        PcbPartTable::Write(t, mainBytes, PcbPartTable::kPartiSig, PcbPartTable::kVersion11, m_part_table,
                            m_partition_num);
        if (m_page_size == 512 && m_dev_width == 8) SetSpareAreaValues(t, t + mainBytes, kPcbPartTable);
        else if (m_page_size == 1024 || m_page_size == 2048) SetSpareAreaValuesLargeDW(t, t + mainBytes, kPcbPartTable);
        if (swap) PcbSwapWords(t, size);
        if (small16) {
            // 512-word pages on a 16-bit bus: FE at spare bytes 5 and 21 on
            // every record, not the model's erased spare.
            for (u8 kind = 0; kind < kPcbBufferKinds; ++kind) {
                u8* sp = PcbBuf(kind, s) + mainBytes;
                PcbSpareLayout::SmallPageX16(sp, size - mainBytes);
                if (swap) PcbSwapWords(sp, size - mainBytes);
            }
        }
    }
    return result;
}

void BBMgr_Samsung_GBBM2_XSR::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    const u32 imageCount = ImageBlocks();
    if (block > NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (block < imageCount) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    const u32 k = block - imageCount;
    if (k >= kPcbBlocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", int(k));

    // Blank PCB pages are answered per socket (programmed like the record
    // pages beside them), except the ends of the 16-bit small-page records.
    auto blank = [&](DATA_MODE_E m) {
        mode = m;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = BlankBuf();
    };
    auto own = [&](u8 kind) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = PcbBuf(kind, s);
    };

    if (m_page_size == 512 && m_dev_width == 8) {
        if (k == 2 && (page == 2 || page == 3)) {
            own(kPcbPartTable);  // the table, not the image's pages
            return;
        }
        BBMgr_GBBM2::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (m_page_size == 512 && m_dev_width == 16) {
        int kind = -1;
        if (k == 0) kind = page == 0 ? kPcbUnlockedHeader : (page == 2 || page == 3) ? kPcbUnlockedMap : -1;
        else if (k == 2)
            kind = page == 0 ? kPcbLockedHeader
                 : page == 1 ? kPcbPartTable
                 : (page == 2 || page == 3) ? kPcbLockedMap : -1;
        if (kind < 0) {
            blank(k != 1 && page >= 4 ? DATA_MODE_SHARED : DATA_MODE_PER_SOCKET);
            return;
        }
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* out = BuildBuf(s);
            const u8* rec = PcbBuf(u8(kind), s);
            std::memcpy(out, rec, PcbBufSize());
            std::memcpy(out + kSector, rec, kSector);
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 1024) {
        if (k == 1 || page >= 2) {
            // A blank sector's code is FF FF FF: nothing to add.
            blank(DATA_MODE_PER_SOCKET);
            return;
        }
        const u8 kind = page == 0 ? (k == 0 ? kPcbUnlockedHeader : kPcbLockedHeader)
                                  : (k == 0 ? kPcbUnlockedMap : kPcbLockedMap);
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* out = BuildBuf(s);
            const u8* rec = PcbBuf(kind, s);
            const u8* recSpare = rec + m_mainarea_sz_bytes;
            std::memcpy(out, BlankBuf(), PcbBufSize());
            std::memcpy(out, rec, kSector);
            std::memcpy(out + kSector, rec, kSector);
            std::memcpy(out + kGroupsAt, recSpare, kGroup);
            std::memcpy(out + kGroupsAt + kGroup, recSpare, kGroup);
            if (page == 0 && k == 0) {
                // Sectors 2 and 3 are each the tagged blank sector, and
                // groups 2 and 3 each the blank group with FE at byte 4,
                // the pair written twice like sectors 0 and 1.
                static const u8 kTag[4] = {0x01, 0xF8, 0x00, 0x00};
                for (u32 c = 2; c < 4; ++c) {
                    std::memcpy(out + c * kSector + 4, kTag, 4);
                    out[kGroupsAt + c * kGroup + 4] = 0xFE;
                }
            } else if (page == 0) {
                const u8* part = PcbBuf(kPcbPartTable, s);
                const u8* partSpare = part + m_mainarea_sz_bytes;
                std::memcpy(out + 2 * kSector, part, kSector);
                std::memcpy(out + 3 * kSector, part, kSector);
                std::memcpy(out + kGroupsAt + 2 * kGroup, partSpare, kGroup);
                std::memcpy(out + kGroupsAt + 3 * kGroup, partSpare, kGroup);
            } else {
                std::memcpy(out + 2 * kSector, rec, PcbBlockMap::kHeadBytes);
                std::memcpy(out + 3 * kSector, rec, PcbBlockMap::kHeadBytes);
                std::memcpy(out + kGroupsAt + 2 * kGroup, recSpare, kGroup);
                std::memcpy(out + kGroupsAt + 3 * kGroup, recSpare, kGroup);
            }
            for (u32 i = 0; i < 4; ++i) {
                u8 copy[kSector], ecc[3];
                SwapHalves(out + i * kSector, copy, kSector);
                ECC_GenM(ecc, copy, 0);
                u8* g = out + kGroupsAt + i * kGroup;
                g[8] = ecc[1];
                g[9] = ecc[0];
                g[11] = ecc[2];
            }
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 2048 || m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0x106, "Samsung GBBM2 XSR", "BBMgr_Samsung_GBBM2_XSR.cpp", BBMgr_Samsung_GBBM2_XSR)
