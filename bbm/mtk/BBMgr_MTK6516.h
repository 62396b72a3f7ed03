// Scheme 0xEE "MTK Android Nand Writer 6516": the skip of BBMgr_Skip with
// one extra logical block after the image, the mark block, which always
// lands on the device's last block.  Its text pages announce the re-mark
// mechanism to the target (each with a bad-block mark byte in the spare
// area) and its last page lists the socket's bad blocks.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    BBMgr_MTK6516(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                  u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                  u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                  u32 bb_mark_offset);
    ~BBMgr_MTK6516() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override;
    void BlockNumTranslate(u32 logical, u32* phys, u32 start) override;
    // Exchanges the two bytes of every whole 16-bit word of buf.
    virtual void SwapBuff(unsigned char* buf, unsigned long bytes);

    // The 41 bytes of the announcement, with the terminating zero.
    static const char MARK[41];
    // The setting value that stands for mark position 24.
    static constexpr u32 kDefaultPositionCode = 0x0FFFFFFF;

    u32 MarkBlock() const { return m_mark_block; }
    u32 MarkPosition() const { return m_mark_pos; }

private:
    u8* Alloc(u32 bytes);
    bool IsTextPage(u32 page) const;

    u32 m_mark_block = 0;  // NumBlocksProgGet() - 1
    u8 m_bSetBBTable = 0;
    u32 m_mark_pos = 0;
    u8* m_list[kMaxSockets] = {};
    u8* m_shared = nullptr;  // the text and erased pages, one for all sockets
};
