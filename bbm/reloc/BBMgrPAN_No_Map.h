// Scheme 0x7F "PAN No Map style": the boot area with its replacements from
// the top; a socket may have as many bad blocks in all as the reserve holds.
#pragma once

#include "reloc/PanBootArea.h"

class BBMgrPAN_No_Map : public PanBootArea {
public:
    using PanBootArea::PanBootArea;
    ~BBMgrPAN_No_Map() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

protected:
    bool OverLimit(u32 s) override;
    const char* File() const override { return "BBMgr_PAN_No_Map"; }
};
