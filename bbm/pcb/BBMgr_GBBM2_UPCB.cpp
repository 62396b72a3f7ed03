#include "pcb/BBMgr_GBBM2_UPCB.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_GBBM2_UPCB";
// Bytes 10 and 11 of a header hold the PCB block it names.
constexpr u32 kHeaderBlockField = 10;
}  // namespace

const char* const BBMgr_GBBM2_UPCB::kLpcbLocationName = "LPCB location in image file";

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() {
    dbgprintf("BBMgr_GBBM2_UPCB: dtor\n");
    OwnDestructorText();
    delete[] m_extra;
}

BadBlockMgr* BBMgr_GBBM2_UPCB::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_GBBM2_UPCB>(p, 0); }

const PcbScheme::Plan& BBMgr_GBBM2_UPCB::PlanOf() const {
    static const Plan plan = [] {
        Plan p = ModelPlan();
        p.x16Spare = kX16SmallPage;  // 512-word pages carry the small-page spare bytes whatever the bus
        p.pcbRead = true;
        return p;
    }();
    return plan;
}

void BBMgr_GBBM2_UPCB::ReadSchemeSettings() {
    FlashProgAPI* api = Host();
    u32 loc = 0;
    SFValueGetPrivate(kLpcbLocationName, &loc, __LINE__, kFile);
    char msg[96];
    switch (loc) {
    case 0: api->EvtLogPost("m_LPCB_Location=0, Next block after UPCB#2"); m_LPCB_Location = 0; break;
    case 1: api->EvtLogPost("m_LPCB_Location=1, Last block of device image"); m_LPCB_Location = 1; break;
    case 2:
        api->EvtLogPost("m_LPCB_Location=2, Last block of device image (DLL handle)");
        m_LPCB_Location = 0;
        break;
    default:
        std::snprintf(msg, sizeof msg, "Error: m_LPCB_Location = %u is larger than 2", loc);
        api->EvtLogPost(msg);
        m_LPCB_Location = 0;
        break;
    }
}

void BBMgr_GBBM2_UPCB::Initialize() {
    // The model reads the layout, allocates the record buffers, reads the
    // location (ReadSchemeSettings, right after its "m_UnlockedAreaStartBlk=..."
    // line and before the layout checks, so a missing location is reported
    // before a bad layout) and runs the layout checks.  Its selection loop
    // is empty here, since the PCB blocks are part of the read range.
    BBMgr_GBBM2::Initialize();
    // The small-page spare bytes need 16 spare bytes on either bus.
    if (m_page_size == 512 && m_spare_sz_bytes < 16) ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    delete[] m_extra;
    m_extra = new (std::nothrow) u8[m_page_sz_bytes];
    if (!m_extra) ErrorThrow(553, __LINE__, kFile, "Out of memory");
    std::memset(m_extra, 0xFF, m_page_sz_bytes);
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    mode = DATA_MODE_SHARED;
    const u64 offset = (u64(block) * m_pages_per_block + page) * m_page_sz_bytes;
    const u64 imageBytes = u64(m_user_blocks) * m_pages_per_block * m_page_sz_bytes;
    if (offset >= imageBytes || page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    const u64 winStart = (u64(ipi.beg_addr_hi) << 32) | ipi.beg_addr;
    u8* p = nullptr;
    if (ipi.beg_data_p && ipi.end_data_p && ipi.end_data_p >= ipi.beg_data_p && offset >= winStart) {
        const u64 winBytes = u64(ipi.end_data_p - ipi.beg_data_p) + 1;
        const u64 rel = offset - winStart;
        if (rel <= winBytes && winBytes - rel >= m_page_sz_bytes) p = ipi.beg_data_p + size_t(rel);
    }
    if (!p) {
        // Outside the window the host delivers the page into the scheme's
        // own page buffer (or points at its copy); never write past the
        // window.  A page it cannot deliver whole is no page to program.
        if (offset > 0xFFFFFFFFull) ErrorThrow(40, __LINE__, kFile, nullptr);
        void* dst = m_extra;
        const u32 got = Host()->ImageDataGet(u32(offset), &dst, m_page_sz_bytes);
        if (got < m_page_sz_bytes || !dst) ErrorThrow(40, __LINE__, kFile, nullptr);
        p = static_cast<u8*>(dst);
    }
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    if (m_LPCB_Location == 1 && block == ImageBlocks() + 2) {
        DATA_MODE_E m = DATA_MODE_SHARED;
        u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
        PageDataGetExtra(m_dev_blocks - 1, page, m, d, ipi);
        data = d[0];
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, ipi);
}

void BBMgr_GBBM2_UPCB::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (m_page_size == 512) {
        // The whole 512-word plan of the model, after this scheme's own
        // checks of the request.
        CheckPageRequest(block, page, data, kFile);
        BBMgr_GBBM2::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    u32 k = 0;
    if (!PcbPageOf(block, page, mode, data, ipi, kFile, k)) return;
    if (m_page_size != 1024 && m_page_size != 2048) {
        if (m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
        dbgprintf("m_page_size = %d\n", int(m_page_size));
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
    }
    if (page >= 2) {
        ServeBlank(DATA_MODE_SHARED, mode, data);
        return;
    }

    const u8 kind = page == 0 ? (k == 2 ? kPcbLockedHeader : kPcbUnlockedHeader)
                              : (k == 2 ? kPcbLockedMap : kPcbUnlockedMap);
    const u8* image = BlankBuf();
    if (page == 0) {
        DATA_MODE_E m = DATA_MODE_SHARED;
        u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
        if (k == 2 && m_LPCB_Location == 1) PageDataGetExtra(m_dev_blocks - 1, 0, m, d, ipi);
        else BadBlockMgr::PageDataGet(ImageBlocks() + k, 0, m, d, ipi);
        image = d[0];
    }
    const bool swap = m_dev_word_size == 2 && !Host()->JobInfoFlagGet(8);
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* out = LargeRecordPage(s, kind, image);
        if (page == 0 && k == 1) {
            // The second copy names the first, so each copy finds the other.
            const u32 other = PcbBlock(0, s);
            for (u32 sec = 0; sec < 2; ++sec) {
                u8* f = out + sec * kSector + kHeaderBlockField;
                f[swap ? 1 : 0] = u8(other);
                f[swap ? 0 : 1] = u8(other >> 8);
            }
        }
        if (page == 1) SecondPair(out, KindBuf(kind, s), PcbBlockMap::kHeadBytes);
        data[s] = out;
    }
}

BB_SCHEME_REGISTER(0x1C, "Samsung GBBM2_UPCB", "BBMgr_GBBM2_UPCB.cpp", BBMgr_GBBM2_UPCB)
