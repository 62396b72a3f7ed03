// Registration only: 0xB5 "Skip with Atmel BBM Largepage" is the plain skip
// scheme under a number of its own.
#include "BBMgr_Skip.h"

BB_SCHEME_REGISTER(0xB5, "Skip with Atmel BBM Largepage", "BBAlias_SkipAtmelLargepage.cpp",
                   BBMgr_Skip)
