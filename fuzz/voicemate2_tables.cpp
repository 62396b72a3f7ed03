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
#include <vector>

#include "FuzzScheme.h"
#include "cust/BBMgr_Voicemate2.h"
#include "cust/BBMgr_Voicemate2_1_27.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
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

    fuzz::Host h(setup, image);
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p = h.Params({blocks, blocks, ppb, main, spare, 8}, badMax);

    try {
        BadBlockMgr* m = h.Own(v21 ? BadBlockMgr::ConstructScheme<BBMgr_Voicemate2_1>(p, 0)
                                   : BadBlockMgr::ConstructScheme<BBMgr_Voicemate2>(p, 0));
        m->Initialize();
        if (!fuzz::PowerUp(*m, bad, fuzz::AfterReports::kReportBack)) {
            const uint32_t n = std::min(m->NumBlocksProgGet(), blocks);
            for (uint32_t l = 0; l < n; ++l) fuzz::Translate(*m, l, blocks, fuzz::Answers::kActiveInDevice);
            // The host's own copy of the image: the one the scheme reads.
            ImagePageInfo ipi = fuzz::WholeImage(const_cast<uint8_t*>(host.image().data()), host.image().size());
            std::vector<uint32_t> held = {0, 65, 79, 80, 81, 84, 85};
            for (uint32_t i = 0; i < 6; ++i)
                for (uint32_t j : {0u, 1u, 2u, 3u, 68u, 69u}) held.push_back(g0 + 398 * i + j);
            for (uint32_t l : held)
                if (l < n) fuzz::ReadPage(*m, l, 0, ipi, pageBytes);
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
    return 0;
}
