// Scheme 0x72 "X-Loader Skip": the generic multi-partition scheme as it is.
#pragma once

#include "qmp/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
