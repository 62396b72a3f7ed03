/*
 * Adapts its base scheme to devices with on-chip ECC by replacing the message traits, reading its
 * own settings and bypassing the table handling. The page, pre-programming and table overrides
 * call BadBlockMgr directly, while mapping is left to the base scheme. ReadOwnSettings has to run
 * before QueryExpOnChipECCState can give the configured answer.
 */
#include "bbt/BBMgr_MPF_IECC.h"

#include "os/ose.h"

const NfcBbtTraits& BBMgr_MPF_IECC::DefaultTraits() {
    // Built once from a copy of the base traits, so fields not set here keep the base values. The
    // returned reference stays valid for the rest of the program.
    static const NfcBbtTraits t = [] {
        NfcBbtTraits r = BBMgr_GMPF_NFC_IMX35_BBT::DefaultTraits();
        r.file = "BBMgr_MPF_IECC";
        r.builtFmt = "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d";
        r.buildTime = "17:04:20";
        r.line = {248, 254, 311, 312, 313,
                  321, 324, 327, 331,
                  364, 407, 0, 474, 588, 588, 1152};
        return r;
    }();
    return t;
}

BadBlockMgr* BBMgr_MPF_IECC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MPF_IECC>(p, 0); }

void BBMgr_MPF_IECC::ReadOwnSettings() {
    FlashProgAPI* api = Host();
    u32 v = 0;
    m_dwDebugLevel = 1;
    if (api->SFValueGet("Debug Messages in Eventlog", &v)) m_dwDebugLevel = v;
    // Absent: 0, so that every block expects the on-chip ECC.
    m_dwIntEccStartBlock = api->SFValueGet("Internal ECC Starting Block #", &v) ? v : 0;
    // Posted after both settings are read, because the message reports their values.
    Post(m_traits.builtFmt, m_traits.buildDate, m_traits.buildTime, int(m_dwIntEccStartBlock), int(m_dwDebugLevel));
}

void BBMgr_MPF_IECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    // Names BadBlockMgr explicitly to pass over the direct base class; dropping this override
    // would bring that class's page handling back.
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
}

int BBMgr_MPF_IECC::GetNumBlocksPreProg() { return BadBlockMgr::GetNumBlocksPreProg(); }

int BBMgr_MPF_IECC::GetPreProgBlock(u32 index, u32* phys) { return BadBlockMgr::GetPreProgBlock(index, phys); }

int BBMgr_MPF_IECC::BB_InitialHandleBBMark() { return BadBlockMgr::BB_InitialHandleBBMark(); }

int BBMgr_MPF_IECC::BB_TableAnalyzeResult(int i, u16** pages) { return BadBlockMgr::BB_TableAnalyzeResult(i, pages); }

int BBMgr_MPF_IECC::BB_TableGetNumPages() { return BadBlockMgr::BB_TableGetNumPages(); }

bool BBMgr_MPF_IECC::BB_GetBadBlockInfo(u8* info) { return BadBlockMgr::BB_GetBadBlockInfo(info); }

int BBMgr_MPF_IECC::QueryExpOnChipECCState(int block) {
    // With a start block of 100, block 99 gives 0 and block 100 gives 15. The cast makes a
    // negative block number a very large one, so -1 also gives 15.
    return u32(block) >= m_dwIntEccStartBlock ? 15 : 0;
}

BB_SCHEME_REGISTER(0x101, "MPF IECC", "BBMgr_MPF_IECC.cpp", BBMgr_MPF_IECC)
