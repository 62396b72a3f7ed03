#include "cust/listpage/BBMgr_MODE4.h"

#include "os/ose.h"

namespace {
// The count is one byte: the list of a device of up to 254 bad blocks.
const ModeListSkip::Format kFormat = {"NAND128MMODE4", 1, "BBMgr_MODE4"};
}  // namespace

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MODE4>(p, 0); }

const ModeListSkip::Format& BBMgr_MODE4::Fmt() const { return kFormat; }

BB_SCHEME_REGISTER(0x35, "Techsonic Mode4 style", "BBMgr_MODE4.cpp", BBMgr_MODE4)
