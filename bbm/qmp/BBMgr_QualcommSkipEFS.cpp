#include "qmp/BBMgr_QualcommSkipEFS.h"

#include "os/ose.h"

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

BadBlockMgr* BBMgr_QualcommSkipEFS::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QualcommSkipEFS>(p, 0);
}

BB_SCHEME_REGISTER(0x2B, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS.cpp", BBMgr_QualcommSkipEFS)
