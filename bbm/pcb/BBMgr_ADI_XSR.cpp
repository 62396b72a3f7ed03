#include "pcb/BBMgr_ADI_XSR.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_ADI_XSR";
const char kBootName[] = "BootCode SizeBlock";

constexpr PcbScheme::Plan kPlan = [] {
    PcbScheme::Plan p = PcbScheme::SixBlockPlan();
    p.file = kFile;
    p.kinds = kPcbEmptyMap + 1;
    p.lockedNames = 5;
    p.tableVersion = PcbPartTable::kVersion10;
    p.bootBlocks = BBMgr_ADI_XSR::kBootBlocks;
    p.pcbRead = true;
    p.knownPagesOnly = true;
    return p;
}();
}  // namespace

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

BadBlockMgr* BBMgr_ADI_XSR::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_ADI_XSR>(p, 0); }

const PcbScheme::Plan& BBMgr_ADI_XSR::PlanOf() const { return kPlan; }

void BBMgr_ADI_XSR::InitializePartInfo() {
    ReadPartitionList();
    SetPartitionCount(m_parts.read);
}

void BBMgr_ADI_XSR::Initialize() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    InitializePartInfo();
    PcbScheme::Initialize();
}

void BBMgr_ADI_XSR::ReadReservedArea(u32 unlocked, u32 rbaCount) {
    FlashProgAPI* api = Host();
    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    SFValueGetPrivate(kBootName, &m_dwBootLoaderBlks, __LINE__, kFile);
    char msg[128];
    std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u m_dwBootLoaderBlks = %u", m_usRBAStartNo,
                  m_usRBABlkAmount, m_dwBootLoaderBlks);
    api->EvtLogPost(msg);
    m_UnlockedAreaStartBlk = unlocked;
    std::snprintf(msg, sizeof msg, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
    api->EvtLogPost(msg);
    // The boot area below block 8 is handled by skipping, so the replacement
    // rules see the locked area start at block 8.
    m_usUBAStartNo = kBootBlocks;

    if (m_usRBABlkAmount != rbaCount) ErrorThrow(553, __LINE__, kFile, "RBA block number does not match");
    if (m_user_blocks > m_dev_blocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrImageBlocks);
    if (u64(m_usRBAStartNo) + m_usRBABlkAmount > m_dev_blocks)
        ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrRbaSize);
    if (m_UnlockedAreaStartBlk < kBootBlocks) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrUnlockedBelowUba);
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) ErrorThrow(553, __LINE__, kFile, RbaLayout::kErrUnlockedInRba);
    if (m_dwBootLoaderBlks >= kBootBlocks)
        ErrorThrow(553, __LINE__, kFile, "bootloader block size overlaps with XSR area");
    // The PCB blocks are the logical blocks right after the image, and the
    // image keeps every block's own number: an image reaching into the RBA
    // would be written over the PCB and replacement blocks.
    if (m_usRBABlkAmount > m_user_blocks || m_user_blocks - m_usRBABlkAmount > m_usRBAStartNo)
        ErrorThrow(553, __LINE__, kFile, "Image blks overlap with RBA area");
    ImageCount = m_user_blocks - m_usRBABlkAmount;
}

void BBMgr_ADI_XSR::SelectPcbBlocks() {
    // Program only the boot code, the image and the six PCB blocks.
    FlashProgAPI* api = Host();
    for (u32 b = m_dwBootLoaderBlks; b < kBootBlocks; ++b) api->SectorSelSet(1, b, false);
    for (u32 b = ImageCount; b < ImageCount + PcbBlocks(); ++b) api->SectorSelSet(1, b, true);
    for (u32 b = ImageCount + PcbBlocks(); b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool none = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = m_bb_listed[s];
        char msg[160];
        if (n > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %u, on DUT%u, max allowed is %u \n", n, 4 - s,
                          m_blk_bad_max);
        } else {
            u32 boot = 0;
            for (u32 i = 0; i < n; ++i)
                if (m_bb_table[s][i].bad_block < kBootBlocks) ++boot;
            if (boot <= kBootBlocks - m_dwBootLoaderBlks) continue;
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks in BootLoader Area on the device need:%u blocks of padding "
                          "on DUT%u \n",
                          boot, 4 - s);
        }
        if (FailSocketBadBlocks(s, msg)) none = true;
    }
    if (none) return true;
    return PCBBufferGenerate() != 0;
}

void BBMgr_ADI_XSR::BlockNumTranslate(u32 L, u32* phys) {
    if (L > NumBlocksProgGet()) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (L < kBootBlocks && L < ImageCount) {
        // Boot code: the L-th good block counted from block 0.
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u64 p = L, lower = 0;
            for (;;) {
                u32 n = 0;
                for (u32 i = 0; i < m_bb_listed[s]; ++i) {
                    const u32 b = m_bb_table[s][i].bad_block;
                    if (b >= lower && b <= p && b != 0) ++n;
                }
                if (n == 0) break;
                lower = p + 1;
                p += n;
            }
            if (p >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "effective block number exceeds device size");
            phys[s] = u32(p);
        }
        return;
    }
    if (L >= ImageCount) {
        // The PCB blocks follow the image as logical blocks, as PageDataGet
        // and the block counts number them.
        const u32 k = L - ImageCount;
        if (k >= PcbBlocks()) ErrorThrow(40, __LINE__, kFile, nullptr);
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_pcb_block[k][s];
        return;
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 p = RbaReplacementOf(m_bb_table[s], m_bb_listed[s], L);
        if (p >= m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "effective block number exceeds device size");
        phys[s] = p;
    }
}

void BBMgr_ADI_XSR::WriteRecord(u8 kind, u32 s, u8* b) {
    if (kind == kPcbEmptyMap) std::memcpy(b, PcbBlockMap::kMagic, sizeof PcbBlockMap::kMagic);
    else PcbScheme::WriteRecord(kind, s, b);
}

u32 BBMgr_ADI_XSR::SectorCode(const u8* sector, u8* code) const {
    PcbSpareLayout::EccRot3(sector, code);
    return 3;
}

void BBMgr_ADI_XSR::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    // The map page's sectors 2 and 3: the empty map record, in its own
    // spare group.
    SixBlockPageDataGet(block, page, mode, data, ipi, kFile, kPcbEmptyMap, kSector);
}

BB_SCHEME_REGISTER(0xAC, "XSR with ADI solution", "BBMgr_ADI_XSR.cpp", BBMgr_ADI_XSR)
