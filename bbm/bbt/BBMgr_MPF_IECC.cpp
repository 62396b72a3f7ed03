#include "bbt/BBMgr_MPF_IECC.h"

#include "os/ose.h"

const NfcBbtTraits& BBMgr_MPF_IECC::Traits() {
    static const NfcBbtTraits t = [] {
        NfcBbtTraits r = BBMgr_GMPF_NFC_IMX35_BBT::DefaultTraits();
        r.file = "BBMgr_MPF_IECC";
        r.builtFmt = "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d";
        r.buildTime = "17:04:20";
        r.lineAllocBuf = 248;
        r.lineAllocInfo = 254;
        r.lineStart = 311;
        r.lineEnd = 312;
        r.lineLength = 313;
        r.lineChkEnd = 321;
        r.lineChkStart = 324;
        r.lineChkLength = 327;
        r.lineChkOverlap = 331;
        r.lineMaps = 364;
        r.lineWidth = 407;
        r.lineEccSelf = 0;
        r.lineTranslate = 474;
        r.lineAssert = 588;
        r.lineAssertStart = 588;
        return r;
    }();
    return t;
}

BBMgr_MPF_IECC::BBMgr_MPF_IECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                               u32 die_area_start, u32 die_data_start, u32 die_area_end,
                               u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GMPF_NFC_IMX35_BBT(Traits(), dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size,
                               spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                               die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_MPF_IECC::~BBMgr_MPF_IECC() {}

BadBlockMgr* BBMgr_MPF_IECC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MPF_IECC>(p, 0); }

void BBMgr_MPF_IECC::ReadOwnSettings() {
    FlashProgAPI* api = Host();
    u32 v = 0;
    m_dwDebugLevel = 1;
    if (api->SFValueGet("Debug Messages in Eventlog", &v)) m_dwDebugLevel = v;
    // Absent: 0, so that every block expects the on-chip ECC.
    m_dwIntEccStartBlock = api->SFValueGet("Internal ECC Starting Block #", &v) ? v : 0;
    Post(m_traits.builtFmt, m_traits.buildDate, m_traits.buildTime, int(m_dwIntEccStartBlock), int(m_dwDebugLevel));
}

void BBMgr_MPF_IECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
}

int BBMgr_MPF_IECC::GetNumBlocksPreProg() { return BadBlockMgr::GetNumBlocksPreProg(); }

int BBMgr_MPF_IECC::GetPreProgBlock(u32 index, u32* phys) { return BadBlockMgr::GetPreProgBlock(index, phys); }

int BBMgr_MPF_IECC::BB_InitialHandleBBMark() { return BadBlockMgr::BB_InitialHandleBBMark(); }

int BBMgr_MPF_IECC::BB_TableAnalyzeResult(int i, u16** pages) { return BadBlockMgr::BB_TableAnalyzeResult(i, pages); }

int BBMgr_MPF_IECC::BB_TableGetNumPages() { return BadBlockMgr::BB_TableGetNumPages(); }

bool BBMgr_MPF_IECC::BB_GetBadBlockInfo(u8* info) { return BadBlockMgr::BB_GetBadBlockInfo(info); }

int BBMgr_MPF_IECC::QueryExpOnChipECCState(int block) {
    return u32(block) >= m_dwIntEccStartBlock ? 15 : 0;
}

BB_SCHEME_REGISTER(0x101, "MPF IECC", "BBMgr_MPF_IECC.cpp", BBMgr_MPF_IECC)
