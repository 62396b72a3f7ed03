// Scheme 0x8C "BBM_ReadBack": for jobs that read a device into the image
// (master reading).  A window of chip blocks is read either to the same
// block positions of the image or moved to its start; bad blocks are read
// like good ones or left out, their image positions untouched.  No skip of
// its own, and a socket is never failed for its bad blocks.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_ReadBack() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return !m_bStdBBMark; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }

    // Read-only views for diagnostics.
    u32 ReadFrom() const { return m_dwReadFrom; }
    u32 ReadTotal() const { return m_dwReadTotal; }

private:
    // The chip block that image block `logical` is read from.
    u32 ChipBlock(u32 logical) const { return m_bMoveReadBlocks ? logical + m_dwReadFrom : logical; }
    u32 DeviceImageBlocks() const { return m_dev_blocks < m_user_blocks ? m_dev_blocks : m_user_blocks; }

    u8 m_bReadBadBlocks = 0;
    u8 m_bMoveReadBlocks = 0;
    u32 m_dwReadFrom = 0;
    u32 m_dwReadTotal = 0;
    u8 m_bStdBBMark = 1;
    u16* m_pSpecialBBmark = nullptr;
};
