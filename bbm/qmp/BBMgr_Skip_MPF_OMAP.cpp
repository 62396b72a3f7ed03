#include "qmp/BBMgr_Skip_MPF_OMAP.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

namespace {
const char kFile[] = "BBMgr_Skip_MPF_OMAP";
}

const QmpTraits& BBMgr_Skip_MPF_OMAP::DefaultTraits() {
    static const QmpTraits t = [] {
        QmpTraits r{};
        r.file = kFile;
        r.shortageFmt = "Not enough blocks in partition %d on SKT %d \n";
        return r;
    }();
    return t;
}

BBMgr_Skip_MPF_OMAP::BBMgr_Skip_MPF_OMAP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                         u32 blk_bad_max, u32 page_size, u32 spare_size,
                                         FlashProgAPI* flash_api_p, u8 dev_width,
                                         u32 die_area_start, u32 die_data_start,
                                         u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                                         u32 bb_mark_offset)
    : BBMgr_QmpBase(DefaultTraits(), dev_blocks, user_blocks, pages_per_block, blk_bad_max,
                    page_size, spare_size, flash_api_p, dev_width, die_area_start,
                    die_data_start, die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP() { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MPF_OMAP::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_MPF_OMAP>(p, 0);
}

u32 BBMgr_Skip_MPF_OMAP::TableEntries(u32 mainBytes, u32 spareWords) {
    u32 n = spareWords;
    if (mainBytes == 512) n = 16;
    if (mainBytes == 2048) n = 64;
    if (mainBytes == 4096) n = 224;
    return n < spareWords ? n : spareWords;
}

void BBMgr_Skip_MPF_OMAP::BuildMarkTable() {
    const u32 n = TableEntries(m_mainarea_sz_bytes, m_spare_sz);
    m_pSpecialBBmark = SpecialBBmark::Alloc(Host(), n, kFile);
    SpecialBBmark::ApplySettings(Host(), m_pSpecialBBmark, n, m_page_size, m_dev_width, kFile);
}

BB_SCHEME_REGISTER(0xD9, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP.cpp",
                   BBMgr_Skip_MPF_OMAP)
