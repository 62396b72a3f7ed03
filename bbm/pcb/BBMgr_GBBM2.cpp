#include "pcb/BBMgr_GBBM2.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_GBBM2";

constexpr PcbScheme::Plan kPlan = [] {
    PcbScheme::Plan p;
    p.file = kFile;
    p.up = 2;    // PCBs 0 and 1 upward from the RBA start
    p.down = 1;  // PCB 2 downward from the device end
    p.unlockedNames = 1;
    p.lockedNames = 2;
    p.osSettings = true;
    return p;
}();
}  // namespace

BBMgr_GBBM2::~BBMgr_GBBM2() {
    if (m_model_dtor_text) dbgprintf("BBMgr_GBBM2: dtor\n");
}

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_GBBM2>(p, 0); }

const PcbScheme::Plan& BBMgr_GBBM2::PlanOf() const { return kPlan; }
const PcbScheme::Plan& BBMgr_GBBM2::ModelPlan() { return kPlan; }

void BBMgr_GBBM2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    u32 k = 0;
    if (!PcbPageOf(block, page, mode, data, ipi, kFile, k)) return;

    if (m_page_size == 512) {
        // The 8-bit plan on either bus; where the table would be, the locked
        // PCB carries the image's own pages.
        if (k == 2 && (page == 2 || page == 3)) {
            BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
            return;
        }
        if (k == 1) {
            ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
            return;
        }
        SmallRecordPage(k == 0, page, false, mode, data);
        return;
    }
    if (m_page_size == 1024) {
        if (k == 1 || page >= 2) {
            ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
            return;
        }
        const u8 kind = page == 0 ? (k == 0 ? kPcbUnlockedHeader : kPcbLockedHeader)
                                  : (k == 0 ? kPcbUnlockedMap : kPcbLockedMap);
        const u8* under = BlankBuf();
        if (k == 2 && page == 0) {
            DATA_MODE_E m = DATA_MODE_SHARED;
            u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
            BadBlockMgr::PageDataGet(block, 0, m, d, ipi);
            if (d[0]) under = d[0];
        }
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* out = LargeRecordPage(s, kind, under);
            // Sectors 2 and 3 are each a blank sector that starts with the
            // map's head (the map's empty second sector, written twice like
            // sectors 0 and 1).
            if (page == 1) SecondPair(out, KindBuf(kind, s), PcbBlockMap::kHeadBytes);
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 2048 || m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0x21, "Samsung GBBM2", "BBMgr_GBBM2.cpp", BBMgr_GBBM2)
