#include "cust/skip/BBMgr_Skip_MLC4.h"

#include "os/ose.h"

namespace {
// Pages of logical block 0 the target keeps erased.
const u32 kBlankPages[] = {4, 5, 6, 7, 8, 9, 126, 127};
}  // namespace

BBMgr_Skip_MLC4::BBMgr_Skip_MLC4(CUST_SKIP_CTOR_PARAMS)
    : MlcBlankPagesSkip(CUST_SKIP_CTOR_ARGS, "BBMgr_Skip_MLC4", kBlankPages, sizeof kBlankPages / sizeof kBlankPages[0]) {}

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4() { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MLC4::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MLC4>(p, 0); }

BB_SCHEME_REGISTER(0xB0, "Skip bad blocks MLC4", "BBMgr_Skip_MLC4.cpp", BBMgr_Skip_MLC4)
