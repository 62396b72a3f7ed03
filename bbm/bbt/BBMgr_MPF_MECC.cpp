#include "bbt/BBMgr_MPF_MECC.h"

#include "bbt/BbtPage.h"
#include "ecc/MeccHamming.h"
#include "os/ose.h"

const NfcBbtTraits& BBMgr_MPF_MECC::DefaultTraits() {
    static const NfcBbtTraits t = [] {
        NfcBbtTraits r = BBMgr_GMPF_NFC_IMX35_BBT::DefaultTraits();
        r.file = "BBMgr_MPF_MECC";
        r.builtFmt = "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d";
        r.buildTime = "17:04:19";
        r.searchFmt = "BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
        r.helloFmt = "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x";
        r.postBeforeEnabledCheck = false;
        r.line = {294, 300, 357, 358, 359,
                  367, 370, 373, 377,
                  414, 457, 0, 781, 995, 995, 1140};
        return r;
    }();
    return t;
}

BadBlockMgr* BBMgr_MPF_MECC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MPF_MECC>(p, 0); }

void BBMgr_MPF_MECC::ComputeECC_V1(unsigned char* page, unsigned char* ecc, int offset) {
    ecc::ComputeMeccEcc(page, ecc, offset);
}

int BBMgr_MPF_MECC::Power2(int k) { return k >= 0 && k <= 13 ? 1 << k : 0; }

void BBMgr_MPF_MECC::BuildTablePage(u32 s, u32 block, u8* buf) {
    // No fixed values exist for this code: the empty table is not
    // self-checked here.
    BbtPage::PutHeader(buf, block != m_dev_blocks - 1);
    PutBadBlocks(s, block, buf);
    // Four code bytes a sector; the debug lines show the other five bytes
    // of the buffer erased.
    PutSectorCodes(buf, &ComputeECC_V1, 4);
}

BB_SCHEME_REGISTER(0xEA, "MPF MECC", "BBMgr_MPF_MECC.cpp", BBMgr_MPF_MECC)
