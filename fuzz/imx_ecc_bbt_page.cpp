// Fuzz target: the table page of "Generic MPF NFC_IMX_ECC & BBT" as read back
// from a device.  The first four bytes choose the block count and the
// bitmap size (as the scheme would have them), the rest is the page.
// Recognising and decoding must stay inside the page and name only blocks
// of the device, never a field of the signature behind the bitmap.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbt/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

namespace {
struct Ctx {
    uint32_t devBlocks;
    uint32_t bitmapBytes;
    std::vector<uint8_t>* info;
};
void Record(uint32_t block, void* p) {
    auto* c = static_cast<Ctx*>(p);
    if (block >= c->devBlocks || block / 4u >= c->bitmapBytes) std::abort();
    (*c->info)[block] |= 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t devBlocks = ((uint32_t(data[0]) << 8) | data[1]) & 0x1FFF;
    const uint32_t bitmapBytes = ((uint32_t(data[2]) << 8) | data[3]) & 0x0FFF;
    std::vector<uint8_t> page(data + 4, data + size);  // exact size: reads past it are caught
    std::vector<uint8_t> info(devBlocks ? devBlocks : 1, 0);
    Ctx ctx{devBlocks, bitmapBytes, &info};
    BBMgr_GMPF_NFC_IMX_ECC_BBT::ParseTablePage(page.empty() ? nullptr : page.data(), uint32_t(page.size()),
                                               bitmapBytes, 2048, devBlocks, &Record, &ctx);
    return 0;
}
