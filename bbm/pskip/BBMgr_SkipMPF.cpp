#include "pskip/BBMgr_SkipMPF.h"

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition";
}

BBMgr_SkipMPF::BBMgr_SkipMPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                             u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                             u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_part(28),
      m_pSpecialBBmark(nullptr),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_SkipMPF::~BBMgr_SkipMPF() {
    dbgprintf("BBMgr_SkipMPF: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
    pskip::FreeHost(api, m_pSpecialBBmark);
}

BadBlockMgr* BBMgr_SkipMPF::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_SkipMPF>(p, 0); }

void BBMgr_SkipMPF::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_part.ReadSettings(*this, api, m_dev_blocks, m_pages_per_block, kFile, 0);
    m_part.DeselectSpareTails(api, 0);
    m_part.DeselectOutside(api, m_dev_blocks);
    api->SectorSelApply();
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);
    // Built once: a second Initialize keeps the table of the first.
    if (!m_pSpecialBBmark) m_pSpecialBBmark = SmpBuildMarkTable(api, m_page_size, m_dev_word_size, kFile);
}

void BBMgr_SkipMPF::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
}

u32 BBMgr_SkipMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF::MapBlocks() {
    return m_part.MapBlocks(*this, Host(), m_dwBlockMap, m_dev_blocks, kFile,
                            "Not enough blocks in partition %d on DUT%d \n", nullptr);
}

bool BBMgr_SkipMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // A partition check that leaves no socket must stop the job like the
    // base checks do, not let it go on with nothing to program.
    return MapBlocks();
}

bool BBMgr_SkipMPF::HasSpecialBBmark() { return true; }
u16* BBMgr_SkipMPF::GetSpecialBBmark() { return m_pSpecialBBmark; }

BB_SCHEME_REGISTER(0x42, "Skip with Partition style", "BBMgr_Skip_Partition.cpp", BBMgr_SkipMPF)
