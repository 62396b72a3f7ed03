#include "cust/skip/BBMgr_Skip_MLC5.h"

#include "os/ose.h"

namespace {
// Pages of logical block 0 the target keeps erased.
const u32 kBlankPages[] = {4, 5, 6, 7, 8, 9, 126, 127};
}  // namespace

BBMgr_Skip_MLC5::BBMgr_Skip_MLC5(CUST_SKIP_CTOR_PARAMS)
    : MlcBlankPagesSkip(CUST_SKIP_CTOR_ARGS, "BBMgr_Skip_MLC5", kBlankPages, sizeof kBlankPages / sizeof kBlankPages[0]) {}

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5() { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MLC5::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MLC5>(p, 0); }

BB_SCHEME_REGISTER(0xBA, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5.cpp", BBMgr_Skip_MLC5)
