#include "qmp/BBMgr_GenericMPF.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

const QmpTraits& BBMgr_GenericMPF::DefaultTraits() {
    static const QmpTraits t = [] {
        QmpTraits r{};
        r.file = "BBMgr_GenericMPF";
        r.shortageFmt = "Not enough blocks in partition %d on DUT%d \n";
        r.range = QmpTraits::kRangeGeneric;
        r.applyEach = false;
        return r;
    }();
    return t;
}

BBMgr_GenericMPF::BBMgr_GenericMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                   u32 blk_bad_max, u32 page_size, u32 spare_size,
                                   FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                   u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                   u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GenericMPF(DefaultTraits(), dev_blocks, user_blocks, pages_per_block, blk_bad_max,
                       page_size, spare_size, flash_api_p, dev_width, die_area_start,
                       die_data_start, die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_GenericMPF::BBMgr_GenericMPF(const QmpTraits& traits, u32 dev_blocks, u32 user_blocks,
                                   u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                                   u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                   u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                   u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_QmpBase(traits, dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size,
                    spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                    die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GenericMPF>(p, 0);
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512; }

void BBMgr_GenericMPF::BuildMarkTable() {
    SpecialBBmark::BuildWords0And5(Host(), m_pSpecialBBmark, m_dev_width, m_traits.file);
}

void BBMgr_GenericMPF::CheckPartitions() {
    // The range is put together block by block, so holes, an unused first
    // partition and any order are fine; what the map cannot place is not.
    m_qmp.CheckStartLength();
    m_qmp.CheckModel(false, false);
}

BB_SCHEME_REGISTER(0x74, "Generic Multiple Partition", "BBMgr_GenericMPF.cpp", BBMgr_GenericMPF)
