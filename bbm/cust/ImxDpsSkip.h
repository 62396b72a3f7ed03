// The design the i.MX boot-parameter skip schemes share (Skip_MX51,
// Skip_MX31): the image carries the boot ROM's parameter structure in the
// first pages of its top four blocks, naming image blocks by their logical
// numbers.  Each socket gets its own copy of that structure with its own
// physical numbers and bad-block count; the top four logical blocks land on
// the socket's four highest good blocks, the others skip bad blocks from
// block 0.
#pragma once

#include "BBMgr_Skip.h"

class ImxDpsSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BlockNumTranslate;

    static constexpr u32 kEntries = 16;
    static constexpr u32 kNoBlock = 0xFFFFFFFFu;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    ~ImxDpsSkip() override;

    // Byte offset of the structure's little-endian word at main-area offset
    // `logical` inside the page's physical layout.
    u32 PhysOffset(u32 logical) const;

protected:
    // pagesInArea: pages of the structure; chunkSpare: the spare bytes that
    // follow each 512 data bytes in the physical page.
    ImxDpsSkip(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
               u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
               u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
               u32 bb_mark_offset, const char* file, u32 pagesInArea, u32 chunkSpare);

    // The scheme's page-size check (before anything is allocated).
    virtual void CheckGeometry() = 0;
    // The block selection of range 1 (committed by the caller).
    virtual void SelectBlocks() = 0;
    // A structure whose signature is wrong (does not return).
    [[noreturn]] virtual void WrongSignature() = 0;
    // What the scheme does beyond the common words, and its code, on one
    // socket's copy.
    virtual void PatchArea(u8* area) = 0;
    virtual void CodeArea(u8* area) = 0;
    // After the entries are read: the scheme's own use of them.
    virtual void EntriesRead() {}

    u8* Area(u32 index) const { return m_work + index * m_areaBytes; }
    static u32 Get32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
    static void Put32(u8* p, u32 v) {
        p[0] = u8(v);
        p[1] = u8(v >> 8);
        p[2] = u8(v >> 16);
        p[3] = u8(v >> 24);
    }
    // The first image block of the four top blocks (N - 4) and the first
    // block of the bad-block allowance (N - M - 4).
    u32 TopFirst() const { return m_dev_blocks - 4; }
    u32 ReserveFirst() const { return m_dev_blocks - m_blk_bad_max - 4; }

    const char* m_file;
    u32 m_main_bytes;
    u32 m_spare_bytes;
    u32 m_page_bytes;
    u32 m_block_bytes;
    u32* m_table[kMaxSockets];
    u32 m_tag[kEntries];
    u32 m_entry_block[kEntries];
    u8* m_work;
    u8* m_page_buf[kMaxSockets];
    u32 m_pagesInArea;
    u32 m_chunkSpare;
    u32 m_areaBytes;
};
