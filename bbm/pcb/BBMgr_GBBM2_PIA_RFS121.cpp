#include "pcb/BBMgr_GBBM2_PIA_RFS121.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_GBBM2_PIA_RFS121";

constexpr PcbScheme::Plan kPlan = [] {
    PcbScheme::Plan p = PcbScheme::SixBlockPlan();
    p.file = kFile;
    p.lockedNames = 4;
    p.tableVersion = PcbPartTable::kVersion11;
    p.pcbRead = true;
    return p;
}();
}  // namespace

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                               u32 blk_bad_max, u32 page_size, u32 spare_size,
                                               FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                               u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                               u32 dev_area_size, u32 bb_mark_offset)
    : PcbScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                bb_mark_offset) {
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() { dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n"); }

BadBlockMgr* BBMgr_GBBM2_PIA_RFS121::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GBBM2_PIA_RFS121>(p, 0);
}

const PcbScheme::Plan& BBMgr_GBBM2_PIA_RFS121::PlanOf() const { return kPlan; }

void BBMgr_GBBM2_PIA_RFS121::InitializePartInfo() {
    ReadPartitionList();
    SetPartitionCount(CountedPartitions());
}

void BBMgr_GBBM2_PIA_RFS121::Initialize() {
    InitializePartInfo();
    PcbScheme::Initialize();
}

void BBMgr_GBBM2_PIA_RFS121::SelectPcbBlocks() {
    // The RBA's first six block numbers, whatever the image covers.
    FlashProgAPI* api = Host();
    for (u32 b = m_usRBAStartNo; b < m_usRBAStartNo + PcbBlocks(); ++b) {
        api->SectorSelSet(1, b, true);
        api->SectorSelSet(0, b, true);
    }
}

u32 BBMgr_GBBM2_PIA_RFS121::SectorCode(const u8* sector, u8* code) const {
    PcbSpareLayout::Ecc4(sector, code);
    return 4;
}

void BBMgr_GBBM2_PIA_RFS121::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                         ImagePageInfo& ipi) {
    // The map page's sectors 2 and 3: each a blank sector that starts with
    // the map's head, in the map's spare group.
    SixBlockPageDataGet(block, page, mode, data, ipi, kFile, kOwnMap, PcbBlockMap::kHeadBytes);
}

BB_SCHEME_REGISTER(0x4D, "Samsung GBBM2.2 For PIA File", "BBMgr_GBBM2_PIA_RFS121.cpp", BBMgr_GBBM2_PIA_RFS121)
