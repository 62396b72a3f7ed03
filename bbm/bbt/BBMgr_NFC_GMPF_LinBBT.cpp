#include "bbt/BBMgr_NFC_GMPF_LinBBT.h"

#include <cstdio>
#include <cstring>

#include "bbt/BbtPage.h"
#include "ecc/NfcRsEcc.h"
#include "os/ose.h"

namespace {
const char* const kFile = "BBMgr_NFC_GMPF_LinBBT";
constexpr u32 kUnused = QmpPartition::kUnused;
}  // namespace

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                             u32 blk_bad_max, u32 page_size, u32 spare_size,
                                             FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                             u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                             u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                     dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                     bb_mark_offset) {
    // Refused before anything is taken from the heap: the job ends here.
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        ErrorThrow(553, 193, kFile, "device data width specified niether 16 nor 8!?");
    m_pSpecialBBmark = new u16[kMarkEntries]();
    u16* t = m_pSpecialBBmark;
    if (m_dev_word_size == 1) {
        // Spare byte 0 and byte 5 of the last sector's spare slice, either
        // erased keeps the block good: on a device written in the interleaved
        // layout spare byte 0 is sector 3's data.
        t[0] = 3;
        t[53] = 3;
        t[54] = 15;
    } else {
        t[0] = 1;
        t[5] = 1;
        t[6] = 15;
    }
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() {
    dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
    m_qmp.FreeMaps();
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (m_pPageBuffer[s] && api) api->MemFree(m_pPageBuffer[s]);
    delete[] m_pSpecialBBmark;
}

BadBlockMgr* BBMgr_NFC_GMPF_LinBBT::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_NFC_GMPF_LinBBT>(p, 0);
}

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_qmp.Bind(api, m_dev_blocks, kFile);
    m_qmp.SetCount(QmpPartition::kSlots);
    u32* start = m_qmp.m_dwPartitionStartBlock;
    u32* end = m_qmp.m_dwPartitionEndBlock;
    u32* len = m_qmp.m_dwPartitionLength;
    for (u32 p = 0; p < QmpPartition::kSlots; ++p) {
        char n[3][32];
        std::snprintf(n[0], sizeof n[0], "QMP Partition %d Start", int(p + 1));
        std::snprintf(n[1], sizeof n[1], "QMP Partition %d End", int(p + 1));
        std::snprintf(n[2], sizeof n[2], "QMP Partition %d Length", int(p + 1));
        SFValueGetPrivate(n[0], &start[p], 297, kFile);
        SFValueGetPrivate(n[1], &end[p], 298, kFile);
        SFValueGetPrivate(n[2], &len[p], 299, kFile);
        m_qmp.m_dwPartitionSize[p] = end[p] - start[p] + 1u;
        // A used partition without an End would be mapped beyond the device.
        if ((end[p] != kUnused || start[p] != kUnused) && end[p] >= m_dev_blocks)
            ErrorThrow(553, 303, kFile, "Partition End Address exceeds device size.");
    }
    // The table bitmap is sector 0's data: 2048 blocks at most.
    if (m_dev_blocks > 4u * kBitmapBytes || m_page_sz_bytes < NfcInterleavedPage::kSectorBytes)
        ErrorThrow(553, __LINE__, kFile, "BB-table page cannot describe this device.");
    for (u32 p = 0; p < QmpPartition::kSlots; ++p) {
        if (start[p] == kUnused) continue;
        if (int32_t(start[p]) < 0 || start[p] > m_dev_blocks)
            ErrorThrow(553, 319, kFile, "Partition Start Address is invalid value.");
        if (int32_t(start[p] + len[p]) < 0 || start[p] + len[p] > m_dev_blocks)
            ErrorThrow(553, 321, kFile, "Partition Length is invalid value.");
    }
    // The checks above let through a Length beyond End (the map of its last
    // image blocks would run into the next partition or past the device),
    // an End before Start, and a partition laid over an earlier one's image
    // blocks (its map would overwrite theirs).
    m_qmp.CheckModel(false, false);
    for (u32 b = 0; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
    m_BbtStartBlock = m_dev_blocks;
    for (u32 p = 0; p < QmpPartition::kSlots; ++p) {
        if (start[p] == kUnused) continue;
        for (u32 l = 0; l < len[p]; ++l) api->SectorSelSet(1, start[p] + l, true);
        m_BbtStartBlock = start[p];
    }
    // A single used partition: no block carries the table.
    if (m_BbtStartBlock == start[0]) m_BbtStartBlock = m_dev_blocks;
    api->SectorSelApply();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_qmp.m_dwBlockMap[s]) {
            const u64 bytes = u64(m_dev_blocks) * 4u;
            m_qmp.m_dwBlockMap[s] =
                static_cast<u32*>(bytes && bytes <= 0xFFFFFFFFu ? api->MemAlloc(u32(bytes)) : nullptr);
            if (!m_qmp.m_dwBlockMap[s]) ErrorThrow(553, 338, kFile, "No Enough memory allocated\n");
            for (u32 l = 0; l < m_dev_blocks; ++l) m_qmp.m_dwBlockMap[s][l] = QmpPartition::kNoBlock;
        }
        if (!m_pPageBuffer[s]) {
            m_pPageBuffer[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
            if (!m_pPageBuffer[s]) ErrorThrow(553, 341, kFile, "No Enough memory allocated\n");
            std::memset(m_pPageBuffer[s], 0xFF, m_page_sz_bytes);
        }
    }
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 block, u32* phys) { BlockNumTranslate(block, phys, 0); }

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 l, u32* phys, u32) {
    if (!phys || l >= m_dev_blocks) ErrorThrow(40, 676, kFile, nullptr);
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = m_qmp.MapEntry(s, l);
        // A socket out of the job may be left without a block (it failed
        // for too many bad blocks); the job goes on for the others.
        if (phys[s] >= m_dev_blocks && (active & (1u << s))) ErrorThrow(40, 676, kFile, nullptr);
    }
}

u32 BBMgr_NFC_GMPF_LinBBT::NumBlocksProgGet() { return m_dev_blocks; }
bool BBMgr_NFC_GMPF_LinBBT::FillBadBlocksWithZeros() { return true; }
bool BBMgr_NFC_GMPF_LinBBT::HasSpecialBBmark() { return true; }
u16* BBMgr_NFC_GMPF_LinBBT::GetSpecialBBmark() { return m_pSpecialBBmark; }

void BBMgr_NFC_GMPF_LinBBT::BuildTablePage(u32 s, u8* buf) {
    std::memset(buf, 0xFF, m_page_sz_bytes);
    static const u8 sig8[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
    static const u8 sig16[6] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01};
    std::memcpy(buf + BbtPage::kSignatureOffset, m_dev_word_size == 2 ? sig16 : sig8, 6);
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        const u32 b = m_bb_table[s][i].bad_block;
        if (b < m_dev_blocks && b / 4u < kBitmapBytes) buf[b / 4u] &= BbtBitmap::BadMask(b);
    }
    u8 code[9];
    ecc::ComputeNfcRsEcc(buf, code, 0);
    std::memcpy(buf + NfcInterleavedPage::EccOffset(0), code, 9);
    dbgprintf("\n ECC for Socket# %d: ", int(SocketNumChange(s + 1)));
    for (u32 j = 0; j < 9; ++j) dbgprintf("%02X ", unsigned(code[j]));
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
    bool result = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_bb_listed[s] > m_blk_bad_max) {
            char msg[100];
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          int(m_bb_listed[s]), int(SocketNumChange(s + 1)), int(m_blk_bad_max));
            Host()->EvtLogPost(msg);
            if (!Host()->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1)) result = true;
            continue;
        }
        BuildTablePage(s, m_pPageBuffer[s]);
    }
    dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    if (MapBlocks()) result = true;
    return result;
}

bool BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
    dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_qmp.ClearMap(s);
        const QmpBadList bad = QmpBadList::Of(*this, s);
        for (u32 p = 0; p < m_qmp.Count(); ++p) {
            if (!m_qmp.IsPartitionUsed(p)) continue;
            if (m_qmp.CheckReserve(s, p, bad, "Not enough blocks in partition %d on DUT%d \n")) noneLeft = true;
            if (m_qmp.m_dwPartitionEndBlock[p] >= m_dev_blocks)
                ErrorThrow(32, 781, kFile, "assert failed: endPart<m_dev_blocks");
            if (int32_t(m_qmp.m_dwPartitionStartBlock[p]) < 0)
                ErrorThrow(32, 782, kFile, "assert failed: logBlock>=0");
            m_qmp.MapSkip(s, p, bad);
        }
    }
    return noneLeft;
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, 924, kFile, nullptr);
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (page != 0 || block < m_BbtStartBlock) return;
    dbgprintf("\n Location of BBT is Block# %d; page %d\n", int(block), int(page));
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pPageBuffer[s];
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGetRead(block, page, data, ipi);
}

BB_SCHEME_REGISTER(0xA0, "Multi-Partition w NFC an BBT", "BBMgr_NFC_GMPF_LinBBT.cpp", BBMgr_NFC_GMPF_LinBBT)
