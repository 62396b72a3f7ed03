#include "cust/skip/BBMgr_Magellan_Nav_Skip.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Magellan_Nav_Skip";
constexpr u32 kMarkByte = 5;
constexpr u16 kLowByte = 3;
constexpr u16 kEnd = 15;
}  // namespace

BBMgr_Magellan_Nav_Skip::~BBMgr_Magellan_Nav_Skip() { dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n"); }

BadBlockMgr* BBMgr_Magellan_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Magellan_Nav_Skip>(p, 0);
}

const char* BBMgr_Magellan_Nav_Skip::File() const { return kFile; }

void BBMgr_Magellan_Nav_Skip::Initialize() {
    // The table is built before the framework's set-up.
    if (!m_pSpecialBBmark) {
        u16* t = static_cast<u16*>(Host()->MemAlloc(kMarkEntries * sizeof(u16)));
        m_pSpecialBBmark = t;
        if (t) {
            for (u32 i = 0; i < kMarkEntries - 1; ++i) t[i] = 0;
            t[kMarkEntries - 1] = kEnd;
            if (m_dev_word_size != 1)
                ErrorThrow(553, __LINE__, kFile, "Only 8-bit devices supported by this BBM");
            t[kMarkByte] = kLowByte;
        }
    }
    BadBlockMgr::Initialize();
}

BB_SCHEME_REGISTER(0x96, "Magellan Navigation large blocks", "BBMgr_Magellan_Nav_Skip.cpp",
                   BBMgr_Magellan_Nav_Skip)
