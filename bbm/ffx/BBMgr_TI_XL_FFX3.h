// Scheme 0x8D "TI X-Loader and FFX3.0": two boot images at the bottom of the
// device, each written in its own blocks and padding with the socket's bad
// blocks skipped, and above them, from the file-system start block, the
// FlashFX 3.0 map-page design (Ffx3MapScheme.h) with the reserve of the top
// maximum-bad-blocks blocks and the top-down walk.
//
// Settings (optional): "TI Parition: 1st Image Start Block" (0),
// "TI Partition: 2nd Image Start Block" (53), "TI Partition: FS Image Start
// Block" (165), "TI Partition: 1st Image Code Size (blocks)" (52),
// "TI Partition: 2nd Image Code Size (blocks)" (56).
//
// The map page describes the file-system area F = D - FS start with a
// reserve of R' = 3F / 128 blocks: offsets 8/16 hold F - R', 12/20 the
// main-area bus words of one block, 26/28 R', and a replacement's map value
// is the replaced block counted from the FS start, with odd parity in bit 31.
#pragma once

#include "ffx/Ffx3MapScheme.h"

class BBMgr_TI_XL_FFX3 : public Ffx3MapScheme {
public:
    BBMgr_TI_XL_FFX3(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                     u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                     u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                     u32 bb_mark_offset);
    ~BBMgr_TI_XL_FFX3() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;
    bool BMPBufferGenerate() override;
    // Each socket's boot map: the physical block of every logical block
    // below the file-system start.
    void MapBlocks();

    // Read access for diagnostics.
    u32 FSStart() const { return m_dwFSStart; }
    u32 Image1Padding() const { return m_dwImage1Padding; }
    u32 Image2Padding() const { return m_dwImage2Padding; }

protected:
    u32* m_pBootMap[kMaxSockets];
    u32 m_dwImage1Padding;
    u32 m_dwImage2Padding;
    u32 m_dwImage1Start;
    u32 m_dwImage2Start;
    u32 m_dwFSStart;
    u32 m_dwImage1Blocks;
    u32 m_dwImage2Blocks;
    const char* m_pImage1StartName;
    const char* m_pImage2StartName;
    const char* m_pFSStartName;
    const char* m_pImage1BlocksName;
    const char* m_pImage2BlocksName;
};
