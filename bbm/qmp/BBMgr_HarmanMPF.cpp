#include "qmp/BBMgr_HarmanMPF.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

namespace {
const char kFile[] = "BBMgr_HarmanMPF";
}

const QmpTraits& BBMgr_HarmanMPF::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on DUT%d \n");
    return t;
}

BBMgr_HarmanMPF::~BBMgr_HarmanMPF() { dbgprintf("BBMgr_HarmanMPF: dtor\n"); }

BadBlockMgr* BBMgr_HarmanMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_HarmanMPF>(p, 0);
}

void BBMgr_HarmanMPF::BuildTable(FlashProgAPI* api, u16*& table, u32 spareWords, u32 mainWords, u32 width,
                                 const char* file) {
    const u32 n = TableEntries(kTableEntries, spareWords);
    table = SpecialBBmark::Alloc(api, n, file);
    SpecialBBmark::ApplySettings(api, table, n, mainWords, width, file);
}

void BBMgr_HarmanMPF::BuildMarkTable() {
    BuildTable(Host(), m_pSpecialBBmark, m_spare_sz, m_page_size, m_dev_width, kFile);
}

BB_SCHEME_REGISTER(0xBE, "Harman Multiple Partition style", "BBMgr_HarmanMPF.cpp", BBMgr_HarmanMPF)
