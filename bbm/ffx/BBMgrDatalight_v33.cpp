// Scheme 0xCE "Datalight FlashFX Pro 3.3" (see BBMgrDatalight_v33.h).
#include "ffx/BBMgrDatalight_v33.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Datalight_v33.cpp";
// Reserve (D x 24) >> 10; the header in logical block U - 2 on the lower
// header block, naming the highest good block.
const FlashFX33Scheme::Variant kVariant{kFile, 24, 2, false};
}  // namespace

const FlashFX33Scheme::Variant& BBMgrDatalight_v33::SchemeVariant() const { return kVariant; }

BBMgrDatalight_v33::~BBMgrDatalight_v33() { dbgprintf("BBMgrDatalight_v33: dtor\n"); }

BadBlockMgr* BBMgrDatalight_v33::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrDatalight_v33>(p, 0); }

BB_SCHEME_REGISTER(0xCE, "Datalight FlashFX Pro 3.3", "BBMgr_Datalight_v33.cpp", BBMgrDatalight_v33)
