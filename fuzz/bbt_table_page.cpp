// Fuzz target: a bad-block table page as read back from a device.  The
// first four bytes choose the device's block count and main-area size (as
// the schemes would have them), the rest is the page.  Recognising and
// decoding must stay inside the page and name only blocks of the device.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbt/BbtPage.h"

namespace {
struct Ctx {
    uint32_t devBlocks;
    std::vector<uint8_t>* info;
};
void Record(uint32_t block, void* p) {
    auto* c = static_cast<Ctx*>(p);
    if (block >= c->devBlocks + 3) std::abort();  // a field beyond the last bitmap byte
    if (block < c->devBlocks) (*c->info)[block] |= 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t devBlocks = ((uint32_t(data[0]) << 8) | data[1]) & 0x1FFF;
    const uint32_t mainBytes = ((uint32_t(data[2]) << 8) | data[3]) & 0x1FFF;
    std::vector<uint8_t> page(data + 4, data + size);  // exact size: reads past it are caught
    std::vector<uint8_t> info(devBlocks ? devBlocks : 1, 0);
    const uint32_t pageBytes = uint32_t(page.size());
    if (!BbtPage::IsMainTable(page.empty() ? nullptr : page.data(), pageBytes)) return 0;
    Ctx ctx{devBlocks, &info};
    BbtPage::Decode(page.data(), pageBytes, mainBytes, devBlocks, &Record, &ctx);
    return 0;
}
