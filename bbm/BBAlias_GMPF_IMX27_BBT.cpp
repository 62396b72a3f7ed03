// Registration only: 0x10E "Generic MPF IMX27 BBT" builds the scheme of 0xAD
// ("Generic MPF NFC_IMX_ECC & BBT").  Listed in BBSchemeTable.cpp once 0xAD
// is registered there.
#include "BBSchemeAlias.h"

BB_SCHEME_ALIAS(0x10E, "Generic MPF IMX27 BBT", "BBAlias_GMPF_IMX27_BBT.cpp", 0xAD)
