// The plain skip from block 0 on large-page devices with a required-good
// area: a bad block inside the area fails its socket as soon as the scan
// reports it, and the block is not stored.  The mark table is built but the
// factory marks are read the device's way.  The schemes differ in where the
// area comes from and in the table's marks on 8-bit devices.
#pragma once

#include <initializer_list>

#include "cust/skip/MarkTableSkip.h"

class RequiredGoodSkip : public MarkTableSkip {
public:
    using MarkTableSkip::MarkTableSkip;

    int ReportBadBlock(u16 socketMask, u32 block) override;
    bool HasSpecialBBmark() override { return false; }

protected:
    // Initialize's first steps: the framework's set-up, then 553 on a device
    // whose spare area is not the 64 words of a large page.
    void InitLargePage();
    // The table, once: one entry per spare word, zero but for x8Mark at each
    // of x8Words (8-bit devices) or 1 at word 0 (16-bit devices), and the end
    // code 15 last.  553 on any other width.
    void BuildMarkTable(std::initializer_list<u32> x8Words, u16 x8Mark);

    u32 m_dwReqGoodStart = 0;
    u32 m_dwReqGoodBlocks = 0;
};
