#include "pskip/BBMgr_SG_BBT.h"

#include "os/ose.h"
#include "PskipCommon.h"
#include "pskip/SgBbtPage.h"

namespace {
const char kFile[] = "BBMgr_Skip_SG_BBT";
}  // namespace

BBMgr_SG_BBT::BBMgr_SG_BBT(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                           u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                           u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                           u32 dev_area_size, u32 bb_mark_offset)
    : SgBbtSkip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p, dev_width,
                die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size, bb_mark_offset) {
    CheckPageSize(kFile);
}

BBMgr_SG_BBT::~BBMgr_SG_BBT() {
    dbgprintf("BBMgr_SG_BBT: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    for (auto& m : m_dwBlockMap) pskip::FreeHost(api, m);
    m_pWorkBuf = nullptr;
}

BadBlockMgr* BBMgr_SG_BBT::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_SG_BBT>(p, 0); }

const char* BBMgr_SG_BBT::File() const { return kFile; }

void BBMgr_SG_BBT::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    CheckTableRoom();
    for (auto& m : m_dwBlockMap)
        if (!m) m = pskip::AllocMap(api, m_dev_blocks, __LINE__, kFile);
    TakeTableBlocks(api);
}

bool BBMgr_SG_BBT::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32* map = m_dwBlockMap[s];
        if (!map) ErrorThrow(32, __LINE__, kFile, "assert failed: m_dwBlockMap[s] != NULL");
        pskip::FillUnmapped(map, m_dev_blocks);
        // The l-th good block from block 0; a socket whose bad blocks push
        // it past the device has no block for it.
        const u32 n = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
        for (u32 l = 0; l < n; ++l) pskip::MapSet(map, m_dev_blocks, l, SkipBlock(s, l, 0));
    }
    return sgbbt::FinishTables(*this, Host(), m_dwBlockMap, m_dev_blocks, m_pWorkBuf, m_dwPageBytes,
                               m_dwMainBytes);
}

void BBMgr_SG_BBT::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : pskip::kUnmapped;
        m_dwPhys[s] = phys[s];
    }
}

void BBMgr_SG_BBT::NAND_m_Ecc1Calculate(const u8* data, u8* result, u32 length) {
    const u16 w = sgbbt::Ecc1(data, length);
    result[0] = u8(w >> 8);
    result[1] = u8(w);
}

u32 BBMgr_SG_BBT::SwapDWORD(u32 v, bool swap) {
    return swap ? ((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24)) : v;
}

BB_SCHEME_REGISTER(0xE3, "Skip_SG_BBT", "BBMgr_Skip_SG_BBT.cpp", BBMgr_SG_BBT)
