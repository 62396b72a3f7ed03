// Fuzz target of "MTK WCT/SE2/CS5 Style V310": the IM header, its boot and
// image tables, the physical block sequence and the file-system region
// headers with their block lists all come from the input, with the bad
// blocks of each socket.  A file the scheme cannot place must end in the
// host's exception; a translation must never name a block beyond the
// device, and every generated page must stay inside its buffer.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "FuzzScheme.h"
#include "mtk/BBMgr_MTK_WCT_V310.h"

namespace {

constexpr uint32_t kMain = 2048, kSpare = 64, kPpb = 4, kPage = kMain + kSpare;
// Input layout: blocks, bus width, the first bytes of image block 0 (the
// header and its tables), the first bytes of page 0 of every other block
// (where a file-system region header and its list would stand), then
// (socket, block) pairs of bad blocks.
constexpr size_t kHeadBytes = 640, kBlockHeadBytes = 96;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint32_t blocks = 17 + in.U8() % 48;
    const bool x16 = in.U8() & 1;
    std::vector<uint8_t> image(size_t(blocks) * kPpb * kPage, 0xA5);
    for (size_t k = 0; k < kHeadBytes; ++k) image[k] = in.U8();
    uint8_t head[kBlockHeadBytes];
    for (auto& b : head) b = in.U8();
    for (uint32_t b = 1; b < blocks; ++b) std::memcpy(image.data() + size_t(b) * kPpb * kPage, head, sizeof head);
    if (x16)
        for (size_t k = 0; k + 1 < image.size(); k += 2) std::swap(image[k], image[k + 1]);
    std::vector<uint32_t> bad[4];
    while (in.More()) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    sim::JobSetup setup;
    setup.blocks = blocks;
    fuzz::Host h(setup, image);
    sim::SimHost& host = h.sim();
    const uint8_t width = x16 ? 16 : 8;
    BadBlockMgr::BB_SCHEME_PARAMS* p =
        h.Params({blocks, blocks, kPpb, kMain * 8 / width, kSpare * 8 / width, width}, 4);

    try {
        BadBlockMgr* m = h.Own(BBMgr_MTK_WCT_V310::Construct(p));
        m->Initialize();
        if (!fuzz::PowerUp(*m, bad, fuzz::AfterReports::kNothing)) {
            ImagePageInfo ipi = fuzz::WholeImage(image);
            for (uint32_t l = 0; l < m->NumBlocksProgGet(); ++l) {
                fuzz::Translate(*m, l, blocks, fuzz::Answers::kInDevice);
                if (!host.SectorSelGet(1, l)) continue;
                for (uint32_t pg = 0; pg < kPpb; ++pg) fuzz::ReadPage(*m, l, pg, ipi, kPage);
            }
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a file it cannot place.
    }
    return 0;
}
