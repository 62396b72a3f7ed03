/*
 * Registers the inherited multi-partition scheme under its own number, with no overrides.
 */
#include "qmp/BBMgr_XLoader_Skip.h"

BadBlockMgr* BBMgr_XLoader_Skip::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_XLoader_Skip>(p, 0);
}

BB_SCHEME_REGISTER(0x72, "X-Loader Skip", "BBMgr_X-Loader_Skip.cpp", BBMgr_XLoader_Skip)
