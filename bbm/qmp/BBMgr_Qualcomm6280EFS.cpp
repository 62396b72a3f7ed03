#include "qmp/BBMgr_Qualcomm6280EFS.h"

#include <cstdio>

#include "os/ose.h"

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

BadBlockMgr* BBMgr_Qualcomm6280EFS::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Qualcomm6280EFS>(p, 0);
}

const char* BBMgr_Qualcomm6280EFS::CheckSocket(u32 s, char* text) {
    if (m_bb_listed[s] > m_blk_bad_max || m_bb_listed[s] > m_dwFSPadding) {
        std::snprintf(text, 128, "Reserved block array too small, need:%d blocks on DUT%d \n", int(m_bb_listed[s]),
                      int(SocketNumChange(s + 1)));
        return text;
    }
    return nullptr;
}

BB_SCHEME_REGISTER(0x38, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS.cpp",
                   BBMgr_Qualcomm6280EFS)
