#include "qmp/BBMgr_HarmanMPF.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

namespace {
const char kFile[] = "BBMgr_HarmanMPF";
}

const QmpTraits& BBMgr_HarmanMPF::DefaultTraits() {
    static const QmpTraits t = [] {
        QmpTraits r{};
        r.file = kFile;
        r.shortageFmt = "Not enough blocks in partition %d on DUT%d \n";
        return r;
    }();
    return t;
}

BBMgr_HarmanMPF::BBMgr_HarmanMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                 u32 blk_bad_max, u32 page_size, u32 spare_size,
                                 FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                 u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_QmpBase(DefaultTraits(), dev_blocks, user_blocks, pages_per_block, blk_bad_max,
                    page_size, spare_size, flash_api_p, dev_width, die_area_start,
                    die_data_start, die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_HarmanMPF::~BBMgr_HarmanMPF() { dbgprintf("BBMgr_HarmanMPF: dtor\n"); }

BadBlockMgr* BBMgr_HarmanMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_HarmanMPF>(p, 0);
}

void BBMgr_HarmanMPF::BuildMarkTable() {
    const u32 n = TableEntries(kTableEntries, m_spare_sz);
    m_pSpecialBBmark = SpecialBBmark::Alloc(Host(), n, kFile);
    SpecialBBmark::ApplySettings(Host(), m_pSpecialBBmark, n, m_page_size, m_dev_width, kFile);
}

BB_SCHEME_REGISTER(0xBE, "Harman Multiple Partition style", "BBMgr_HarmanMPF.cpp", BBMgr_HarmanMPF)
