#include "qmp/BBMgr_QualcommMPF.h"

#include "os/ose.h"

const QmpTraits& BBMgr_QualcommMPF::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits("BBMgr_QualcommMPF", "Not enough blocks in partition %d on SKT %d \n");
    return t;
}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QualcommMPF>(p, 0);
}

BB_SCHEME_REGISTER(0x1A, "Qualcomm Multiple Partition style", "BBMgr_QualcommMPF.cpp",
                   BBMgr_QualcommMPF)
