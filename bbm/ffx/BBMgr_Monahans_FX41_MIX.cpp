// Scheme 0xEC "Monahans_FX41_MIX" (see BBMgr_Monahans_FX41_MIX.h).
#include "ffx/BBMgr_Monahans_FX41_MIX.h"

#include <cstdio>
#include <string>

#include "ffx/Ffx3MapScheme.h"
#include "os/ose.h"
#include "reloc/NrTableScheme.h"

namespace {
const char kFile[] = "BBMgr_Monahans_FX41_MIX.cpp";
constexpr int kMonahansId = 0x6C;
constexpr int kFx41Id = 0xD2;
// The first spare bytes of the FlashFX map pages, as the target expects them.
const u8 kMapSpareHead[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
}  // namespace

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
    dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
    if (m_monahans_bbm) m_monahans_bbm->DeleteObj();
    m_monahans_bbm = nullptr;
    if (m_fx41_bbm) m_fx41_bbm->DeleteObj();
    m_fx41_bbm = nullptr;
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Monahans_FX41_MIX>(p, 0);
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int uniqueId) {
    FlashProgAPI* api = Host();
    BBQueryFn query = nullptr;
    if (!GetBBSchemeCallBack(uniqueId, &query)) {
        char text[64];
        std::snprintf(text, sizeof text, "%s ID=0x%2X", "Unsupported ", unsigned(uniqueId));
        ErrorThrow(553, __LINE__, kFile, text);
    }
    const char* name = nullptr;
    if (!BBSchemeGetName(query, &name)) ErrorThrow(553, __LINE__, kFile, "Error, BBM not contructed");
    api->EvtLogPost((std::string("Bad blocking scheme = ") + name).c_str());
    BadBlockMgr* scheme = nullptr;
    if (!BBSchemeContruct(query, params, &scheme) || !scheme)
        ErrorThrow(553, __LINE__, kFile, "Error, BBM not contructed");
    return scheme;
}

BadBlockMgr::BB_SCHEME_PARAMS BBMgr_Monahans_FX41_MIX::Record(u32 devBlocks, u32 userBlocks) const {
    BB_SCHEME_PARAMS p{};
    p.dev_blocks = devBlocks;
    p.user_blocks = userBlocks;
    p.pages_per_block = m_pages_per_block;
    p.blk_bad_max = m_blk_bad_max;
    p.page_size = m_page_size;
    p.spare_size = m_spare_sz;
    p.flash_api_p = m_flash_api_p;
    p.dev_width = u8(m_dev_width);
    p.die_area_start = m_die_area_start;
    p.die_data_start = m_die_data_start;
    p.die_area_end = m_die_area_end;
    p.die_data_end = m_die_data_end;
    p.dev_area_size = m_dev_area_size;
    return p;
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
    dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", int(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != 2048)
        ErrorThrow(553, __LINE__, kFile, "Only 2048 page devices supportted by this BBM now");
    FlashProgAPI* api = Host();
    m_monahans_blocks = 6;
    api->SFValueGet("MONFX41_MIX: Monahans blocks", &m_monahans_blocks);
    m_reserved_blocks = m_monahans_blocks - 1;
    api->SFValueGet("MON: Number of Reserved blocks", &m_reserved_blocks);
    char msg[160];
    std::snprintf(msg, sizeof msg,
                  "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                  "BB(at the end of the chip)\n",
                  int(m_monahans_blocks), int(m_reserved_blocks));
    api->EvtLogPost(msg);

    const u32 M = m_monahans_blocks, R = m_reserved_blocks;
    if (!m_monahans_bbm) {
        BB_SCHEME_PARAMS p = Record(m_dev_blocks, m_user_blocks);
        m_monahans_bbm = Construct(&p, kMonahansId);
    }
    if (!m_fx41_bbm) {
        // The FlashFX part needs blocks of its own between the two Monahans
        // areas; without them its sizes would wrap around.
        if (u64(M) + R >= m_dev_blocks || u64(M) + R >= m_user_blocks)
            ErrorThrow(553, __LINE__, kFile, "Monahans blocks and reserved blocks leave no FlashFX area");
        BB_SCHEME_PARAMS p = Record(m_dev_blocks - (R + M), m_user_blocks - (R + M));
        m_fx41_bbm = Construct(&p, kFx41Id);
    }
    if (!m_monahans_bbm) ErrorThrow(553, __LINE__, kFile, "Monahans not contructed");
    // Which blocks the job programs is known here, once the FlashFX part has
    // laid itself out: the Monahans part leaves that check to us.
    auto* monahans = dynamic_cast<NrTableScheme*>(m_monahans_bbm);
    if (monahans) monahans->ReserveCheckedByOwner();
    m_monahans_bbm->Initialize();
    m_monahans_bbm->NewImageDataNotify();
    if (!m_fx41_bbm) ErrorThrow(553, __LINE__, kFile, "FX41 not contructed");
    m_fx41_bbm->Initialize();
    m_fx41_bbm->NewImageDataNotify();
    // The Monahans blocks and the FlashFX image run from block 0 up, and the
    // FlashFX reserved area with its map blocks ends right below the
    // Monahans reserve's usual place; a Monahans reserve moved down must
    // stay clear of both, or a replacement would land on one of their
    // blocks.
    if (auto* part = dynamic_cast<Ffx3MapScheme*>(m_fx41_bbm); monahans && part) {
        const u64 front = u64(M) + part->BMPLogicalBlock();
        if (front) monahans->CheckReserveClear(0, u32(front - 1));
        monahans->CheckReserveClear(M + part->RBAStart(), m_dev_blocks - R - 1);
    }

    const u32 first = FirstMapBlock();
    api->SectorSelSet(1, first, true);
    api->SectorSelSet(1, first + 1, true);
    api->SectorSelApply();
}

u32 BBMgr_Monahans_FX41_MIX::FirstMapBlock() {
    if (!m_fx41_bbm) ErrorThrow(32, __LINE__, kFile, "not intialized");
    return m_monahans_blocks + m_fx41_bbm->NumBlocksProgGet() - 2;
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
    if (!m_fx41_bbm) ErrorThrow(32, __LINE__, kFile, "not intialized");
    u64 n = u64(m_monahans_blocks) + m_fx41_bbm->NumBlocksProgGet();
    if (n > m_dev_blocks) n = m_dev_blocks;
    if (n > m_user_blocks) n = m_user_blocks;
    return u32(n);
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (!m_monahans_bbm || !m_fx41_bbm) ErrorThrow(32, __LINE__, kFile, "not intialized");
    for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = logical;
    const u32 M = m_monahans_blocks;
    if (logical < M) {
        m_monahans_bbm->BlockNumTranslate(logical, phys);
    } else if (u64(logical) + m_reserved_blocks < m_dev_blocks) {
        m_fx41_bbm->BlockNumTranslate(logical - M, phys);
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] += M;
        if (logical >= FirstMapBlock())
            dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", int(logical), int(phys[0]));
    } else {
        ErrorThrow(553, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    }
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                          ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    if (block >= NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    const u32 first = FirstMapBlock();
    if (block < first || page != 0) {
        m_monahans_bbm->PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (u64(block) + m_reserved_blocks >= m_dev_blocks)
        ErrorThrow(553, __LINE__, kFile, "PageDataGet() block_num over range!");
    m_fx41_bbm->PageDataGet(block - m_monahans_blocks, 0, mode, data, ipi);
    const u32 B = m_mainarea_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // The map pages are the FlashFX scheme's per-socket buffers; one it
        // leaves out stays unprogrammed.
        u8* p = data[s];
        if (!p || (mode == DATA_MODE_SHARED && s > 0)) continue;
        for (u32 i = 0; i < sizeof kMapSpareHead && B + i < m_page_sz_bytes; ++i) p[B + i] = kMapSpareHead[i];
    }
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(u16 socketMask, u32 block) {
    const int own = BadBlockMgr::ReportBadBlock(socketMask, block);
    if (own) return own;
    if (!m_monahans_bbm || !m_fx41_bbm) ErrorThrow(32, __LINE__, kFile, "not intialized");
    int r = m_monahans_bbm->ReportBadBlock(socketMask, block);
    if (block >= m_monahans_blocks && u64(block) + m_reserved_blocks < m_dev_blocks)
        r = m_fx41_bbm->ReportBadBlock(socketMask, block - m_monahans_blocks);
    return r;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_monahans_bbm || !m_fx41_bbm) ErrorThrow(32, __LINE__, kFile, "not intialized");
    m_monahans_bbm->NewDevicesNotify();
    m_fx41_bbm->NewDevicesNotify();
}

bool BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (!m_monahans_bbm || !m_fx41_bbm) ErrorThrow(32, __LINE__, kFile, "not intialized");
    if (m_monahans_bbm->BadBlocksReadNotify()) return true;
    return m_fx41_bbm->BadBlocksReadNotify();
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block) {
    return block < int(m_monahans_blocks) ? 0 : 15;
}

BB_SCHEME_REGISTER(0xEC, "Monahans_FX41_MIX", "BBMgr_Monahans_FX41_MIX.cpp", BBMgr_Monahans_FX41_MIX)
