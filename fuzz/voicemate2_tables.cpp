// Fuzz target of the "Voicemate2" schemes (0x33 and 0x41): the address
// tables the schemes read from the image (the language groups' blocks 0, 1
// and 68, the fixed area's table blocks), the device size, the language
// count, the allowance and the bad-block lists come from the input.  Then
// the host's sequence: Initialize, the power-up notifications (which patch
// every table address per socket), a translation of every logical block
// and the pages of the held blocks and the management pages.  A setting
// or table the scheme cannot work with must end in the host's exception; a
// translation must never name a block beyond the device, and no page may
// lie outside its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "cust/BBMgr_Voicemate2.h"
#include "cust/BBMgr_Voicemate2_1_27.h"
#include "os/OseHost.h"

namespace {

class Input {
public:
    Input(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    uint8_t U8() { return m_i < m_n ? m_d[m_i++] : 0; }
    uint32_t U16() { return uint32_t(U8()) << 8 | U8(); }
    bool More() const { return m_i < m_n; }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint8_t v = in.U8();
    const bool v21 = v & 1;
    const uint32_t blocks = 2000 + 2u * in.U8();
    const uint32_t ppb = 1, main = 512, spare = 16, pageBytes = main + spare;
    const uint32_t a = ppb * main, k = ppb * pageBytes;

    sim::JobSetup setup;
    setup.blocks = blocks;
    setup.workBufBytes = 200u * k;
    if (v & 2) setup.values[BBMgr_Voicemate2_1::kLanguageCnt] = (v >> 2) & 7;
    std::vector<uint32_t> bad[4];
    const uint8_t nbad = in.U8() % 40;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        bad[s].push_back(in.U16() % blocks);
    }
    const uint32_t badMax = in.U8() % 64;

    // The image: erased, with address words where the input puts them.
    static std::vector<uint8_t> image;
    image.assign(size_t(blocks) * k, 0xFF);
    const uint32_t langs = v21 ? ((v >> 2) & 7) : 3;
    const uint32_t g0 = v21 ? (blocks > 398 * langs ? blocks - 398 * langs : 0) : blocks - 1524;
    while (in.More()) {
        const uint8_t what = in.U8();
        uint32_t blk;
        if (what < 64) blk = v21 ? (what & 1 ? 84 : 80) : 79;
        else blk = g0 + 398 * ((what >> 2) % 6) + ((what & 3) == 3 ? 68 : (what & 1));
        const uint32_t off = (in.U16() * 4) % k;
        uint32_t w;
        const uint8_t form = in.U8();
        if (form < 128) w = (in.U16() % (blocks + 4)) * a + (in.U16() % a);  // an address, sometimes past the device
        else w = uint32_t(in.U8()) << 24 | uint32_t(in.U8()) << 16 | uint32_t(in.U8()) << 8 | in.U8();
        if (size_t(blk) * k + off + 4 > image.size()) continue;
        uint8_t* p = image.data() + size_t(blk) * k + off;
        p[0] = uint8_t(w >> 24);
        p[1] = uint8_t(w >> 16);
        p[2] = uint8_t(w >> 8);
        p[3] = uint8_t(w);
    }

    sim::StorageBoard board;
    hw::BusAttach(&board);
    LM_Phapi::ResetForNewModule();
    sim::SimHost host(board, setup, image);
    LM_Phapi::LMRegisterAPI(&host);

    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = blocks;
    p.user_blocks = blocks;
    p.pages_per_block = ppb;
    p.blk_bad_max = badMax;
    p.page_size = main;
    p.spare_size = spare;
    p.flash_api_p = &host;
    p.dev_width = 8;

    BadBlockMgr* m = nullptr;
    try {
        if (v21)
            m = BadBlockMgr::ConstructScheme<BBMgr_Voicemate2_1>(&p, 0);
        else
            m = BadBlockMgr::ConstructScheme<BBMgr_Voicemate2>(&p, 0);
        m->Initialize();
        m->NewDevicesNotify();
        std::vector<uint32_t> all;
        for (auto& b : bad) {
            std::sort(b.begin(), b.end());
            b.erase(std::unique(b.begin(), b.end()), b.end());
            all.insert(all.end(), b.begin(), b.end());
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (uint32_t b : all) {
            uint16_t mask = 0;
            for (int s = 0; s < 4; ++s)
                if (std::binary_search(bad[s].begin(), bad[s].end(), b)) mask = uint16_t(mask | (1u << s));
            m->ReportBadBlock(mask, b);
        }
        m->ReportBackBadBlock(nullptr);
        if (!m->BadBlocksReadNotify()) {
            const uint32_t n = std::min(m->NumBlocksProgGet(), blocks);
            for (uint32_t l = 0; l < n; ++l) {
                uint32_t phys[4];
                m->BlockNumTranslate(l, phys);
                // Sockets out of the job are not translated for.
                const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
                for (uint32_t s = 0; s < 4; ++s) Check(!(active & (1u << s)) || phys[s] < blocks);
            }
            ImagePageInfo ipi{};
            ipi.beg_data_p = const_cast<uint8_t*>(host.image().data());
            ipi.end_data_p = ipi.beg_data_p + host.image().size() - 1;
            ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
            std::vector<uint32_t> held = {0, 65, 79, 80, 81, 84, 85};
            for (uint32_t i = 0; i < 6; ++i)
                for (uint32_t j : {0u, 1u, 2u, 3u, 68u, 69u}) held.push_back(g0 + 398 * i + j);
            for (uint32_t l : held) {
                if (l >= n) continue;
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
                uint8_t* d[4] = {};
                m->PageDataGet(l, 0, mode, d, ipi);
                uint8_t sum = 0;
                for (uint32_t s = 0; s < 4; ++s)
                    if (d[s])
                        for (uint32_t i = 0; i < pageBytes; ++i) sum = uint8_t(sum + d[s][i]);
                (void)sum;
            }
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
    if (m) m->DeleteObj();
    LM_Phapi::ResetForNewModule();
    hw::BusAttach(nullptr);
    return 0;
}
