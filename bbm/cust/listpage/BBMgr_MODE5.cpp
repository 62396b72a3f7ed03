#include "cust/listpage/BBMgr_MODE5.h"

#include "os/ose.h"

namespace {
const ModeListSkip::Format kFormat = {"NAND002GMODE5", 2, "BBMgr_MODE5"};
}  // namespace

BBMgr_MODE5::~BBMgr_MODE5() { dbgprintf("BBMgr_MODE5: dtor\n"); }

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MODE5>(p, 0); }

const ModeListSkip::Format& BBMgr_MODE5::Fmt() const { return kFormat; }

void BBMgr_MODE5::Initialize() {
    ModeListSkip::Initialize();
    // The table block lies behind the image's blocks: the host must program
    // and erase it even when the image does not reach it.
    if (m_dwDevBlkOffset != 0) return;
    FlashProgAPI* api = Host();
    const u32 table = NumBlocksProgGet() - 1;
    api->SectorSelSet(1, table, true);
    api->SectorSelSet(0, table, true);
    api->SectorSelApply();
}

BB_SCHEME_REGISTER(0x48, "Techsonic Mode5 style", "BBMgr_MODE5.cpp", BBMgr_MODE5)
