// Scheme 0x56 "BroadCom XOR Remapping": the image is laid out as the
// processor sees the flash through its address window, and the device's byte
// address of a window address is that address XOR 0x1FC00000.  The QMP
// partition settings, program range and reserve checks apply to window
// blocks: each socket's bad blocks are turned into window blocks before the
// forward skip, and every window block the skip chooses is turned back into
// the device block behind it.  No special mark table.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_BH200_Broadcom : public TraitsScheme<BBMgr_BH200_Broadcom, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_BH200_Broadcom() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    static constexpr u32 kXorMask = 0x1FC00000u;

    // The QMP set-up, then storage for the translated bad-block lists.
    void Initialize() override;

    // The base checks; when sockets remain, the bad blocks as window blocks
    // (ascending) and the maps.  True when no socket is left.
    bool BadBlocksReadNotify() override;
    // Forward skip in window order per partition, stored as device blocks.
    bool MapBlocks() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // The window address of window block 0, by device size.
    static u32 StartOffsetFor(u64 deviceBytes);
    // The device block behind window block w, and the window block of device
    // block b (all ones when b has none).
    u32 WindowToDevice(u32 w) const;
    u32 DeviceToWindow(u32 b) const;
    u32 StartOffset() const { return m_dwStartOffset; }
    u32 BlockBytes() const { return m_mainarea_sz_bytes * m_pages_per_block; }

protected:
    // After the settings: the window of this device, checked to be a
    // one-to-one view of its blocks.
    void CheckPartitions() override;
    // None: the scheme has no mark table.
    void BuildMarkTable() override;

    void ComputeStartOffset();

    u32* m_dwRemappedBadBlk[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};  // host memory
    u32 m_dwStartOffset = 0;
};
