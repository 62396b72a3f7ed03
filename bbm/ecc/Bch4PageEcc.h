// Bch4PageEcc.h - the t = 4 BCH code over a whole page in the sector layout
// of the MTK WCT V310 NAND driver: 528-byte sectors (512 data bytes, then
// the sector's 16 spare bytes), each coded by make_ecc_512_4bit_v31.
#ifndef ECC_BCH4PAGEECC_H
#define ECC_BCH4PAGEECC_H

#include <cstddef>

namespace ecc {

constexpr std::size_t kBch4V31SectorBytes = 528;

// Codes every whole 528-byte sector of a page in the physical layout, in
// place.  pairSwapped: the buffer holds each 16-bit bus word high byte first
// (a 16-bit device's page buffer), so the code is computed over the device's
// byte order and the buffer is handed back in its own order.  A trailing
// part shorter than a sector is left alone.  bytes must be even when
// pairSwapped.
void make_ecc_page_4bit_v31(unsigned char* page, std::size_t bytes, bool pairSwapped);

}  // namespace ecc

#endif
