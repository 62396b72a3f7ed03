// Fuzz target of the ICERA header-copy schemes ("BBM ICERA" and "BBM ICERA
// 4bit ECC"): the layout settings, the allowance and the bad-block lists
// come from the input; the bitmap pages that the power-up table read hands
// the scheme are the scheme's own pages with input-chosen bytes changed (or
// erased pages).  Then the host's sequence: Initialize, the power-up
// notifications, the table read, a second power-up from the table's
// information, a translation of every selected logical block and the pages
// of the header blocks.  A setting the scheme cannot work with must end in
// the host's exception; a translation must never name a block beyond the
// device, and the table read may only name existing blocks and sockets.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzScheme.h"
#include "cust/BBMgr_ICERA.h"
#include "cust/BBMgr_ICERA_4bitECC.h"

namespace {

using fuzz::Check;

const char* const kSettings[] = {
    "ICERA: Header Copies",
    "ICERA: Boot Code Blocks",
    "ICERA: Boot Code Copies",
    "ICERA: Filesystem Start Block",
    "ICERA: Max BB in Header Area",
    "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block",
    "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block",
    "ICERA: Filesystem 1st Partition Blocks",
    "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks",
    "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks",
};

void Report(BadBlockMgr* m, const uint8_t* info, uint32_t blocks) {
    m->NewDevicesNotify();
    for (uint32_t b = 0; b < blocks; ++b)
        if (info[b] & 0x0F) m->ReportBadBlock(uint16_t(info[b] & 0x0F), b);
    m->ReportBackBadBlock(const_cast<uint8_t*>(info));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const bool fourBit = in.U8() & 1;
    const uint32_t blocks = 8 + in.U8() % 120;
    const uint32_t ppb = 4;
    const uint8_t geo = in.U8() % 3;
    const uint32_t main = geo == 0 ? 2048 : geo == 1 ? 512 : 4096;
    const uint32_t spare = main / 32;
    const uint32_t pageBytes = main + spare;

    sim::JobSetup setup;
    setup.blocks = blocks;
    for (const char* name : kSettings) {
        const uint8_t have = in.U8();
        if (have & 1) setup.values[name] = (have & 2) ? 0xFFFFFFF0u | in.U8() : in.U8();
    }
    std::vector<uint8_t> info(blocks, 0);
    const uint8_t nbad = in.U8() % 24;
    for (uint8_t i = 0; i < nbad; ++i) {
        const uint8_t s = in.U8() % 4;
        info[in.U8() % blocks] |= uint8_t(1u << s);
    }

    fuzz::Host h(setup);
    sim::SimHost& host = h.sim();
    BadBlockMgr::BB_SCHEME_PARAMS* p = h.Params({blocks, blocks, ppb, main, spare, 8}, in.U8() % 16);

    static std::vector<uint8_t> image;
    image.assign(size_t(blocks) * ppb * pageBytes, 0xA5);
    ImagePageInfo ipi = fuzz::WholeImage(image);

    try {
        BadBlockMgr* m = h.Own(fourBit ? BadBlockMgr::ConstructScheme<BBMgr_ICERA_4bitECC>(p, 0)
                                       : BadBlockMgr::ConstructScheme<BBMgr_ICERA>(p, 0));
        m->Initialize();
        Report(m, info.data(), blocks);
        if (!m->BadBlocksReadNotify()) {
            // The table pages as the devices would hand them back: the
            // scheme's bitmap page of each socket, read as bus words.
            std::vector<uint16_t> read[4];
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            uint8_t* d[4] = {};
            m->PageDataGet(0, 1, mode, d, ipi);
            const uint8_t erased = in.U8();
            for (uint32_t s = 0; s < 4; ++s) {
                read[s].assign(pageBytes, 0xFF);
                if (!(erased & (1u << s)) && d[s])
                    for (uint32_t i = 0; i < pageBytes; ++i) read[s][i] = d[s][i];
            }
            const uint8_t nflip = in.U8() % 8;
            for (uint8_t i = 0; i < nflip; ++i) {
                const uint32_t s = in.U8() % 4;
                const uint32_t at = (uint32_t(in.U8()) << 8 | in.U8()) % pageBytes;
                read[s][at] = uint16_t(read[s][at] ^ in.U8());
            }
            uint16_t* pages[4] = {read[0].data(), read[1].data(), read[2].data(), read[3].data()};
            m->BB_InitialHandleBBMark();
            const int n = std::min(m->BB_TableGetNumPages(), 64);
            for (int i = 0; i < n; ++i) {
                int blk = -1, pg = -1;
                if (!m->BB_TableQueryPage(i, blk, pg)) break;
                Check(blk >= 0 && uint32_t(blk) < blocks && pg >= 0 && uint32_t(pg) < ppb);
                if (!m->BB_TableAnalyzeResult(i, pages)) break;
            }
            std::vector<uint8_t> got(blocks + 16, 0xEE);
            if (m->BB_GetBadBlockInfo(got.data())) {
                for (uint32_t b = blocks; b < blocks + 16; ++b) Check(got[b] == 0xEE);
                for (uint32_t b = 0; b < blocks; ++b) Check((got[b] & 0xF0) == 0);
                Report(m, got.data(), blocks);
                m->BadBlocksReadNotify();
            }
            const uint32_t nprog = std::min(m->NumBlocksProgGet(), blocks);
            fuzz::Distinct distinct(blocks);
            for (uint32_t l = 0; l < nprog; ++l)
                if (host.SectorSelGet(1, l)) fuzz::Translate(*m, l, blocks, fuzz::Answers::kActiveInDevice, &distinct);
            // The header blocks, asked for in the mode the table read left.
            const uint32_t headers = uint32_t(std::max(m->BB_TableGetNumPages(), 0));
            for (uint32_t l = 0; l < std::min(headers, nprog); ++l)
                for (uint32_t pg : {0u, 1u, 2u}) fuzz::ReadPage(*m, l, pg, mode, ipi, pageBytes);
        }
    } catch (const sim::HostJobAbort&) {
        // The host ends the job: the expected answer to a bad setting.
    }
    return 0;
}
