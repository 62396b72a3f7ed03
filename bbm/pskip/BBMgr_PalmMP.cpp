#include "pskip/BBMgr_PalmMP.h"

#include <cstdio>

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Palm_MultiPartition";
}

BBMgr_PalmMP::BBMgr_PalmMP(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                           u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                           u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                           u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset),
      m_dwBootCodeMaxBB(0),
      m_dwTokensMaxBB(0),
      m_dwTokensPhyStartBlock(0),
      m_dwOSImagePhyStartBlock(0) {
    dbgprintf("BBMgr_PalmMP: contruct\n");
}

BBMgr_PalmMP::~BBMgr_PalmMP() { dbgprintf("BBMgr_PalmMP: dtor\n"); }

BadBlockMgr* BBMgr_PalmMP::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_PalmMP>(p, 0); }

void BBMgr_PalmMP::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    if (!api->SFValueGet("PMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'PMP: BootCode Parition MaxBB'");
    if (!api->SFValueGet("PMP: Tokens Parition MaxBB", &m_dwTokensMaxBB))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'PMP: Tokens Parition MaxBB'");
    if (!api->SFValueGet("PMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock))
        ErrorThrow(553, __LINE__, kFile, "Missed PMP: Tokens Parition Physical Block starts'");
    if (!api->SFValueGet("PMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock))
        ErrorThrow(553, __LINE__, kFile, "Missed PMP: OS Image Parition Physical Block starts'");
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock)
        ErrorThrow(553, __LINE__, kFile, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    // The partitions must lie in the device in their order: otherwise the
    // tokens check below runs on a wrapped size and the partitions overlap.
    if (m_dwOSImagePhyStartBlock < m_dwTokensPhyStartBlock)
        ErrorThrow(553, __LINE__, kFile, "ERROR: m_dwOSImagePhyStartBlock<m_dwTokensPhyStartBlock");
    if (m_dwOSImagePhyStartBlock >= m_dev_blocks)
        ErrorThrow(553, __LINE__, kFile, "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks");
    if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock)
        ErrorThrow(553, __LINE__, kFile,
                   "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");

    for (u32 b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        api->SectorSelSet(1, b, false);
    for (u32 b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        api->SectorSelSet(1, b, false);
    api->SectorSelApply();
    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", int(m_dwBootCodeMaxBB), int(m_dwTokensMaxBB),
              int(m_dwTokensPhyStartBlock), int(m_dwOSImagePhyStartBlock));
}

bool BBMgr_PalmMP::InReserve(u32 l) const {
    return (l >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB && l < m_dwTokensPhyStartBlock) ||
           (l >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB && l < m_dwOSImagePhyStartBlock);
}

void BBMgr_PalmMP::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (InReserve(logical)) {
        // A reserve block takes the highest block that is good everywhere.
        u64 top = m_dev_blocks;
        bool found = false;
        while (top-- > 0) {
            bool anyBad = false;
            for (u32 s = 0; s < kMaxSockets && !anyBad; ++s) anyBad = IsListedBad(s, u32(top));
            if (!anyBad) {
                found = true;
                break;
            }
        }
        if (!found || NumBlocksProgGet() > top)
            ErrorThrow(553, __LINE__, kFile, "Too many BadBlocks ERROR: Please use another chip to load!");
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = u32(top);
        return;
    }
    const u32 base = logical < m_dwTokensPhyStartBlock     ? 0
                     : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                          : m_dwOSImagePhyStartBlock;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 p = SkipBlock(s, logical, base);
        if (p < m_dev_blocks) {
            phys[s] = p;
        } else if (active & (1u << s)) {
            ErrorThrow(40, __LINE__, kFile, nullptr);
        } else {
            // A socket out of the job must not stop the others' job.
            phys[s] = pskip::kUnmapped;
        }
    }
}

u32 BBMgr_PalmMP::NumBlocksProgGet() {
    const u64 n = u64(m_dev_blocks) - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    const u64 limit = m_dev_blocks > m_blk_bad_max ? n : u64(m_dwTokensMaxBB) + m_dwBootCodeMaxBB;
    return m_user_blocks < limit ? m_user_blocks : u32(limit);
}

u32 BBMgr_PalmMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PalmMP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    FlashProgAPI* api = Host();
    bool answer = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        char msg[120];
        msg[0] = '\0';
        const pskip::BadList bad(*this, s);
        if (m_bb_listed[s] > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          int(m_bb_listed[s]), int(SocketNumChange(s + 1)), int(m_blk_bad_max));
        } else {
            const u32 boot = m_dwTokensPhyStartBlock ? bad.CountIn(0, m_dwTokensPhyStartBlock - 1) : 0;
            const u32 tokens = m_dwOSImagePhyStartBlock > m_dwTokensPhyStartBlock
                                   ? bad.CountIn(m_dwTokensPhyStartBlock, m_dwOSImagePhyStartBlock - 1)
                                   : 0;
            if (boot > m_dwBootCodeMaxBB)
                std::snprintf(msg, sizeof msg, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                              int(boot), int(s));
            else if (tokens > m_dwTokensMaxBB)
                std::snprintf(msg, sizeof msg, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                              int(m_dwTokensMaxBB), int(s));
        }
        if (msg[0] && pskip::FailSocket(api, s, msg)) answer = true;
    }
    return answer;
}

BB_SCHEME_REGISTER(0x5D, "Palm MultiPartition", "BBMgr_Palm_MultiPartition.cpp", BBMgr_PalmMP)
