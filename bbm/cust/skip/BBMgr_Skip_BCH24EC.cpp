#include "cust/skip/BBMgr_Skip_BCH24EC.h"

#include "os/ose.h"

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }

BadBlockMgr* BBMgr_Skip_BCH24EC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_BCH24EC>(p, 0); }

BB_SCHEME_REGISTER(0xFB, "Skip BCH24-EC", "BBMgr_Skip_BCH24EC.cpp", BBMgr_Skip_BCH24EC)
