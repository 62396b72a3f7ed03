#include "cust/skip/BBMgr_Skip_MLC.h"

#include "os/ose.h"

namespace {
// Pages of logical block 0 the target keeps erased.
const u32 kBlankPages[] = {2, 3, 4, 5, 126, 127};
}  // namespace

BBMgr_Skip_MLC::BBMgr_Skip_MLC(CUST_SKIP_CTOR_PARAMS)
    : MlcBlankPagesSkip(CUST_SKIP_CTOR_ARGS, "BBMgr_Skip_MLC", kBlankPages, sizeof kBlankPages / sizeof kBlankPages[0]) {}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MLC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MLC>(p, 0); }

BB_SCHEME_REGISTER(0x62, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC.cpp", BBMgr_Skip_MLC)
