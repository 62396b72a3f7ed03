#include "cust/BBMgr_Skip_DPS.h"

#include <cstring>

#include "ecc/ImxHammingEcc.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_DPS";
constexpr u32 kTopBlocks = 4;
constexpr u32 kSector = 528;
constexpr u32 kSectors = 4;
// Main-area offsets of the structure's fields; the physical page puts the
// 16 spare bytes of a sector after each 512 data bytes.
constexpr u32 kOfsBlockWord = 52;
constexpr u32 kOfsBadCount = 68;
constexpr u32 kOfsEntries = 96;
constexpr u32 kEntryStride = 48;
constexpr u32 kOfsBlock = 8;
constexpr u32 kEntries = 16;
// Entries that may take part in the increasing run remapped forward.
constexpr u32 kRunMax = 14;
constexpr u32 kNoBlock = 0xFFFFFFFFu;

u32 Phys(u32 logical) { return logical + (logical / 512u) * 16u; }
u32 Get32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
void Put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
}  // namespace

BBMgr_Skip_DPS::~BBMgr_Skip_DPS() {
    dbgprintf("BBMgr_Skip_DPS: dtor\n");
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api && m_page_buf[s]) api->MemFree(m_page_buf[s]);
        m_page_buf[s] = nullptr;
    }
    if (api && m_mark) api->MemFree(m_mark);
    m_mark = nullptr;
}

BadBlockMgr* BBMgr_Skip_DPS::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_DPS>(p, 0); }

void BBMgr_Skip_DPS::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    if (m_dev_width != 8) ErrorThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    // The structure and its four coded sectors fill a 2048 + 64-byte page;
    // a smaller page would put them beyond the buffer.
    if (m_page_sz_bytes < kSectors * kSector)
        ErrorThrow(553, __LINE__, kFile, "DPS page layout needs pages of 2048 + 64 bytes");
    // The four top blocks and the allowance must lie inside the device, or
    // the counts below wrap.
    if (m_dev_blocks < m_blk_bad_max + kTopBlocks || NumBlocksProgGet() < kTopBlocks)
        ErrorThrow(553, __LINE__, kFile, "Device too small for the DPS layout");

    m_mark = static_cast<u16*>(api->MemAlloc(kMarkCodes * sizeof(u16)));
    if (!m_mark) ErrorThrow(553, __LINE__, kFile, "Allocation of DPS Failed.");
    for (u32 i = 0; i < kMarkCodes; ++i) m_mark[i] = 0;
    m_mark[0] = 3;
    m_mark[53] = 3;
    m_mark[54] = 15;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_page_buf[s] = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!m_page_buf[s]) ErrorThrow(553, __LINE__, kFile, "Allocation of DPS Failed.");
    }
}

u32 BBMgr_Skip_DPS::NumBlocksProgGet() {
    const u32 room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_user_blocks < room ? m_user_blocks : room;
}

u32 BBMgr_Skip_DPS::NumBlocksReadGet() {
    const u32 p = NumBlocksProgGet();
    return p > kTopBlocks ? p - kTopBlocks : 0;
}

u32 BBMgr_Skip_DPS::MapForward(u32 socket, u32 v) const {
    const BadBlkTable* t = m_bb_table[socket];
    if (!t) return v;
    for (u32 i = 0; i < m_bb_listed[socket]; ++i)
        if (t[i].bad_block <= v) ++v;
    return v;
}

u32 BBMgr_Skip_DPS::MapDown(u32 socket, u32 v) const {
    const BadBlkTable* t = m_bb_table[socket];
    if (!t) return v;
    for (u32 i = m_bb_listed[socket]; i-- > 0;) {
        if (t[i].bad_block < v) continue;
        // Below block 0 there is nothing to land on.
        if (v == 0) return kNoBlock;
        --v;
    }
    return v;
}

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logical, u32* phys) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u32 p = NumBlocksProgGet();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    if (logical + kTopBlocks < p || p < kTopBlocks) {
        SkipTranslate(logical, phys, start, active, kFile);
        return;
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // Logical blocks past the programmed count would land beyond the
        // device end.
        const u32 top = logical < p ? MapDown(s, m_dev_blocks - (p - logical)) : kNoBlock;
        phys[s] = top;
        if (top >= m_dev_blocks && (active & (1u << s))) ErrorThrow(40, __LINE__, kFile, nullptr);
    }
}

void BBMgr_Skip_DPS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    const u32 p = NumBlocksProgGet();
    if (page != 0 || block >= p || block + kTopBlocks < p || !m_page_buf[0]) return;
    const u8* image = data[0];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* b = m_page_buf[s];
        std::memcpy(b, image, m_page_sz_bytes);
        Put32(b + Phys(kOfsBlockWord), MapForward(s, Get32(b + Phys(kOfsBlockWord))));
        Put32(b + Phys(kOfsBadCount), m_bb_listed[s]);
        u32 w[kEntries];
        for (u32 k = 0; k < kEntries; ++k) w[k] = Get32(b + Phys(kOfsEntries + kEntryStride * k + kOfsBlock));
        // Only the leading run of increasing block words names image
        // blocks; the words after it are the boot ROM's own.
        u32 run = 1;
        while (run < kRunMax && w[run] > w[run - 1]) ++run;
        for (u32 k = 0; k < run; ++k) w[k] = MapForward(s, w[k]);
        w[kEntries - 1] = MapDown(s, w[kEntries - 1]);
        for (u32 k = 0; k < kEntries; ++k) Put32(b + Phys(kOfsEntries + kEntryStride * k + kOfsBlock), w[k]);
        for (u32 k = 0; k < kSectors; ++k) {
            u8* sec = b + k * kSector;
            const u32 c = u32(ecc::make_ecc_512byte(sec));
            sec[518] = u8(c);
            sec[519] = u8(c >> 8);
            sec[520] = u8(c >> 16);
        }
        data[s] = b;
    }
    mode = DATA_MODE_PER_SOCKET;
}

void BBMgr_Skip_DPS::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    DATA_MODE_E mode = DATA_MODE_SHARED;
    u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(block, page, mode, d, ipi);
    data = d[0];
}

BB_SCHEME_REGISTER(0x54, "Skip with DPS", "BBMgr_Skip_DPS.cpp", BBMgr_Skip_DPS)
