#include "cust/skip/BBMgr_Skip_Inventec.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_Inventec";
constexpr u32 kReqGoodBlocks = 10;
}  // namespace

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

BadBlockMgr* BBMgr_Skip_Inventec::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_Inventec>(p, 0);
}

const char* BBMgr_Skip_Inventec::File() const { return kFile; }

void BBMgr_Skip_Inventec::Initialize() {
    InitLargePage();
    m_dwReqGoodStart = 0;
    m_dwReqGoodBlocks = kReqGoodBlocks;
    BuildMarkTable({5, 21, 37, 53}, 4);
}

BB_SCHEME_REGISTER(0x58, "Skip_Inventec", "BBMgr_Skip_Inventec.cpp", BBMgr_Skip_Inventec)
