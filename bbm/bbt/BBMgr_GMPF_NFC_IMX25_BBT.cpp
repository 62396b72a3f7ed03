/*
 * Writes bad-block tables into the device's top blocks and reads them back at power-up, changing
 * selected steps of the i.MX35 scheme it derives from. The inherited Initialize reads the
 * partitions and calls the overrides here to check the table partition and build the mark table.
 * MapBlocks then fills the per-socket maps, and PageDataGet replaces page 0 of the two top logical
 * blocks with a table built for each socket. The same m_pPageBuffer serves both the building and
 * the reading of tables, so its content lasts only until the next use.
 */
#include "bbt/BBMgr_GMPF_NFC_IMX25_BBT.h"

#include <cstring>

#include "bbt/BbtPage.h"
#include "ecc/NfcRsEcc.h"
#include "os/ose.h"

const NfcBbtTraits& BBMgr_GMPF_NFC_IMX25_BBT::DefaultTraits() {
    // Starts from a copy of the i.MX35 traits, so a field not assigned here keeps that scheme's
    // value. The builtFmt entry can be null because its only user, ReadOwnSettings, is overridden
    // with an empty body in this class.
    static const NfcBbtTraits t = [] {
        NfcBbtTraits r = BBMgr_GMPF_NFC_IMX35_BBT::DefaultTraits();
        r.file = "BBMgr_GMPF_NFC_IMX25_BBT";
        r.builtFmt = nullptr;
        r.lengthText = "Partition length exceeds part size.";
        r.shortageFmt = "Not enough blocks in part %d on DUT%d \n";
        r.tooManyFmt = "Too many bad (%d) blocks in part %d on DUT%d";
        r.widthText = "device data width specified niether 16 nor 8!?";
        r.line = {259, 266, 274, 277, 280,
                  288, 291, 294, 297,
                  341, 376, 593, 677, 914, 915, 1083};
        return r;
    }();
    return t;
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX25_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GMPF_NFC_IMX25_BBT>(p, 0);
}

// Static so that its address can be passed to SelfCheckEmptyTableEcc, which runs the same routine
// that later codes the real table. The code is nine bytes, and ecc must have room for all of them.
void BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(unsigned char* page, unsigned char* ecc, int offset) {
    ecc::ComputeNfcRsEcc(page, ecc, offset);
    dbgprintf("ECC : ");
    for (int i = 0; i < 9; ++i) dbgprintf("%2X ", unsigned(ecc[i]));
    dbgprintf("\n");
}

int BBMgr_GMPF_NFC_IMX25_BBT::calc_spare(int n, unsigned int* parity, unsigned char* out) {
    return ecc::calc_spare(n, parity, out);
}

void BBMgr_GMPF_NFC_IMX25_BBT::CheckTablePartition() {
    BBMgr_GMPF_NFC_IMX35_BBT::CheckTablePartition();
    // The tables are built for the device's top logical blocks and read
    // back from its top four blocks: the table partition must be there and
    // hold the four table blocks, or its blocks would be mapped onto
    // another partition's.
    const u32 t = u32(TablePartition());
    // The inherited check runs first because it refuses a setup with no used partition, for which
    // t would name no slot. On a 1024-block device the End must be 1023; a Start of 1020 gives
    // exactly four blocks and passes, while 1021 gives three and is refused.
    const u32 start = m_qmp.m_dwPartitionStartBlock[t], end = m_qmp.m_dwPartitionEndBlock[t];
    if (end != m_dev_blocks - 1)
        Fail(553, __LINE__, "BB-table partition must end at the last device block.");
    if (end - start + 1u < kTableBlocks) Fail(553, __LINE__, "BB-table partition needs at least 4 blocks.");
}

void BBMgr_GMPF_NFC_IMX25_BBT::BuildMarkTable() {
    FlashProgAPI* api = Host();
    const u32 endAt = NewMarkTable();
    u16* t = m_pSpecialBBmark;
    const u32 d = (m_page_size == 512 && m_dev_word_size == 1) ? 5 : 0;
    // Preset to the default column, so both entries below fall on the same slot unless the setting
    // supplies another column.
    u32 offset = d;
    api->SFValueGet("Bad Block Marker Offset", &offset);
    auto entry = [&](u32 i, u16 code) {
        // Slot endAt holds the terminator written by NewMarkTable. An entry there would overwrite
        // the end of the list, and one beyond it could leave the allocation.
        if (i >= endAt) Fail(553, __LINE__, "Bad Block Marker Offset lies beyond the spare area.");
        t[i] = code;
    };
    if (m_dev_word_size == 1) {
        entry(d, 3);
        entry(offset, 3);
    } else if (m_dev_word_size == 2) {
        // The setting counts bytes here.
        entry(d, 1);
        // Table slots count words on a 16-bit device, so a setting of 10 bytes marks slot 5.
        entry(offset / 2, 1);
    } else {
        Fail(553, m_traits.line.width, m_traits.widthText);
    }
}

bool BBMgr_GMPF_NFC_IMX25_BBT::MapBlocks() {
    bool noneLeft = false;
    const u32 t = u32(TablePartition());
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* map = m_qmp.m_dwBlockMap[s];
        if (!map) ErrorThrow(32, __LINE__, m_traits.file, "assert failed: m_dwBlockMap != NULL");
        // Each run starts again from the identity map and zero counts, so nothing from an earlier
        // set of devices survives. Blocks outside every partition keep their own number.
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
        for (u32 p = 0; p < m_qmp.Count(); ++p) m_qmp.m_dwPartitionBadBlks[s][p] = 0;
        const QmpBadList bad = QmpBadList::Of(*this, s);
        // Stops one short of the last used partition, which holds the tables and is mapped after
        // the loop by its own rule.
        for (u32 p = 0; p + 1 < m_dwMaxPartitions; ++p) {
            if (!m_qmp.IsPartitionUsed(p)) continue;
            if (m_qmp.CheckReserve(s, p, bad, m_traits.shortageFmt)) noneLeft = true;
            if (m_qmp.m_dwPartitionEndBlock[p] >= m_dev_blocks)
                ErrorThrow(32, m_traits.line.assertEnd, m_traits.file, "assert failed: endPart < m_dev_blocks");
            if (int32_t(m_qmp.m_dwPartitionStartBlock[p]) < 0)
                ErrorThrow(32, m_traits.line.assertStart, m_traits.file, "assert failed: logBlock>=0");
            m_qmp.MapSkip(s, p, bad);
        }
        // The table partition has no reserve check; its count goes into the
        // failure message only.
        m_qmp.m_dwPartitionBadBlks[s][t] = m_qmp.CountBad(bad, t);
        // A failure is only noted, not returned at once, so the remaining sockets still get their
        // maps.
        if (MapTablePartition(s, t, bad)) noneLeft = true;
    }
    return noneLeft;
}

// With 1024 blocks and only 1022 bad, logical 1023, 1022, 1021 and 1020 go to physical 1023, 1021,
// 1020 and 1019. Signed 64-bit counters let the candidate fall below zero without wrapping when
// the partition starts at block 0.
bool BBMgr_GMPF_NFC_IMX25_BBT::MapTablePartition(u32 s, u32 t, const QmpBadList& bad) {
    const u32 start = m_qmp.m_dwPartitionStartBlock[t];
    u32* map = m_qmp.m_dwBlockMap[s];
    bool noneLeft = false;
    if (m_dev_blocks - 1 < start) return FailTablePartition(s, t);
    // Both walk down together: the logical table blocks from the top and
    // the physical candidate, which steps over each bad block it meets (the
    // list is ascending, so it is walked from its end).
    int64_t logical = m_dev_blocks - 1, c = logical;
    int64_t e = int64_t(bad.Count()) - 1;
    u32 mapped = 0;
    while (mapped < kTableBlocks && logical >= int64_t(start)) {
        while (e >= 0 && int64_t(bad.At(u32(e))) > c) --e;
        while (e >= 0 && int64_t(bad.At(u32(e))) == c) {
            --c;
            --e;
        }
        if (c < int64_t(start)) {
            // No good block left inside the partition: the table block
            // would land on another partition's block.
            map[logical] = QmpPartition::kNoBlock;
            if (FailTablePartition(s, t)) noneLeft = true;
        } else {
            map[logical] = u32(c);
            if (c != logical)
                dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", int(SocketNumChange(s + 1)),
                          int(logical), int(c));
            // The distance equals the number of bad blocks stepped over so far, and at most four
            // are accepted. If 1019 to 1023 are bad, logical 1023 reaches 1018, a distance of
            // five, and the socket is reported although the map entry stays.
            if (logical - c > int64_t(kTableBlocks) && FailTablePartition(s, t)) noneLeft = true;
        }
        --logical;
        --c;
        ++mapped;
    }
    if (mapped < kTableBlocks && FailTablePartition(s, t)) noneLeft = true;
    return noneLeft;
}

int BBMgr_GMPF_NFC_IMX25_BBT::GetNumBlocksPreProg() { return 0; }

// The index is ignored: the block is the logical one that carries the main table, and phys
// receives its place on each socket.
int BBMgr_GMPF_NFC_IMX25_BBT::GetPreProgBlock(u32, u32* phys) {
    BlockNumTranslate(m_dev_blocks - 1, phys);
    dbgprintf("PreProgram (BB-table) Block # %d \n", int(m_dev_blocks - 1));
    return int(m_dev_blocks - 1);
}

void BBMgr_GMPF_NFC_IMX25_BBT::BuildTablePage(u32 s, u32 block, u8* buf) {
    // Needs a buffer filled with 0xFF, because the stored reference codes belong to an otherwise
    // erased page. It also puts in the main or mirror header, so it must come before the bad-block
    // marks.
    SelfCheckEmptyTableEcc(block, buf, false, &ComputeNFC_ECC_IMX25);
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        const u32 b = m_bb_table[s][i].bad_block;
        if (b >= m_dev_blocks) continue;
        const u32 loc = BbtPage::BlockOffset(b);
        BbtPage::MarkBad(buf, b);
        dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", unsigned(SocketNumChange(s + 1)),
                  unsigned(m_dev_blocks - block), int(b), unsigned(loc), unsigned(buf[loc]), unsigned(b & 3u));
    }
    // Swapping comes after the last mark, since BlockOffset counts in unswapped order, and before
    // the codes, which are computed over the bytes as they will stand in the buffer.
    if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    u8 code[9];
    ComputeNFC_ECC_IMX25(buf, code, 0);
    std::memcpy(buf + NfcInterleavedPage::EccOffset(0), code, 9);
    // Sector 1 holds bitmap bytes only on devices of more than 2048
    // blocks; otherwise it stays erased, which is its own code.
    if (m_dev_blocks / 4 > NfcInterleavedPage::kDataBytes) {
        // One bitmap byte covers four blocks: 2048 blocks need 512 bytes and stop at sector 0,
        // while 4096 need 1024 and reach sector 1.
        ComputeNFC_ECC_IMX25(buf, code, int(NfcInterleavedPage::kSectorBytes));
        std::memcpy(buf + NfcInterleavedPage::EccOffset(1), code, 9);
    }
}

void BBMgr_GMPF_NFC_IMX25_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    mode = DATA_MODE_SHARED;
    // The size test comes first because the subtraction would wrap on a device of fewer than two
    // blocks.
    if (m_dev_blocks < 2 || block < m_dev_blocks - 2) return;
    // The buffers may still hold a table from an earlier page or from the power-up read, so they
    // are erased before either use below.
    for (u32 s = 0; s < kMaxSockets; ++s) std::memset(m_pPageBuffer[s], 0xFF, m_page_sz_bytes);
    if (page != 0) {
        // The table blocks' other pages stay erased.
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pPageBuffer[s];
        return;
    }
    dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", int(block), int(page), int(m_page_sz_bytes));
    // Bad blocks differ from socket to socket, so page 0 cannot be shared. Sockets that are not
    // active are given an erased page.
    mode = DATA_MODE_PER_SOCKET;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        data[s] = m_pPageBuffer[s];
        if (active & (1u << s)) BuildTablePage(s, block, m_pPageBuffer[s]);
    }
    dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", int(block), int(page), unsigned(data[0][512]),
              unsigned(data[0][513]));
}

void BBMgr_GMPF_NFC_IMX25_BBT::OwnTableBlockBad(u32 s, u32 block, int i) {
    FlashProgAPI* api = Host();
    api->SectorSelSet(0, block, true);
    api->SectorSelSet(1, block, true);
    api->SectorSelApply();
    dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n",
              int(SocketNumChange(s + 1)), int(block), i);
}

int BBMgr_GMPF_NFC_IMX25_BBT::BB_TableAnalyzeResult(int i, u16** pages) {
    if (i < 0 || i > 3 || !pages || m_dev_blocks < 4) return 0;
    // The index runs upwards through the top four blocks: on a 1024-block device 0 stands for 1020
    // and 3 for 1023. The guard above keeps the subtraction from wrapping.
    const u32 block = m_dev_blocks - 4 + u32(i);
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(active & (1u << s)) || !pages[s]) continue;
        NormaliseTableRead(s, pages[s]);
        const u8* buf = m_pPageBuffer[s];
        dbgprintf("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n", int(s),
                  unsigned(block), i, unsigned(m_page_size), unsigned(active), unsigned(s), unsigned(buf[512]),
                  unsigned(buf[513]));
        if (!BbtPage::IsMainTable(buf, m_page_sz_bytes)) continue;
        dbgprintf("BB-Signature found in device: %d  block: %d  index: %d\n", int(SocketNumChange(s + 1)),
                  int(block), i);
        // Works on m_pPageBuffer[s], so NormaliseTableRead must have filled it for this socket
        // first. Results of several tables add up, while the found block and index keep the latest
        // match.
        RecordTable(s, block, i);
        m_BbtFoundBlock[s] = block;
        m_BbtFoundPage = i;
    }
    return 1;
}

BB_SCHEME_REGISTER(0xFC, "Generic MPF NFC IMX25 BBT", "BBMgr_GMPF_NFC_IMX25_BBT.cpp", BBMgr_GMPF_NFC_IMX25_BBT)
