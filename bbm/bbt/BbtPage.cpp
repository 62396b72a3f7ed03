#include "bbt/BbtPage.h"

const uint8_t BbtPage::kMainSignature[4] = {0x42, 0x62, 0x74, 0x30};
const uint8_t BbtPage::kMirrorSignature[4] = {0x31, 0x74, 0x62, 0x42};

void BbtPage::PutHeader(uint8_t* page, bool mirror) {
    const uint8_t* sig = mirror ? kMirrorSignature : kMainSignature;
    for (uint32_t i = 0; i < 4; ++i) page[kSignatureOffset + i] = sig[i];
    page[kVersionOffset] = kVersion;
    page[kVersionOffset + 1] = 0xFF;
    page[kVersionOffset + 2] = 0xFF;
}

void BbtPage::SwapPairs(uint8_t* page, uint32_t n) {
    for (uint32_t i = 0; i + 1 < n; i += 2) {
        const uint8_t t = page[i];
        page[i] = page[i + 1];
        page[i + 1] = t;
    }
}

bool BbtPage::IsMainTable(const uint8_t* page, uint32_t pageBytes) {
    if (!page || pageBytes < kVersionOffset + 2) return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (page[kSignatureOffset + i] != kMainSignature[i]) return false;
    return page[kVersionOffset] == kVersion && page[kVersionOffset + 1] == 0xFF;
}

uint32_t BbtPage::Decode(const uint8_t* page, uint32_t pageBytes, uint32_t mainBytes, uint32_t devBlocks,
                         void (*bad)(uint32_t block, void* ctx), void* ctx) {
    uint32_t found = 0;
    for (uint32_t i = 0; i < mainBytes && uint64_t(i) * 4u < devBlocks; ++i) {
        const uint32_t at = BitmapOffset(i);
        if (at >= pageBytes) break;
        const uint8_t v = page[at];
        if (v == 0xFF) continue;
        for (uint32_t k = 0; k < 4; ++k) {
            if (!BbtBitmap::FieldBad(v, k)) continue;
            ++found;
            if (bad) bad(4u * i + k, ctx);
        }
    }
    return found;
}
