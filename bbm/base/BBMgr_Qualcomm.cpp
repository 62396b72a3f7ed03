#include "BBMgr_Qualcomm.h"

#include "os/ose.h"

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Qualcomm>(p, 0);
}

// The multi-partition schemes rebuild their maps themselves; nothing here.
void BBMgr_Qualcomm::NewImageDataNotify() {}

BB_SCHEME_REGISTER(0x6, "Qualcomm MSM6100 style", "BBMgr_Qualcomm.cpp", BBMgr_Qualcomm)
