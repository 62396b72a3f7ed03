/*
 * Gives the QMP partition scheme a mark table whose length depends on the page geometry.
 */
#include "qmp/BBMgr_Skip_MPF_OMAP.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

namespace {
const char kFile[] = "BBMgr_Skip_MPF_OMAP";
}

const QmpTraits& BBMgr_Skip_MPF_OMAP::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on SKT %d \n");
    return t;
}

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP() { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MPF_OMAP::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_MPF_OMAP>(p, 0);
}

// The final minimum caps the fixed lengths: 4096 main bytes with 128 spare words pick 224 and
// return 128, while 2048 with 64 return 64.
u32 BBMgr_Skip_MPF_OMAP::TableEntries(u32 mainBytes, u32 spareWords) {
    u32 n = spareWords;
    if (mainBytes == 512) n = 16;
    if (mainBytes == 2048) n = 64;
    if (mainBytes == 4096) n = 224;
    return n < spareWords ? n : spareWords;
}

void BBMgr_Skip_MPF_OMAP::BuildMarkTable() {
    // Both calls below take this one count, so the settings are applied over the length that was
    // allocated.
    const u32 n = TableEntries(m_mainarea_sz_bytes, m_spare_sz);
    m_pSpecialBBmark = SpecialBBmark::Alloc(Host(), n, kFile);
    SpecialBBmark::ApplySettings(Host(), m_pSpecialBBmark, n, m_page_size, m_dev_width, kFile);
}

BB_SCHEME_REGISTER(0xD9, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP.cpp",
                   BBMgr_Skip_MPF_OMAP)
