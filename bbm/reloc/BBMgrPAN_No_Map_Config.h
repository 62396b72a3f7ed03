// Scheme 0xA9 "PAN No Map Config style": the PAN boot area, with the
// bad blocks inside the boot area held to "# of Allowable Bad Blocks in Boot
// Area" (the reserve when the setting is absent).
#pragma once

#include "reloc/PanBootArea.h"

class BBMgrPAN_No_Map_Config : public PanBootArea {
public:
    using PanBootArea::PanBootArea;
    ~BBMgrPAN_No_Map_Config() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    u32 BootBadAllowed() const { return m_boot_bad_allowed; }

protected:
    bool OverLimit(u32 s) override;
    const char* File() const override { return "BBMgr_PAN_No_Map_Config"; }

    u32 m_boot_bad_allowed = m_boot_reserve;
};
