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
    using Ffx3MapScheme::Ffx3MapScheme;
    ~BBMgr_TI_XL_FFX3() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    bool BadBlocksReadNotify() override;
    bool BMPBufferGenerate() override;
    // The factory marks are judged by the device's own mark column.
    bool HasSpecialBBmark() override { return false; }
    // Each socket's boot map: the physical block of every logical block
    // below the file-system start.
    void MapBlocks();

    // Read access for diagnostics.
    u32 FSStart() const { return m_dwFSStart; }
    u32 Image1Padding() const { return m_dwImage1Padding; }
    u32 Image2Padding() const { return m_dwImage2Padding; }

protected:
    u32* m_pBootMap[kMaxSockets] = {};
    u32 m_dwImage1Padding = 0;
    u32 m_dwImage2Padding = 0;
    u32 m_dwImage1Start = 0;
    u32 m_dwImage2Start = 0;
    u32 m_dwFSStart = 0;
    u32 m_dwImage1Blocks = 0;
    u32 m_dwImage2Blocks = 0;
    const char* m_pImage1StartName = "TI Parition: 1st Image Start Block";
    const char* m_pImage2StartName = "TI Partition: 2nd Image Start Block";
    const char* m_pFSStartName = "TI Partition: FS Image Start Block";
    const char* m_pImage1BlocksName = "TI Partition: 1st Image Code Size (blocks)";
    const char* m_pImage2BlocksName = "TI Partition: 2nd Image Code Size (blocks)";
};
