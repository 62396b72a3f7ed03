// Scheme 0x10 "Samsung Windows CE style": a table block (BBFI) at the top of
// each socket, replacement blocks taken downward below it, and in pages 1 ..
// of the BBFI block one 16-bit entry per device block for the target's
// loader.  The image moves by one page: image page 0 goes to page 0 of the
// BBFI block and image page n to device page n - 1 of the user area.
//
// The table is laid out in 16-bit values, m_page_size of them per page on a
// 16-bit bus; on an 8-bit bus a page holds half as many.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_SamMS() override;

    // The factory mark is read at spare word 2.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Read access for diagnostics.
    u32 BbfiBlock(u32 s) const { return s < kMaxSockets ? m_bbfi[s] : 0; }
    u32 BadCount(u32 s) const { return s < kMaxSockets ? m_count[s] : 0; }
    u32 FirstCandidate(u32 s) const { return s < kMaxSockets ? m_first[s] : 0; }

    // Byte offset of block's entry in a socket's table: value 1 + block, with
    // the spare areas of the pages before it stepped over.
    u32 GetPointerToBlockInBBFI(u32 block) const { return EntryOffset(block); }

private:
    u32 BbfiLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }
    // 16-bit values one page's main area holds.
    u32 ValuesPerPage() const { return m_mainarea_sz_bytes / 2; }
    u32 EntryOffset(u32 block) const;
    void WriteSpares(u32 s);
    bool FailTooMany(u32 s);
    u8* Alloc(u32 bytes);

    u32 m_bbfi[kMaxSockets] = {};
    u32 m_count[kMaxSockets] = {};
    u32 m_first[kMaxSockets] = {};
    u8* m_table[kMaxSockets] = {};
    u8* m_page0 = nullptr;
    u8* m_next = nullptr;
    u8* m_spare0 = nullptr;
    u32 m_table_bytes = 0;
    u32 m_spare_bytes = m_spare_sz * m_dev_word_size;
};
