// Bch4PageEcc.cpp - t = 4 BCH over the 528-byte sectors of a page.
#include "ecc/Bch4PageEcc.h"

#include "ecc/Bch4Ecc.h"

namespace ecc {
namespace {
void swap_pairs(unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const unsigned char t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}
}  // namespace

void make_ecc_page_4bit_v31(unsigned char* page, std::size_t bytes, bool pairSwapped) {
    if (!page) return;
    if (pairSwapped) swap_pairs(page, bytes);
    for (std::size_t at = 0; at + kBch4V31SectorBytes <= bytes; at += kBch4V31SectorBytes)
        make_ecc_512_4bit_v31(page + at);
    if (pairSwapped) swap_pairs(page, bytes);
}

}  // namespace ecc
