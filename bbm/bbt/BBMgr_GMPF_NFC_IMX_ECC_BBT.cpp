#include "bbt/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstring>

#include "bbt/BbtPage.h"
#include "ecc/ImxHammingEcc.h"

const u8 BBMgr_GMPF_NFC_IMX_ECC_BBT::kSignature[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};

namespace {
constexpr u32 kSigBytes = 6;
constexpr u32 kCodeBytes = 5;  // 3 bytes of the bitmap's code, 2 of the signature's
}  // namespace

const NfcBbtTraits& BBMgr_GMPF_NFC_IMX_ECC_BBT::DefaultTraits() {
    static const NfcBbtTraits t = [] {
        NfcBbtTraits r = BBMgr_GMPF_NFC_IMX35_BBT::DefaultTraits();
        r.file = "BBMgr_GMPF_NFC_IMX_ECC_BBT";
        r.builtFmt = "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s";
        r.buildDate = "Mar  3 2009";
        r.buildTime = "10:21:40";
        // chkLength (353): a Length above the partition's size is refused
        // here as in the sister schemes: the reserve Size - Length would
        // wrap and no shortage of good blocks would ever be reported.
        r.line = {289, 295, 341, 342, 343,
                  349, 352, 353, 356,
                  409, 420, 696, 677, 798, 798, 943};
        return r;
    }();
    return t;
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT>(p, 0);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::ReadDebug() {
    u32 v = 0;
    m_dwDebugLevel = Host()->SFValueGet("Debug Messages in Eventlog", &v) ? v : 0;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::ReadOwnSettings() {
    // The table is always written; there is no switch for it.
    m_dwBbtEnabled = 0;
    ReadDebug();
    Post(m_traits.builtFmt, m_traits.buildDate, m_traits.buildTime);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::CheckTablePartition() {
    // The bitmap holds 4S blocks and is followed by the signature and the
    // codes; a device it cannot describe would get a table whose bitmap
    // runs into the signature.  The 512-byte code covers bytes 0..511.
    const u32 S = BitmapBytes();
    if (S == 0 || u64(m_dev_blocks) > u64(S) * 4u || m_page_sz_bytes < S + kSigBytes + kCodeBytes ||
        m_page_sz_bytes < 512)
        Fail(553, __LINE__, "BB-table page cannot describe this device.");
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize() {
    BBMgr_GMPF_NFC_IMX35_BBT::Initialize();
    // Every used partition, the last included, takes part with its first
    // Length blocks from Start (the base selected all but the last).
    const int t = TablePartition();
    if (t < 0) return;
    FlashProgAPI* api = Host();
    const u32 start = m_qmp.m_dwPartitionStartBlock[t];
    for (u32 l = 0; l < m_qmp.m_dwPartitionLength[t]; ++l) api->SectorSelSet(1, start + l, true);
    api->SectorSelApply();
}

// ---------------------------------------------------------------------------
// maps

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::MapBlocks() {
    ReadDebug();
    return BBMgr_GMPF_NFC_IMX35_BBT::MapBlocks();
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PrintAfterMap() {
    if (m_dwDebugLevel) BBMgr_GMPF_NFC_IMX35_BBT::PrintAfterMap();
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::MapTablePartition(u32 s, u32 t, const QmpBadList& bad) {
    const u32 start = m_qmp.m_dwPartitionStartBlock[t], end = m_qmp.m_dwPartitionEndBlock[t];
    u32* map = m_qmp.m_dwBlockMap[s];
    const u32 top = m_dev_blocks - 1;
    if (int32_t(end) <= int32_t(start)) return FailTablePartition(s, t);
    // The table takes the highest good block of the partition; it never
    // steps below the partition onto another partition's block.
    int64_t c = end;
    while (c >= int64_t(start) && bad.Contains(u32(c))) --c;
    if (c < int64_t(start)) {
        map[top] = QmpPartition::kNoBlock;
        return FailTablePartition(s, t);
    }
    const u32 table = u32(c);
    map[top] = table;
    if (table != top) Post("Mapped socket: %d  BB/PP-table blocks to: %d ", int(SocketNumChange(s + 1)), int(table));
    // The partition's other blocks go in order onto its good blocks other
    // than the table's, so none is written onto a bad block or onto the
    // table; a block that finds no room is left out on this socket (the
    // reserve check has already failed the socket then).
    u32 m = start;
    for (u32 l = start; l <= end; ++l) {
        if (l == top) continue;
        while (m <= end && (m == table || bad.Contains(m))) ++m;
        map[l] = m <= end ? m++ : QmpPartition::kNoBlock;
    }
    return false;
}

// ---------------------------------------------------------------------------
// table page

void BBMgr_GMPF_NFC_IMX_ECC_BBT::BuildFromTemplate(u32 s, u8* buf) {
    const u32 S = BitmapBytes();
    std::memset(buf, 0xFF, S);
    std::memcpy(buf + S, kSignature, kSigBytes);
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        const u32 b = m_bb_table[s][i].bad_block;
        if (b >= m_dev_blocks || b / 4u >= S) continue;
        buf[b / 4u] &= BbtBitmap::BadMask(b);
    }
    if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    const u32 e512 = u32(ecc::make_ecc_512byte(buf));
    const u32 e3 = u32(ecc::make_ecc_3byte(buf + S));
    buf[S + 6] = u8(e512);
    buf[S + 7] = u8(e512 >> 8);
    buf[S + 8] = u8(e512 >> 16);
    buf[S + 9] = u8(e3);
    buf[S + 10] = u8(e3 >> 8);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                             ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    mode = DATA_MODE_SHARED;
    if (m_dev_blocks == 0 || block != m_dev_blocks - 1 || page != 0) return;
    const u8* image = data[0];
    if (!image || std::memcmp(image, kSignature, kSigBytes) != 0) {
        Post("BB-TABLE not found in image.bin - %d", int(page));
        Fail(552, 651, "Bbt0 Signature not found in image.bin");
    }
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_pPageBuffer[s] != image) std::memmove(m_pPageBuffer[s], image, m_page_sz_bytes);
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        BuildFromTemplate(s, m_pPageBuffer[s]);
        data[s] = m_pPageBuffer[s];
    }
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::GetPreProgBlock(u32, u32* phys) {
    BlockNumTranslate(m_dev_blocks - 1, phys);
    Post("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", int(m_dev_blocks - 1));
    return int(m_dev_blocks - 1);
}

// ---------------------------------------------------------------------------
// power-up: reading the tables back

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::ParseTablePage(const u8* page, u32 pageBytes, u32 bitmapBytes, u32 mainBytes,
                                                u32 devBlocks, void (*bad)(u32 block, void* ctx), void* ctx) {
    if (!page || u64(bitmapBytes) + kSigBytes > pageBytes) return false;
    if (std::memcmp(page + bitmapBytes, kSignature, kSigBytes) != 0) return false;
    // Only the bitmap bytes are fields; the signature behind them is not.
    for (u32 j = 0; j < bitmapBytes && j < mainBytes && u64(j) * 4u < devBlocks; ++j) {
        const u8 v = page[j];
        if (v == 0xFF) continue;
        for (u32 k = 0; k < 4; ++k) {
            const u32 b = 4u * j + k;
            if (BbtBitmap::FieldBad(v, k) && b < devBlocks && bad) bad(b, ctx);
        }
    }
    return true;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::OwnTableBlockBad(u32 s, u32 block, int i) {
    FlashProgAPI* api = Host();
    const u32 top = m_dev_blocks - 1;
    if (m_dwDebugLevel == 1) {
        Post("BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
             int(SocketNumChange(s + 1)), int(block), i);
        api->SectorSelSet(0, top, false);
        api->SectorSelApply();
        api->SectorSelSet(1, top, false);
        api->SectorSelApply();
    } else if (m_dwDebugLevel > 1) {
        Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.",
             int(SocketNumChange(s + 1)), int(block), i);
        api->SectorSelSet(0, top, true);
        api->SectorSelApply();
        api->SectorSelSet(1, top, true);
        api->SectorSelApply();
    }
}

namespace {
struct ReadCtx {
    u8* info;
    u32 socket;
    u32 ownBlock;
    u32 own;
};
void ReadOne(u32 block, void* p) {
    auto* c = static_cast<ReadCtx*>(p);
    if (block == c->ownBlock) {
        ++c->own;
        return;
    }
    c->info[block] |= u8(1u << c->socket);
}
}  // namespace

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableAnalyzeResult(int i, u16** pages) {
    if (i == 0) Post("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", 0, unsigned(m_page_size));
    ReadDebug();
    if (i < 0 || i > 3 || !pages || m_dev_blocks < 4) return 0;
    const u32 block = m_dev_blocks - 4 + u32(i);
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(active & (1u << s)) || !pages[s]) continue;
        NormaliseTableRead(s, pages[s]);
        ReadCtx ctx{m_BadBlockInfo_p, s, block, 0};
        const u8* buf = m_pPageBuffer[s];
        if (std::memcmp(buf + BitmapBytes(), kSignature, kSigBytes) != 0) continue;
        if (m_dwDebugLevel > 1)
            Post("BB-Signature found in device: %d  block: %d  index: %d", int(SocketNumChange(s + 1)), int(block), i);
        ParseTablePage(buf, m_page_sz_bytes, BitmapBytes(), m_mainarea_sz_bytes, m_dev_blocks, &ReadOne, &ctx);
        if (ctx.own) OwnTableBlockBad(s, block, i);
        m_BbtFoundBlock[s] = block;
        m_BbtFoundPage = i;
    }
    return 1;
}

BB_SCHEME_REGISTER(0xAD, "Generic MPF NFC_IMX_ECC & BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp", BBMgr_GMPF_NFC_IMX_ECC_BBT)
