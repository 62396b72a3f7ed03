// Scheme 0x107 "Datalight FlashFX Tera": the FlashFX 3.3 design on its own
// (reserved area of m + 2 blocks at the top, m = "BB: max allowed" when
// below the device size, else (D x 20) >> 10; two header blocks;
// replacements from the top; the DBBM5 header of ffx/FlashFX33Common.h).
// The header is the image's logical block U - 1 and goes to the highest
// good block of each socket; it names the next good block below.  Its pages
// carry a tag, two C2 bytes and the software ECC of each 512-byte piece from
// spare byte "ECC store from" (a required setting).
#pragma once

#include "BadBlockMgr.h"
#include "ffx/FlashFX33Common.h"

class BBMgr_Datalight_FlashFX_Tera : public BadBlockMgr {
public:
    BBMgr_Datalight_FlashFX_Tera(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                 u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                 u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                 u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_Datalight_FlashFX_Tera() override;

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
    u32 EccStoreFrom() const { return m_ECCStoreFrom_Byte; }

private:
    u32 HeaderLogical() const { return m_user_blocks - 1; }
    bool IsHeaderPage(u32 block, u32 page) const {
        return block == HeaderLogical() && page <= m_dwHeaderBytes / m_mainarea_sz_bytes;
    }
    void PatchSpare(u8* page);

    u32 m_dwHeaderBytes;
    u8* m_pHeader[kMaxSockets];
    u8* m_pPageBuffer[kMaxSockets];
    u32 m_ReservedAreaBlocks;
    u32 m_dwSerialNumber;
    u32 m_HeaderPhyBlockNext[kMaxSockets];
    u32 m_HeaderPhyBlock[kMaxSockets];
    u32 m_ECCStoreFrom_Byte;
};
