// Fuzz target of "MTK WCT/SE2/CS5 Style V310": the IM header, its boot and
// image tables, the physical block sequence and the file-system region
// headers with their block lists all come from the input, with the bad
// blocks of each socket.  A file the scheme cannot place must end in the
// host's exception; a translation must never name a block beyond the
// device, and every generated page must stay inside its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "mtk/BBMgr_MTK_WCT_V310.h"
#include "os/OseHost.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Input {
    const uint8_t* d;
    size_t n;
    size_t i = 0;
    uint8_t U8() { return i < n ? d[i++] : 0; }
};

constexpr uint32_t kMain = 2048, kSpare = 64, kPpb = 4, kPage = kMain + kSpare;
// Input layout: blocks, bus width, the first bytes of image block 0 (the
// header and its tables), the first bytes of page 0 of every other block
// (where a file-system region header and its list would stand), then
// (socket, block) pairs of bad blocks.
constexpr size_t kHeadBytes = 640, kBlockHeadBytes = 96;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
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
    while (in.i < in.n) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U8() % blocks);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    sim::JobSetup setup;
    setup.blocks = blocks;
    sim::SimHost host(board, setup, image);
    LM_Phapi::LMRegisterAPI(&host);

    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.user_blocks = blocks;
    p.pages_per_block = kPpb;
    p.blk_bad_max = 4;
    p.page_size = x16 ? kMain / 2 : kMain;
    p.spare_size = x16 ? kSpare / 2 : kSpare;
    p.flash_api_p = &host;
    p.dev_width = x16 ? 16 : 8;

    BadBlockMgr* m = nullptr;
    try {
        m = BBMgr_MTK_WCT_V310::Construct(&p);
        m->Initialize();
        m->NewDevicesNotify();
        std::vector<uint32_t> all;
        for (auto& v : bad) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
            all.insert(all.end(), v.begin(), v.end());
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (uint32_t b : all) {
            uint16_t mask = 0;
            for (int s = 0; s < 4; ++s)
                if (std::binary_search(bad[s].begin(), bad[s].end(), b)) mask = uint16_t(mask | (1u << s));
            m->ReportBadBlock(mask, b);
        }
        if (!m->BadBlocksReadNotify()) {
            ImagePageInfo ipi{};
            ipi.beg_data_p = image.data();
            ipi.end_data_p = image.data() + image.size() - 1;
            ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
            for (uint32_t l = 0; l < m->NumBlocksProgGet(); ++l) {
                uint32_t phys[4];
                m->BlockNumTranslate(l, phys);
                for (uint32_t s = 0; s < 4; ++s) Check(phys[s] < blocks);
                if (!host.SectorSelGet(1, l)) continue;
                for (uint32_t pg = 0; pg < kPpb; ++pg) {
                    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
                    uint8_t* d[4] = {};
                    m->PageDataGet(l, pg, mode, d, ipi);
                    uint8_t sum = 0;
                    for (uint32_t s = 0; s < 4; ++s)
                        if (d[s])
                            for (uint32_t i = 0; i < kPage; ++i) sum = uint8_t(sum + d[s][i]);
                    (void)sum;
                }
            }
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a file it cannot place.
    }
    if (m) m->DeleteObj();
    LM_Phapi::ResetForNewModule();
    hw::BusAttach(nullptr);
    return 0;
}
