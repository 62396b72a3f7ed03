// Scheme 0x107 "Datalight FlashFX Tera": the FlashFX 3.3 design on its own
// (reserved area of m + 2 blocks at the top, m = "BB: max allowed" when
// below the device size, else (D x 20) >> 10; two header blocks;
// replacements from the top; the DBBM5 header of ffx/FlashFX33Common.h).
// The header is the image's logical block U - 1 and goes to the highest
// good block of each socket; it names the next good block below.  Its pages
// carry a tag, two C2 bytes and the software ECC of each 512-byte piece from
// spare byte "ECC store from" (a required setting).  The body of the scheme
// is FlashFX33Scheme.
#pragma once

#include "ffx/FlashFX33Scheme.h"

class BBMgr_Datalight_FlashFX_Tera : public FlashFX33Scheme {
public:
    using FlashFX33Scheme::FlashFX33Scheme;
    ~BBMgr_Datalight_FlashFX_Tera() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    u32 EccStoreFrom() const { return m_ECCStoreFrom_Byte; }

protected:
    const Variant& SchemeVariant() const override;
    // "ECC store from" is required.
    void OwnSettingsRead() override;
    // The page sizes the driver knows, and the tag, C2 bytes and piece codes
    // inside the spare area.
    void OwnLayoutCheck() override;
    // Tag, C2 bytes and piece codes into one page in the target's byte order.
    void HeaderPagePatch(u8* page) override;

private:
    u32 m_ECCStoreFrom_Byte = 0;
};
