#include "bbt/BBMgr_MPF_Uboot.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbt/BbtPage.h"
#include "ecc/NfcRsEcc.h"
#include "os/ose.h"

namespace {
const char* const kFile = "BBMgr_MPF_Uboot";
const char* const kNoMemory = "Not Enough Available memory.";
// Spare byte 0 onward: the signature, version, two 0xFF and the text's end.
const u8 kMainSig[8] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0x00};
const u8 kMirrorSig[8] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0x00};
}  // namespace

constexpr u32 BBMgr_MPF_Uboot::kMarkWords[3];

void calc_ecc(const unsigned char* data, unsigned char* out) {
    // nfc_rs_ecc packs the parity symbols with calc_spare (inverted bytes).
    ecc::nfc_rs_ecc(data, out + NfcInterleavedPage::kInfoBytes);
}

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                 u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                 u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GenericMPF(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                       dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                       bb_mark_offset) {
    // The mark words and the rearrangement are those of this one geometry;
    // on any other the mark arrays would be indexed past their end.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes)
        ErrorThrow(553, __LINE__, kFile,
                   "Bad block manager supports only 2048 + 64 byte pages on an 8-bit bus.");
    const u32 bytes = m_page_sz_bytes;
    m_pBlankPage = new (std::nothrow) u8[bytes];
    m_pPageBuffer = new (std::nothrow) u8*[kMaxSockets]();
    if (m_pPageBuffer)
        for (u32 s = 0; s < kMaxSockets; ++s) m_pPageBuffer[s] = new (std::nothrow) u8[bytes];
    m_pMarkExpected = new (std::nothrow) u16[m_page_sz];
    m_pMarkMask = new (std::nothrow) u16[m_page_sz];
    bool pages = m_pBlankPage && m_pPageBuffer;
    for (u32 s = 0; pages && s < kMaxSockets; ++s) pages = m_pPageBuffer[s] != nullptr;
    // The job ends here: what was taken goes back first.
    if (!pages || !m_pMarkExpected || !m_pMarkMask) {
        FreeBuffers();
        ErrorThrow(553, 75, kFile, kNoMemory);
    }
    std::memset(m_pBlankPage, 0xFF, bytes);
    for (u32 w = 0; w < m_page_sz; ++w) {
        m_pMarkExpected[w] = 0x00FF;
        m_pMarkMask[w] = 0x00FF;
    }
    for (u32 w : kMarkWords) m_pMarkMask[w] = 0;
    m_BadBlockInfo_p = new (std::nothrow) u8[m_dev_blocks];
    if (!m_BadBlockInfo_p) {
        FreeBuffers();
        ErrorThrow(553, 92, kFile, kNoMemory);
    }
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
}

void BBMgr_MPF_Uboot::FreeBuffers() {
    if (m_pPageBuffer)
        for (u32 s = 0; s < kMaxSockets; ++s) delete[] m_pPageBuffer[s];
    delete[] m_pPageBuffer;
    delete[] m_pBlankPage;
    delete[] m_pMarkExpected;
    delete[] m_pMarkMask;
    delete[] m_BadBlockInfo_p;
    m_pPageBuffer = nullptr;
    m_pBlankPage = nullptr;
    m_pMarkExpected = m_pMarkMask = nullptr;
    m_BadBlockInfo_p = nullptr;
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() {
    dbgprintf("BBMgr_MPF_Uboot: dtor\n");
    FreeBuffers();
}

BadBlockMgr* BBMgr_MPF_Uboot::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MPF_Uboot>(p, 0); }

void BBMgr_MPF_Uboot::Initialize() {
    BBMgr_GenericMPF::Initialize();
    if (m_dev_blocks / 4u > m_mainarea_sz_bytes)
        ErrorThrow(553, 120, kFile, "Bad block manager does not support creating tables larger than 1 page.");
    if (m_dev_blocks < 2) ErrorThrow(553, __LINE__, kFile, "Device too small for the bad-block table blocks.");
    // A partition reaching into the last two blocks would have its image
    // blocks programmed where the tables go (and over them).
    const u32 tableStart = m_dev_blocks - 2;
    for (u32 j = 0; j < m_qmp.Count(); ++j)
        if (m_qmp.IsPartitionUsed(j) && m_qmp.m_dwPartitionEndBlock[j] >= tableStart)
            ErrorThrowF(553, __LINE__, kFile, "Partition %u reaches the bad-block table blocks %u and %u.",
                        unsigned(j), unsigned(tableStart), unsigned(tableStart + 1));
    FlashProgAPI* api = Host();
    for (u32 b = tableStart; b < m_dev_blocks; ++b) {
        api->SectorSelSet(1, b, true);
        api->SectorSelApply();
    }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(u32 logical, u32* phys) {
    if (logical + 2 < m_dev_blocks) {
        BBMgr_GenericMPF::BlockNumTranslate(logical, phys);
        return;
    }
    // The table blocks are used as they are, bad or not.
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = logical;
}

void BBMgr_MPF_Uboot::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block >= m_dev_blocks || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (block + 2 < m_dev_blocks) {
        mode = DATA_MODE_SHARED;
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (page != 0) {
        GetBlankPage(mode, data);
        return;
    }
    // Rebuilt at every call: program and verify see the same page.
    GetBBTable(int(m_dev_blocks - block), mode, data);
    for (u32 s = 0; s < kMaxSockets; ++s) InsertECCInPage(data[s]);
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    bool result = BBMgr_GenericMPF::BadBlocksReadNotify();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        for (u32 i = 0; i < m_bb_listed[s]; ++i) {
            const u32 b = m_bb_table[s][i].bad_block;
            if (b + 4 < m_dev_blocks) continue;
            char msg[96];
            std::snprintf(msg, sizeof msg, "Device failed due to bad block in table area: skt:%d blkNum:%d", int(s),
                          int(b));
            Host()->EvtLogPost(msg);
            // No socket left is the job's end, not a success.
            if (!Host()->SocketFailReport(AlgorithmTypes::DEV_OP_BBMARK_STYLE, u8(1u << s), 0, 0)) result = true;
            break;
        }
    }
    return result;
}

int BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, u16* expect, u16* mask) {
    page = index;
    std::memcpy(expect, m_pMarkExpected, m_page_sz * sizeof(u16));
    std::memcpy(mask, m_pMarkMask, m_page_sz * sizeof(u16));
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, u16* result) {
    if (block < 0 || u32(block) >= m_dev_blocks || !result) return 0;
    u16 bad = 0x000F;
    for (u32 w : kMarkWords) bad = u16(bad & result[w]);
    if (bad) m_BadBlockInfo_p[block] = u8(bad);
    return 0;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(u8* info) {
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_SHARED;
    data[0] = m_pBlankPage;
}

void BBMgr_MPF_Uboot::GetBBTable(int type, DATA_MODE_E& mode, u8** data) {
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        GenerateBBTable(type, m_pPageBuffer[s], m_bb_table[s], int(m_bb_listed[s]));
        data[s] = m_pPageBuffer[s];
    }
}

void BBMgr_MPF_Uboot::GenerateBBTable(int type, u8* buf, BadBlockMgr::BadBlkTable* table, int count) {
    std::memset(buf, 0xFF, m_page_sz_bytes);
    if (type == 1 || type == 2) std::memcpy(buf + kMainBytes, type == 1 ? kMainSig : kMirrorSig, 8);
    for (int i = 0; table && i < count; ++i) {
        const u32 b = table[i].bad_block;
        if (b < m_dev_blocks && b / 4u < kMainBytes) buf[b / 4u] &= BbtBitmap::BadMask(b);
    }
}

void BBMgr_MPF_Uboot::InsertECCInPage(u8* page) {
    u8 sub[kSubPageBytes + 1];
    u8 code[NfcInterleavedPage::kSpareBytes];
    for (int i = 0; i < int(kSectors); ++i) {
        PopulateSubPageBuffer(i, page, sub);
        calc_ecc(sub, code);
        CopyECCToPageBuffer(i, page, code);
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(int i, const u8* page, u8* out) {
    std::memcpy(out, page + u32(i) * NfcInterleavedPage::kDataBytes, NfcInterleavedPage::kDataBytes);
    std::memcpy(out + NfcInterleavedPage::kDataBytes, page + kMainBytes + u32(i) * kSliceBytes,
                NfcInterleavedPage::kInfoBytes);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(int i, u8* page, const u8* ecc) {
    const u32 at = NfcInterleavedPage::kInfoBytes;
    std::memcpy(page + kMainBytes + u32(i) * kSliceBytes + at, ecc + at, NfcInterleavedPage::kEccBytes);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(u8* page) {
    u8 spare[kSpareBytes];
    std::memcpy(spare, page + kMainBytes, kSpareBytes);
    // From the last sector down: each chunk lands at or above its source.
    for (int i = int(kSectors) - 1; i >= 0; --i) {
        u8* chunk = page + u32(i) * NfcInterleavedPage::kSectorBytes;
        std::memmove(chunk, page + u32(i) * NfcInterleavedPage::kDataBytes, NfcInterleavedPage::kDataBytes);
        std::memcpy(chunk + NfcInterleavedPage::kDataBytes, spare + u32(i) * kSliceBytes, kSliceBytes);
    }
}

BB_SCHEME_REGISTER(0xB8, "Multiple Partition Uboot", "BBMgr_MPF_Uboot.cpp", BBMgr_MPF_Uboot)
