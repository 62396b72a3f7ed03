#include "bbt/BBMgr_MPF_MECC.h"

#include <cstring>

#include "bbt/BbtPage.h"
#include "ecc/MeccHamming.h"
#include "os/ose.h"

const NfcBbtTraits& BBMgr_MPF_MECC::Traits() {
    static const NfcBbtTraits t = [] {
        NfcBbtTraits r = BBMgr_GMPF_NFC_IMX35_BBT::DefaultTraits();
        r.file = "BBMgr_MPF_MECC";
        r.builtFmt = "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d";
        r.buildTime = "17:04:19";
        r.searchFmt = "BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
        r.helloFmt = "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
        r.postBeforeEnabledCheck = false;
        r.lineAllocBuf = 294;
        r.lineAllocInfo = 300;
        r.lineStart = 357;
        r.lineEnd = 358;
        r.lineLength = 359;
        r.lineChkEnd = 367;
        r.lineChkStart = 370;
        r.lineChkLength = 373;
        r.lineChkOverlap = 377;
        r.lineMaps = 414;
        r.lineWidth = 457;
        r.lineEccSelf = 0;
        r.lineTranslate = 781;
        r.lineAssert = 995;
        r.lineAssertStart = 995;
        r.lineFlex = 1140;
        return r;
    }();
    return t;
}

BBMgr_MPF_MECC::BBMgr_MPF_MECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                               u32 die_area_start, u32 die_data_start, u32 die_area_end,
                               u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GMPF_NFC_IMX35_BBT(Traits(), dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size,
                               spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                               die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_MPF_MECC::~BBMgr_MPF_MECC() {}

BadBlockMgr* BBMgr_MPF_MECC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MPF_MECC>(p, 0); }

void BBMgr_MPF_MECC::ComputeECC_V1(unsigned char* page, unsigned char* ecc, int offset) {
    ecc::ComputeMeccEcc(page, ecc, offset);
}

int BBMgr_MPF_MECC::Power2(int k) { return k >= 0 && k <= 13 ? 1 << k : 0; }

void BBMgr_MPF_MECC::BuildTablePage(u32 s, u32 block, u8* buf) {
    // No fixed values exist for this code: the empty table is not
    // self-checked here.
    BbtPage::PutHeader(buf, block != m_dev_blocks - 1);
    for (u32 i = 0; i < m_bb_listed[s]; ++i) {
        const u32 b = m_bb_table[s][i].bad_block;
        if (b >= m_dev_blocks) continue;
        const u32 loc = BbtPage::BlockOffset(b);
        BbtPage::MarkBad(buf, b);
        if (m_dwDebugLevel > 1)
            Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", unsigned(SocketNumChange(s + 1)),
                 unsigned(m_dev_blocks - block), int(b), unsigned(loc), unsigned(buf[loc]), unsigned(b & 3u));
    }
    if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    // The debug lines show the whole nine-byte code buffer; its last five
    // bytes are never written by this code and stay erased.
    u8 code[9];
    std::memset(code, 0xFF, sizeof code);
    ComputeECC_V1(buf, code, 0);
    std::memcpy(buf + NfcInterleavedPage::EccOffset(0), code, 4);
    if (m_dwDebugLevel > 1)
        Post("ecc-tbl0Check %X %X %X %X %X %X %X %X %X", code[0], code[1], code[2], code[3], code[4], code[5],
             code[6], code[7], code[8]);
    ComputeECC_V1(buf, code, int(NfcInterleavedPage::kSectorBytes));
    std::memcpy(buf + NfcInterleavedPage::EccOffset(1), code, 4);
    if (m_dwDebugLevel)
        Post("ecc-tbl1Check %X %X %X %X %X %X %X %X %X", code[0], code[1], code[2], code[3], code[4], code[5],
             code[6], code[7], code[8]);
}

BB_SCHEME_REGISTER(0xEA, "MPF MECC", "BBMgr_MPF_MECC.cpp", BBMgr_MPF_MECC)
