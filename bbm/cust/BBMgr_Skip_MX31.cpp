#include "cust/BBMgr_Skip_MX31.h"

#include "ecc/ImxHammingEcc.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MX31";
constexpr u32 kSector = 528;
// Pages 0 to 2 of the structure carry codes: 12 sectors.
constexpr u32 kCodedSectors = 12;
}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                 u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                 u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset)
    : ImxDpsSkip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset, kFile, 8, 16) {
    u32 v = 0;
    if (Host()->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
        // The boot ROM's mark column of the 2048-byte page layout.
        if (m_page_size != 2048) ErrorThrow(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = 48;
    }
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MX31>(p, 0); }

void BBMgr_Skip_MX31::SelectBlocks() {
    FlashProgAPI* api = Host();
    for (u32 b = 0; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, b < ReserveFirst() || b >= TopFirst());
}

void BBMgr_Skip_MX31::WrongSignature() { ErrorThrow(40, __LINE__, kFile, nullptr); }

void BBMgr_Skip_MX31::CodeArea(u8* area) {
    const u32 sectors = m_areaBytes / kSector < kCodedSectors ? m_areaBytes / kSector : kCodedSectors;
    for (u32 k = 0; k < sectors; ++k) {
        u8* sec = area + k * kSector;
        const u32 c = u32(ecc::make_ecc_512byte(sec));
        sec[518] = u8(c);
        sec[519] = u8(c >> 8);
        sec[520] = u8(c >> 16);
        const u32 c3 = u32(ecc::make_ecc_3byte(sec + 512));
        sec[521] = u8(c3);
        sec[522] = u8(c3 >> 8);
    }
}

BB_SCHEME_REGISTER(0x86, "Skip_MX31", "BBMgr_Skip_MX31.cpp", BBMgr_Skip_MX31)
