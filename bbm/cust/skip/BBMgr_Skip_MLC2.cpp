#include "cust/skip/BBMgr_Skip_MLC2.h"

#include "os/ose.h"

namespace {
// Pages of logical block 0 the target keeps erased.
const u32 kBlankPages[] = {4, 5, 6, 7, 8, 9, 126, 127};
}  // namespace

BBMgr_Skip_MLC2::BBMgr_Skip_MLC2(CUST_SKIP_CTOR_PARAMS)
    : MlcBlankPagesSkip(CUST_SKIP_CTOR_ARGS, "BBMgr_Skip_MLC2", kBlankPages, sizeof kBlankPages / sizeof kBlankPages[0]) {}

BBMgr_Skip_MLC2::~BBMgr_Skip_MLC2() { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MLC2::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MLC2>(p, 0); }

BB_SCHEME_REGISTER(0x8A, "Skip bad blocks MLC2", "BBMgr_Skip_MLC2.cpp", BBMgr_Skip_MLC2)
