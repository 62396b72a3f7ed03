// Scheme 0xD2 "Datalight FlashFX Pro 4.1": the FlashFX 3.0 scheme for
// targets that run FlashFX 4.1.  Only the spare area of the two map pages
// differs: a block-status byte 0x0F and two copies of the FlashFX Hamming
// code per 512 main bytes, or nothing but the status byte when the device's
// hardware ECC protects the page.
//
// Settings (all optional): "ECC1 store from" (12) and "ECC2 store from" (8),
// each kept only when it leaves room for a 3-byte code; "Hardware ECC" 1;
// "Block Status Position" (default: ECC2 offset - 1, or 3 with hardware
// ECC); "FlashFX: Header ECC" 0 leaves the spare area erased.
#pragma once

#include "ffx/BBMgrDatalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    BBMgrDatalight_v41(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                       u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                       u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                       u32 bb_mark_offset);
    ~BBMgrDatalight_v41() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;

    // Read access for diagnostics.
    u16 Ecc1StoreFrom() const { return m_ECC1StoreFrom_Byte; }
    u16 Ecc2StoreFrom() const { return m_ECC2StoreFrom_Byte; }
    u16 BlockStatusPos() const { return m_BlockStatusPos_Byte; }

protected:
    // Status byte and codes into one map page (page-buffer order).
    void PatchSpare(u8* page);
    // Every map page handed out gets PatchSpare unless "FlashFX: Header
    // ECC" is 0.
    void MapPagePatch(u8* page) override;

    u16 m_ECC1StoreFrom_Byte = 12;
    u16 m_ECC2StoreFrom_Byte = 8;
    u16 m_BlockStatusPos_Byte = 7;
    u8 m_bHWECC = 0;
    u8 m_bHeaderECC = 1;
};
