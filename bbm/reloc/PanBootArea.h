// The common code of the two PAN boot-area schemes: only a boot area of N
// blocks at the start of the device is programmed; each bad block below its
// top reserve of R blocks is replaced, per socket, by a good block taken
// downwards from the top of the area.  Nothing but the image is written:
// the target finds its blocks by the same rule.  The two schemes differ in
// the bad-block limit a socket is held to.
#pragma once

#include "BadBlockMgr.h"

class PanBootArea : public BadBlockMgr {
public:
    PanBootArea(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start, u32 die_data_start,
                u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~PanBootArea() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

    u32 BootBlocks() const { return m_boot_blocks; }
    u32 BootReserve() const { return m_boot_reserve; }

    // The boot area of a geometry (main-area bus words per page, pages per
    // block): false when the geometry has none.
    static bool findNumBootBlocks(u32 pageWords, u32 pagesPerBlock, u32& blocks, u32& reserve);
    // Refuses a geometry without a boot area before the object is placed.
    static void CheckGeometry(BB_SCHEME_PARAMS* p, const char* file);

protected:
    // Posts the socket's message and answers true when socket index s is
    // over its limit.
    virtual bool OverLimit(u32 s) = 0;
    virtual const char* File() const = 0;

    u32 m_boot_blocks;
    u32 m_boot_reserve;
    u32* m_boot_map[kMaxSockets];
};
