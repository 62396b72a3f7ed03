#include "qmp/BBMgr_Marvell.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

namespace {
const QmpTraits& TraitsMarvell() {
    static const QmpTraits t = [] {
        QmpTraits r{};
        r.file = "BBMgr_Marvell";
        r.shortageFmt = "Not enough blocks in partition %d on DUT%d \n";
        r.keepAfterLastSlot = true;
        r.applyEach = false;
        return r;
    }();
    return t;
}
}  // namespace

BBMgr_Marvell::BBMgr_Marvell(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                             u32 blk_bad_max, u32 page_size, u32 spare_size,
                             FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                             u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_QmpBase(TraitsMarvell(), dev_blocks, user_blocks, pages_per_block, blk_bad_max,
                    page_size, spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                    die_area_end, die_data_end, dev_area_size, bb_mark_offset) {}

BBMgr_Marvell::~BBMgr_Marvell() { dbgprintf("BBMgr_Marvell: dtor\n"); }

BadBlockMgr* BBMgr_Marvell::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Marvell>(p, 0); }

void BBMgr_Marvell::BuildMarkTable() {
    SpecialBBmark::BuildWords0And5(Host(), m_pSpecialBBmark, m_dev_width, m_traits.file);
}

BB_SCHEME_REGISTER(0x69, "Marvell File System", "BBMgr_Marvell.cpp", BBMgr_Marvell)
