// Scheme 0x54 "Skip with DPS": the older i.MX boot-parameter skip scheme on
// 8-bit devices.  The image blocks below the top four skip bad blocks; the
// top four logical blocks land on the four highest good blocks, and the
// first page of each of them is rewritten per socket with that socket's
// physical block numbers, its bad-block count and the boot Hamming code of
// its four 528-byte sectors.  The page is built again on every request.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Skip_DPS : public BadBlockMgr {
public:
    static constexpr u32 kMarkCodes = 56;

    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_DPS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_mark; }

    // Added after the framework's operations: the skip from block start on
    // below the top four blocks, the highest good blocks for those.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

private:
    // v plus one for each of the socket's bad blocks at or below the running
    // value (the list ascending).
    u32 MapForward(u32 socket, u32 v) const;
    // v lowered by one for each of the socket's bad blocks at or above the
    // running value (the list from its highest entry).
    u32 MapDown(u32 socket, u32 v) const;

    u16* m_mark = nullptr;
    u8* m_page_buf[kMaxSockets]{};
};
