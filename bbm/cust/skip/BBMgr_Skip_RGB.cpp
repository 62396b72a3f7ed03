#include "cust/skip/BBMgr_Skip_RGB.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_RGB";
}  // namespace

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_RGB>(p, 0);
}

const char* BBMgr_Skip_RGB::File() const { return kFile; }

void BBMgr_Skip_RGB::Initialize() {
    InitLargePage();
    // The framework has read the same two settings already; here they are
    // mandatory.
    FlashProgAPI* api = Host();
    if (!api->SFValueGet(m_spec_func_needed_good_blk_start, &m_dwReqGoodStart))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Start block'");
    if (!api->SFValueGet(m_spec_func_needed_good_blk_size, &m_dwReqGoodBlocks))
        ErrorThrow(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Number of blocks'");
    BuildMarkTable({5}, 3);
}

BB_SCHEME_REGISTER(0x5E, "Skip with Required Good Blocks", "BBMgr_Skip_RGB.cpp", BBMgr_Skip_RGB)
