// Registration only: 0x10A "QMP v2.1 Enhance" builds the scheme of 0x73
// ("Qualcomm Multiple Partition v2.1").  Listed in BBSchemeTable.cpp once
// 0x73 is registered there.
#include "BBSchemeAlias.h"

BB_SCHEME_ALIAS(0x10A, "QMP v2.1 Enhance", "BBAlias_QMP21Enhance.cpp", 0x73)
