#include "cust/BBMgr_Skip_MX51.h"

#include <cstdio>
#include <cstring>

#include "ecc/Imx51BchEcc.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MX51";
// Two 538-byte chunks of the structure carry the code: 524 protected
// bytes, then 14 code bytes.
constexpr u32 kChunk = 538;
constexpr u32 kProtected = 524;
const u8 kBadt[4] = {0x42, 0x41, 0x44, 0x54};  // "BADT"
}  // namespace

BBMgr_Skip_MX51::BBMgr_Skip_MX51(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                 u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                 u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset)
    : ImxDpsSkip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset, kFile, 4, 26),
      m_mark(nullptr),
      m_badt_block(kNoBlock) {
    u32 v = 0;
    if (Host()->SFValueGet("Bad Block Marker Offset", &v) && (v == 0 || v == 2 || v == 3)) {
        // The boot ROM's mark columns of the 4096-byte page layout.
        if (m_page_size != 4096) ErrorThrow(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = v == 0 ? 0 : v == 2 ? 96 : 183;
    }
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    if (m_mark && m_flash_api_p) m_flash_api_p->MemFree(m_mark);
    m_mark = nullptr;
}

BadBlockMgr* BBMgr_Skip_MX51::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MX51>(p, 0); }

void BBMgr_Skip_MX51::CheckGeometry() {
    if (m_mainarea_sz_bytes != 4096 || m_spare_sz_bytes != 224) {
        dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
        ErrorThrow(40, __LINE__, kFile, nullptr);
    }
}

void BBMgr_Skip_MX51::Initialize() {
    ImxDpsSkip::Initialize();
    FlashProgAPI* api = Host();
    u32 valid = 0, column = 0;
    api->SFValueGet("Special BB Mark Valid", &valid);
    api->SFValueGet("Bad Block Marker Offset", &column);
    u16 code = 0;
    if (m_dev_width == 8) code = 3;
    else if (m_dev_width == 16) code = 1;
    else ErrorThrow(553, __LINE__, kFile, "device data width specified neither 16 nor 8!?");
    // The table has room for 199 codes before its end code.
    if (valid && column >= kMarkCodes - 1)
        ErrorThrow(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
    m_mark = static_cast<u16*>(api->MemAlloc(kMarkCodes * sizeof(u16)));
    if (!m_mark) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
    for (u32 i = 0; i < kMarkCodes; ++i) m_mark[i] = 0;
    m_mark[kMarkCodes - 1] = 15;
    m_mark[0] = code;
    if (m_page_size == (m_dev_width == 8 ? 512u : 256u)) m_mark[5] = code;
    if (valid) m_mark[column] = code;
}

void BBMgr_Skip_MX51::SelectBlocks() {
    FlashProgAPI* api = Host();
    const u32 n = m_dev_blocks;
    // The allowance below the top four blocks is never programmed.  The
    // block at its start, the one the structure's block word names, stays
    // as the job selected it: on a socket whose bad blocks fill the whole
    // allowance it lands on the lowest top block, and that socket (only)
    // fails when the structure is programmed there.
    for (u32 b = ReserveFirst() + 1; b < TopFirst(); ++b) api->SectorSelSet(1, b, false);
    for (u32 b = TopFirst() + 1; b < n; ++b) api->SectorSelSet(1, b, true);
}

void BBMgr_Skip_MX51::WrongSignature() {
    Host()->EvtLogPost("Wrong DPS Signature in data file");
    dbgprintf("Wrong DPS Signature.\n");
    ErrorThrow(40, __LINE__, kFile, nullptr);
}

void BBMgr_Skip_MX51::EntriesRead() {
    for (u32 k = 1; k < kEntries; ++k)
        if (m_entry_block[k] == 0 && m_entry_block[k - 1] != 0) m_badt_block = m_entry_block[k - 1];
    // The list page is written into that block's first page: it must be an
    // image block the scheme places outside the structure itself.
    if (m_badt_block != kNoBlock && m_badt_block >= ReserveFirst())
        ErrorThrowF(553, __LINE__, kFile, "BADT block %u outside the image", unsigned(m_badt_block));
}

void BBMgr_Skip_MX51::PatchArea(u8* area) {
    Put32(area + PhysOffset(40), 0xCB000002u);
    Put32(area + PhysOffset(56), 1);
    Put32(area + PhysOffset(60), 1);
}

void BBMgr_Skip_MX51::CodeArea(u8* area) {
    for (u32 c = 0; c < 2; ++c) {
        u8* chunk = area + c * kChunk;
        ecc::ECC_Skip_MX51_14BYTE(chunk, chunk + kProtected);
    }
}

void BBMgr_Skip_MX51::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    ImxDpsSkip::PageDataGet(block, page, mode, data, ipi);
    if (block != m_badt_block || page != 0) return;
    u8* image = data[0];
    if (!image) return;
    FlashProgAPI* api = Host();
    u8* out[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    // A socket already out of the job is not failed again on every
    // request of the page.
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* p = m_page_buf[s];
        std::memcpy(p, image, m_page_bytes);
        out[s] = p;
        const u32 count = m_bb_listed[s];
        if (count == 0 || !(active & (1u << s))) continue;
        for (u32 i = 0; i < 4; ++i) {
            if (p[i] == kBadt[i]) continue;
            char msg[64];
            std::snprintf(msg, sizeof msg, "BBT Signature is not correct in SKT%d", int(4 - s));
            api->EvtLogPost(msg);
            if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 1)) {
                mode = DATA_MODE_PER_SOCKET;
                for (u32 k = 0; k < kMaxSockets; ++k) data[k] = out[k];
                return;
            }
        }
        Put32(p + 4, count);
        const u32 room = (kProtected - 8) / 4;
        const BadBlkTable* t = BadBlockTableOf(s);
        for (u32 i = 0; i < count && i < room; ++i) Put32(p + 8 + 4 * i, t[i].bad_block);
        ecc::ECC_Skip_MX51_14BYTE(p, p + kProtected);
    }
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = out[s];
}

BB_SCHEME_REGISTER(0xB1, "Skip_MX51", "BBMgr_Skip_MX51.cpp", BBMgr_Skip_MX51)
