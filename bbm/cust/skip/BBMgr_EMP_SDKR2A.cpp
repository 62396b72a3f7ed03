#include "cust/skip/BBMgr_EMP_SDKR2A.h"

#include <cstdio>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_EMP_SDKR2A";
const u16 kMarkCodes[] = {3, 3, 0, 0, 0, 3, 15};
}  // namespace

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() { dbgprintf("BBMgr_EMP_SDKR2A: dtor\n"); }

BadBlockMgr* BBMgr_EMP_SDKR2A::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_EMP_SDKR2A>(p, 0); }

const char* BBMgr_EMP_SDKR2A::File() const { return kFile; }

void BBMgr_EMP_SDKR2A::Initialize() {
    BadBlockMgr::Initialize();
    if (m_pSpecialBBmark) return;
    u16* t = static_cast<u16*>(Host()->MemAlloc(kMarkEntries * sizeof(u16)));
    m_pSpecialBBmark = t;
    if (!t) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        ErrorThrow(553, __LINE__, kFile, "device\tdata width specified niether 16\tnor\t8!?");
    // The same table on both bus widths; the last two entries stay unused.
    for (u32 i = 0; i < kMarkEntries; ++i) t[i] = 0;
    for (u32 i = 0; i < sizeof kMarkCodes / sizeof kMarkCodes[0]; ++i) t[i] = kMarkCodes[i];
}

bool BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    FlashProgAPI* api = Host();
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_bb_table[s]) continue;
        for (u32 i = 0; i < m_bb_listed[s]; ++i) {
            const u32 b = m_bb_table[s][i].bad_block;
            const char* fmt = nullptr;
            if (b == 0) fmt = "\tMBBS block of DUT%u\tis bad\n";
            if (b == 1) fmt = "\tIFBS block of DUT%u\tis bad\n";
            if (!fmt) continue;
            char msg[64];
            std::snprintf(msg, sizeof msg, fmt, s + 1);
            api->EvtLogPost(msg);
            if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), 0, 0)) noneLeft = true;
        }
    }
    return noneLeft;
}

BB_SCHEME_REGISTER(0x92, "EMP File System for SDKR2A", "BBMgr_EMP_SDKR2A.cpp", BBMgr_EMP_SDKR2A)
