// Scheme 0xEE "MTK Android Nand Writer 6516": the skip of BBMgr_Skip with
// one extra logical block after the image, the mark block, which always
// lands on the device's last block.  Its text pages announce the re-mark
// mechanism to the target (each with a bad-block mark byte in the spare
// area) and its last page lists the socket's bad blocks.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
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
