#include "cust/listpage/ModeListSkip.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

const char* const ModeListSkip::m_spec_func_offset = "device blocks offset";

ModeListSkip::~ModeListSkip() {
    for (u8*& p : m_pListPage) {
        if (p && m_flash_api_p) m_flash_api_p->MemFree(p);
        p = nullptr;
    }
}

void ModeListSkip::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    const Format& f = Fmt();
    for (u8*& p : m_pListPage) {
        if (!p) p = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
        if (!p) ErrorThrow(553, __LINE__, f.file, "No Enough memory allocated\n");
    }
    m_dwDevBlkOffset = 0;
    api->SFValueGet(m_spec_func_offset, &m_dwDevBlkOffset);
    // The offset and the bad-block allowance both come off the device: when
    // they take all of it there is no block left for the image.
    if (u64(m_dwDevBlkOffset) + m_blk_bad_max >= m_dev_blocks)
        ErrorThrow(553, __LINE__, f.file, "the value of 'device blocks offset' is over range!");
    // Every bad block the checks may keep must fit the list page and its
    // count field; a longer list would run past the page or wrap the count.
    const u32 listAt = 17 + 2 * f.countBytes;
    const u64 maxCount = f.countBytes == 1 ? 0xFFu : 0xFFFFu;
    if (u64(listAt) + 2u * m_blk_bad_max > m_page_sz_bytes || u64(m_blk_bad_max) + 1 > maxCount)
        ErrorThrow(553, __LINE__, f.file, "Too many bad blocks allowed for the bad block list page");
    for (u32 s = 0; s < kMaxSockets; ++s) std::memset(m_pListPage[s], 0xFF, m_page_sz_bytes);
}

u32 ModeListSkip::ImageBlocks() const {
    const u32 d = m_dev_blocks - m_dwDevBlkOffset - m_blk_bad_max;
    return m_user_blocks < d ? m_user_blocks : d;
}

u32 ModeListSkip::NumBlocksProgGet() { return ImageBlocks() + (m_dwDevBlkOffset == 0 ? 1u : 0u); }

u32 ModeListSkip::NumBlocksReadGet() { return ImageBlocks(); }

void ModeListSkip::BlockNumTranslate(u32 logical, u32* phys) {
    if (m_dwDevBlkOffset == 0 && logical == NumBlocksProgGet() - 1)
        BBMgr_Skip::BlockNumTranslate(0, phys, 0);
    else
        BBMgr_Skip::BlockNumTranslate(logical + m_dwDevBlkOffset + 1, phys, 0);
    // Only a socket out of the job gets here past the device (one failed
    // for having no good block left for this one): it gets "no block".
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (phys[s] >= m_dev_blocks) phys[s] = 0xFFFFFFFFu;
}

void ModeListSkip::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_block) ErrorThrow(40, __LINE__, Fmt().file, nullptr);
    if (m_dwDevBlkOffset == 0 && block == NumBlocksProgGet() - 1) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pListPage[s];
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
}

bool ModeListSkip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // The list block (or the blocks the offset leaves unwritten) comes on top
    // of the image's blocks: a device with its whole allowance bad has one
    // good block too few, and its last image block would translate past the
    // device end in the middle of the program and stop every socket.  Such
    // a device fails here, alone, as one with too many bad blocks does.
    bool noneLeft = false;
    const u32 images = ImageBlocks();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets && images; ++s) {
        if (!(active & (1u << s))) continue;
        if (SkipBlock(s, images + m_dwDevBlkOffset, 0) < m_dev_blocks) continue;
        char msg[96];
        std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%u, need:%u blocks", SocketNumChange(s + 1),
                      m_bb_found[s] + 1);
        if (FailSocketBadBlocks(s, msg)) noneLeft = true;
    }
    for (u32 s = 0; s < kMaxSockets; ++s) BuildListPage(s);
    return noneLeft;
}

void ModeListSkip::BuildListPage(u32 s) {
    const Format& f = Fmt();
    u8* p = m_pListPage[s];
    std::memset(p, 0xFF, m_page_sz_bytes);
    std::memcpy(p, f.header, 13);
    p[13] = 0;
    const u32 n = m_bb_listed[s];
    const u32 count = n + 1;
    u32 at = 16;
    for (u32 k = 0; k < f.countBytes; ++k) p[at++] = u8(count >> (8 * k));
    p[at++] = 0;
    p[at++] = 0;
    const BadBlkTable* list = m_bb_table[s];
    for (u32 i = 0; i < n && list; ++i) {
        p[at++] = u8(list[i].bad_block);
        p[at++] = u8(list[i].bad_block >> 8);
    }
}
