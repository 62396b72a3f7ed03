#include "qmp/BBMgr_QualcommMPF.h"

#include "os/ose.h"

const QmpTraits& BBMgr_QualcommMPF::DefaultTraits() {
    static const QmpTraits t = [] {
        QmpTraits r{};
        r.file = "BBMgr_QualcommMPF";
        r.shortageFmt = "Not enough blocks in partition %d on SKT %d \n";
        return r;
    }();
    return t;
}

BBMgr_QualcommMPF::BBMgr_QualcommMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                     u32 blk_bad_max, u32 page_size, u32 spare_size,
                                     FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                     u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                     u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_QmpBase(DefaultTraits(), dev_blocks, user_blocks, pages_per_block, blk_bad_max,
                    page_size, spare_size, flash_api_p, dev_width, die_area_start,
                    die_data_start, die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QualcommMPF>(p, 0);
}

BB_SCHEME_REGISTER(0x1A, "Qualcomm Multiple Partition style", "BBMgr_QualcommMPF.cpp",
                   BBMgr_QualcommMPF)
