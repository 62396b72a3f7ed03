// Scheme 0xCE "Datalight FlashFX Pro 3.3": the top blocks of each device are
// a reserved area of RA = m + 2 blocks (m = "BB: max allowed" when below the
// device size, else (D x 24) >> 10).  Its highest good block and the next
// good one below are the two header blocks; every bad block up to D - m is
// replaced by the next free block from the top.  Per socket a DBBM5 header
// (see ffx/FlashFX33Common.h) records the replacements, the bad blocks of
// the area and the header blocks; it is programmed as the first pages of the
// image's logical block U - 2, which goes to the socket's lower header
// block.  The top m logical blocks (below U) are taken out of the program
// selection; the upper header block stays erased.
#pragma once

#include "BadBlockMgr.h"
#include "ffx/FlashFX33Common.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
public:
    BBMgrDatalight_v33(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                       u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                       u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                       u32 bb_mark_offset);
    ~BBMgrDatalight_v33() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Added after the framework's operations: builds every socket's header;
    // 0 when done.
    virtual int BMPBufferGenerate();

    // Read access for diagnostics.
    u32 HeaderBlock(u32 s) const { return s < kMaxSockets ? m_HeaderPhyBlock[s] : 0; }
    u32 HeaderBlockNext(u32 s) const { return s < kMaxSockets ? m_HeaderPhyBlockNext[s] : 0; }
    u32 HeaderBytes() const { return m_dwHeaderBytes; }
    u32 ReservedAreaBlocks() const { return m_ReservedAreaBlocks; }
    const u8* Header(u32 s) const { return s < kMaxSockets ? m_pHeader[s] : nullptr; }

protected:
    // The image block that carries the header.
    u32 HeaderLogical() const { return m_user_blocks - 2; }
    // Header pages of the header's logical block: 0 .. HB / B.
    bool IsHeaderPage(u32 block, u32 page) const {
        return block == HeaderLogical() && page <= m_dwHeaderBytes / m_mainarea_sz_bytes;
    }

    u32 m_dwHeaderBytes;
    u8* m_pHeader[kMaxSockets];
    u8* m_pPageBuffer[kMaxSockets];
    u32 m_ReservedAreaBlocks;
    u32 m_dwSerialNumber;
    u32 m_HeaderPhyBlock[kMaxSockets];
    u32 m_HeaderPhyBlockNext[kMaxSockets];
};
