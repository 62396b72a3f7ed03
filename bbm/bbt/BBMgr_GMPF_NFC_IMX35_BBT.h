// Scheme 0xDC "Generic MPF NFC BBT ECC": up to 16 partitions from the QMP
// partition settings, skipped per socket, the last used partition reserved
// for the on-device bad-block table (BbtPage, main "Bbt0" in the top logical
// block, mirror "1tbB" below it, each sector coded with the i.MX
// controller's Reed-Solomon code).  At power-up the main tables are read
// back from page 0 of the top four blocks (table style) instead of the
// factory marks.  "BBT Enabled" nonzero turns the table off: the top blocks
// then take image data like any other.
//
// The class is also the base of its variants (MECC code, on-chip ECC, the
// older i.MX25 form): what differs is stated through NfcBbtTraits and the
// protected hooks; a variant derives TraitsScheme<Variant,
// BBMgr_GMPF_NFC_IMX35_BBT> and states its DefaultTraits().
#pragma once

#include "BBMgr_Qualcomm.h"
#include "QmpPartition.h"
#include "TraitsScheme.h"

// The lines a variant's errors carry, by what fails.
struct NfcBbtLines {
    u16 allocBuf, allocInfo, start, end, length;               // buffers, partition settings
    u16 chkEnd, chkStart, chkLength, chkOverlap;               // partition checks
    u16 maps, width, eccSelf, translate, assertEnd, assertStart, flex;
};

// What a variant changes: its file name, texts and the lines its errors carry.
struct NfcBbtTraits {
    const char* file;
    const char* builtFmt;       // first event-log line (date, time, setting, debug level); null: none
    const char* buildDate;
    const char* buildTime;
    const char* searchFmt;      // "...- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X"
    const char* helloFmt;       // "...- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x"
    const char* lengthText;     // Length above Size
    const char* shortageFmt;    // reserve check
    const char* tooManyFmt;     // exhausted table partition
    const char* widthText;      // bus word neither 1 nor 2 bytes
    bool postBeforeEnabledCheck;  // PageDataGet posts its line before looking at "BBT Enabled"
    NfcBbtLines line;
};

class BBMgr_GMPF_NFC_IMX35_BBT : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;  // with DefaultTraits()
    ~BBMgr_GMPF_NFC_IMX35_BBT() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const NfcBbtTraits& DefaultTraits();

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 block, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    int GetNumBlocksPreProg() override;
    int GetPreProgBlock(u32 index, u32* phys) override;
    int BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int i, int& block, int& page) override;
    int BB_TableAnalyzeResult(int i, u16** pages) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(u8* info) override;

    // The per-socket maps; true when reserve or table failures left no socket.
    virtual bool MapBlocks();
    bool IsPartitionUsed(u32 p) const { return m_qmp.IsPartitionUsed(p); }
    void PrintPartitionTable(int s, int p);
    void PrintMappedBlocks(int s);
    // Exchanges buf[i] and buf[i + 1] for i = 0, 2, ... below n.
    static void SwapEndianBuff(unsigned char* buf, u32 n);
    // A table page as read (one 16-bit word per bus word) into bytes in the
    // device's order: width 16 two bytes per word, high byte first; width 8
    // the low byte of each word.  width 0: the bus width; count 0: a page.
    void Flexmemcpy(unsigned char* dst, const u16* src, u32 count, unsigned char width);
    // The controller's Reed-Solomon code of page[offset] .. page[offset + 518].
    static void ComputeNFC_ECC_IMX35(unsigned char* page, unsigned char* ecc, int offset);

    // Diagnostics for tests and tools.
    const QmpPartition& Partitions() const { return m_qmp; }
    u32 MaxPartitions() const { return m_dwMaxPartitions; }
    int BbtFoundPage() const { return m_BbtFoundPage; }
    u32 BbtFoundBlock(u32 s) const { return s < kMaxSockets ? m_BbtFoundBlock[s] : 0; }

    static constexpr int kMarkEntries = 64;
    static const u8 kEmptyMainEcc[9];    // code of sector 0 of an empty main table
    static const u8 kEmptyMirrorEcc[9];  // ... of an empty mirror

protected:
    BBMgr_GMPF_NFC_IMX35_BBT(const NfcBbtTraits& traits, u32 dev_blocks, u32 user_blocks,
                             u32 pages_per_block, u32 blk_bad_max, u32 page_size, u32 spare_size,
                             FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                             u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset);

    // --- hooks of the variants ---------------------------------------------
    // Settings of the variant and its first event-log line (before the base
    // Initialize).
    virtual void ReadOwnSettings();
    // A table partition exists (the last used partition holds the tables).
    virtual bool HasTablePartition() const { return m_dwBbtEnabled == 0; }
    // Blocks of the table partition, counted down from its End, that take
    // part in the program range.
    virtual u32 TableBlocksSelected(u32 t) const { return m_qmp.m_dwPartitionLength[t]; }
    // Checks of the table partition beyond the partition checks.
    virtual void CheckTablePartition();
    virtual void BuildMarkTable();
    // Maps the table partition t of socket s; true when the host has no
    // socket left after a failure report.
    virtual bool MapTablePartition(u32 s, u32 t, const QmpBadList& bad);
    // The table page of socket s for logical block `block` into buf (a
    // whole page, already 0xFF).
    virtual void BuildTablePage(u32 s, u32 block, u8* buf);
    // The socket's table lists its own block as bad.
    virtual void OwnTableBlockBad(u32 s, u32 block, int i);
    // Partition and map lines after MapBlocks.
    virtual void PrintAfterMap();

    // --- helpers --------------------------------------------------------------
    int TablePartition() const { return HasTablePartition() && m_dwMaxPartitions ? int(m_dwMaxPartitions) - 1 : -1; }
    bool IsOrdinary(u32 p) const { return int(p) != TablePartition(); }
    void Post(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Fail(u32 code, u16 line, const char* text) const { ErrorThrow(code, line, m_traits.file, text); }
    // The table page read back for socket s, in the page's own byte order
    // in m_pPageBuffer[s].
    void NormaliseTableRead(u32 s, const u16* words);
    // Records the bitmap of socket s's table read from block into
    // m_BadBlockInfo_p (its own block goes to OwnTableBlockBad).
    void RecordTable(u32 s, u32 block, int i);
    // Fails socket s for an exhausted table partition; true when none left.
    bool FailTablePartition(u32 s, u32 t);
    // The fixed code bytes 519..527 of an empty table, the self-check of the
    // code routine against them (552 at line.eccSelf), for the variants that
    // run it.
    void SelfCheckEmptyTableEcc(u32 block, u8* buf, bool debugLine, void (*compute)(unsigned char*, unsigned char*, int));
    // Socket s's bad blocks into the bitmap of the table page buf for logical
    // block `block` (a debug line each from level 2 on), then the page in
    // the device's byte order.
    void PutBadBlocks(u32 s, u32 block, u8* buf);
    // The codes of sectors 0 and 1 by compute, codeBytes each at their
    // offsets, with their debug lines (the whole nine-byte code buffer,
    // erased where compute writes nothing).
    void PutSectorCodes(u8* buf, void (*compute)(unsigned char*, unsigned char*, int), u32 codeBytes);
    // The mark table's storage from the host into m_pSpecialBBmark:
    // kMarkEntries skip codes and the end code, which StdNand reads one bus
    // word per entry up to, inside the spare area.  Answers the end code's
    // index.
    u32 NewMarkTable();
    // Selection of the program range: every block out, then the ordinary
    // partitions' image blocks and the table partition's top blocks.
    void SelectProgramRange();

    NfcBbtTraits m_traits = DefaultTraits();
    QmpPartition m_qmp;                // partition arrays and per-socket block maps
    u16* m_pSpecialBBmark = nullptr;   // host memory, kMarkEntries entries
    u8* m_pPageBuffer[kMaxSockets] = {};
    int m_BbtFoundPage = -1;
    u8* m_BadBlockInfo_p = nullptr;    // host memory, m_dev_blocks bytes
    u32 m_BbtFoundBlock[kMaxSockets] = {};
    u32 m_dwMaxPartitions = 0;
    u32 m_dwBbtEnabled = 0;
    u32 m_dwDebugLevel = 1;
    char m_szMsg[100] = {};
};
