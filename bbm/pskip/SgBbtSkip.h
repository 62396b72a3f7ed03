// The SG bad-block table schemes: per socket a two-copy table (SgBbtPage)
// in pages 0 and 1 of the device's two highest good blocks, served from the
// host work buffer, on devices with 2048 main-area bus words per page whose
// factory mark the controller reads at spare column 48.  Every device block
// is in the program range; the schemes differ in how they place the image.
#pragma once

#include "BBMgr_Skip.h"

class SgBbtSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;

protected:
    // The scheme's file name, as its error reports give it.
    virtual const char* File() const = 0;

    // At construction (the algorithm asks for the mark column before
    // Initialize): 553 on another page size, then the mark column.  file:
    // the scheme's, which File() cannot answer yet.
    void CheckPageSize(const char* file);
    // Initialize's check: the two table copies need two blocks besides the
    // image, and the bitmap page must hold every block of the device.
    void CheckTableRoom();
    // Initialize's end: the two table blocks into the program range, and
    // the work buffer that holds every socket's tables.
    void TakeTableBlocks(FlashProgAPI* api);

    u32 m_dwMainBytes = m_mainarea_sz_bytes;
    u32 m_dwPageBytes = m_page_sz_bytes;
    u32 m_dwPhys[4]{0, 0, 0, 0};
    u8* m_pWorkBuf = nullptr;
};
