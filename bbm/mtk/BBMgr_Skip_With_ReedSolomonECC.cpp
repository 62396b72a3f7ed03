#include "mtk/BBMgr_Skip_With_ReedSolomonECC.h"

#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_With_ReedSolomonECC.cpp";
}  // namespace

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() {
    for (auto& p : m_list) {
        if (p && m_flash_api_p) m_flash_api_p->MemFree(p);
        p = nullptr;
    }
    // The shell keeps the text of the class it was copied from.
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

BadBlockMgr* BBMgr_Skip_With_ReedSolomonECC::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_With_ReedSolomonECC>(p, 0);
}

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
    BBMgr_Skip::Initialize();
    dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
    m_bSetBBTable = 0;
    u32 pos = 0;
    if (!Host()->SFValueGet("BB: mark position", &pos)) pos = 0;
    m_mark_pos = pos == 0x0FFFFFFFu ? 0u : pos;
    m_mark_block = NumBlocksProgGet() - 1;
    for (auto& p : m_list) {
        if (p) m_flash_api_p->MemFree(p);
        p = static_cast<u8*>(Host()->MemAlloc(m_page_sz_bytes));
        if (!p) ErrorThrow(553, __LINE__, kFile, "Out of memory");
        std::memset(p, 0, m_page_sz_bytes);
    }
}

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_With_ReedSolomonECC::BlockNumTranslate(u32 logical, u32* phys) {
    BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Skip_With_ReedSolomonECC::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

void BBMgr_Skip_With_ReedSolomonECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                                 ImagePageInfo& ipi) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
}

bool BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
    const bool failed = BBMgr_Skip::BadBlocksReadNotify();
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", int(m_bSetBBTable));
    return failed;
}

void BBMgr_Skip_With_ReedSolomonECC::SwapBuff(unsigned char* buf, unsigned long bytes) {
    if (!buf) return;
    for (unsigned long i = 0; i + 1 < bytes; i += 2) {
        const unsigned char t = buf[i];
        buf[i] = buf[i + 1];
        buf[i + 1] = t;
    }
}

BB_SCHEME_REGISTER(0xF2, "Skip With ReedSolomonECC", "BBMgr_Skip_With_ReedSolomonECC.cpp",
                   BBMgr_Skip_With_ReedSolomonECC)
