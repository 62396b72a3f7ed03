// What the scheme fuzz targets share: a reader over the fuzz bytes, the
// simulated host a scheme runs against, and the host calls every target
// makes the same way (the bad-block reports of the power-up, the image
// window, reading a page whole).  What a target decodes from the input, the
// order it asks the scheme in, and what it checks stay in the target, so
// that its corpus keeps its meaning there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "hw/RegIo.h"

namespace fuzz {

// A failed check aborts, so that libFuzzer keeps the input; the line tells
// which check it was when a corpus file is replayed.
inline void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

// The fuzz bytes, front to back.  Past the end every byte reads as zero, so
// that any input, however short, decodes to a complete run.  Multi-byte
// values are big-endian, read in that order.
class Input {
public:
    Input(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    uint8_t U8() { return m_i < m_n ? m_d[m_i++] : 0; }
    uint32_t U16() {
        const uint32_t hi = U8();
        return hi << 8 | U8();
    }
    uint32_t U32() {
        const uint32_t hi = U16();
        return hi << 16 | U16();
    }
    bool More() const { return m_i < m_n; }

    // A setting's value: mostly small numbers, sometimes anything.
    uint32_t Number() {
        const uint8_t k = U8();
        if (k < 200) return uint32_t(k) * (U8() % 8 + 1);
        if (k < 250) return U16();
        return U32();
    }
    // The same, with all ones (the hosts' "not set") as a frequent value.
    uint32_t NumberOrAllOnes() {
        const uint8_t k = U8();
        if (k < 190) return uint32_t(k) * (U8() % 8 + 1);
        if (k < 220) return 0xFFFFFFFFu;
        if (k < 250) return U16();
        return U32();
    }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_i = 0;
};

// The table-level targets' reader: up to four bytes, big-endian, taken off
// the front of the input; at its end fewer (the value is then that short).
inline uint32_t Take(const uint8_t*& d, size_t& n) {
    uint32_t v = 0;
    for (int i = 0; i < 4 && n; ++i, --n) v = (v << 8) | *d++;
    return v;
}

// The device as the host describes it to the scheme.  Page and spare sizes
// are in bus words of `width` bits.
struct Device {
    uint32_t blocks;
    uint32_t userBlocks;
    uint32_t pagesPerBlock;
    uint32_t pageWords;
    uint32_t spareWords;
    uint8_t width;
};

// One module life on a storage-only board: the simulated host answers the
// job from `setup` and serves `image`.  Ends the way a host ends a module:
// the scheme deleted first, then the facade and the bus released.
class Host {
public:
    // Registry::kFill: for the schemes chosen by the job's setting, and the
    // composites that build their parts by type id.
    enum class Registry { kLeave, kFill };

    explicit Host(sim::JobSetup setup, std::vector<uint8_t> image = {}, Registry registry = Registry::kLeave) {
        hw::BusAttach(&m_board);
        LM_Phapi::ResetForNewModule();
        if (registry == Registry::kFill) BBSchemeRegisterAll();
        m_host.emplace(m_board, std::move(setup), std::move(image));
        LM_Phapi::LMRegisterAPI(&*m_host);
    }
    ~Host() {
        DeleteScheme();
        LM_Phapi::ResetForNewModule();
        hw::BusAttach(nullptr);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    sim::SimHost& sim() { return *m_host; }

    // The scheme's parameters; they live as long as the scheme may use them.
    BadBlockMgr::BB_SCHEME_PARAMS* Params(const Device& dev, uint32_t badMax) {
        BadBlockMgr::BB_SCHEME_PARAMS& p = m_params;
        p = {};
        p.dev_blocks = dev.blocks;
        p.user_blocks = dev.userBlocks;
        p.pages_per_block = dev.pagesPerBlock;
        p.blk_bad_max = badMax;
        p.page_size = dev.pageWords;
        p.spare_size = dev.spareWords;
        p.flash_api_p = &*m_host;
        p.dev_width = dev.width;
        return &p;
    }

    // Takes the scheme under test (null: none was built); it is deleted
    // before the module ends.
    BadBlockMgr* Own(BadBlockMgr* m) { return m_scheme = m; }
    void DeleteScheme() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }

private:
    sim::StorageBoard m_board;
    std::optional<sim::SimHost> m_host;
    BadBlockMgr::BB_SCHEME_PARAMS m_params{};
    BadBlockMgr* m_scheme = nullptr;
};

// Up to four sockets' bad blocks, in any order and with repeats.
using BadLists = std::vector<uint32_t>[4];

// What a host sends between the bad-block reports and BadBlocksReadNotify;
// the host firmwares differ in it.
enum class AfterReports { kNothing, kReportBack, kReportBackAndPost };

// The power-up notifications: new devices, every bad block once (ascending,
// with the mask of the sockets it is bad in), then `after`.  Answers
// BadBlocksReadNotify's verdict (true: the job cannot go on).  Leaves each
// list sorted and without repeats.
inline bool PowerUp(BadBlockMgr& m, BadLists& bad, AfterReports after) {
    m.NewDevicesNotify();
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
        m.ReportBadBlock(mask, b);
    }
    if (after != AfterReports::kNothing) m.ReportBackBadBlock(nullptr);
    if (after == AfterReports::kReportBackAndPost) m.PostBadBlockInfo();
    return m.BadBlocksReadNotify();
}

// The window over a whole image in memory, at no 64-bit position.
inline ImagePageInfo WholeImage(uint8_t* data, size_t bytes) {
    ImagePageInfo ipi{};
    ipi.beg_data_p = data;
    ipi.end_data_p = data + bytes - 1;
    ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
    return ipi;
}
inline ImagePageInfo WholeImage(std::vector<uint8_t>& image) { return WholeImage(image.data(), image.size()); }

// Which of the buffers PageDataGet fills are read back.
enum class Buffers {
    kAll,         // every one that is not null
    kModeSays,    // data[0] alone in the shared mode
};

// Asks for page `pg` of logical block `l` with the host's `mode` (which
// the scheme may change) and reads each buffer handed out to the page's
// end, so that one too short for the page shows under the sanitizers.
inline void ReadPage(BadBlockMgr& m, uint32_t l, uint32_t pg, BadBlockMgr::DATA_MODE_E& mode, ImagePageInfo& ipi,
                     uint32_t pageBytes, Buffers which = Buffers::kAll) {
    uint8_t* d[4] = {};
    m.PageDataGet(l, pg, mode, d, ipi);
    uint8_t sum = 0;
    for (uint32_t s = 0; s < 4; ++s)
        if (d[s] && (which == Buffers::kAll || mode == BadBlockMgr::DATA_MODE_PER_SOCKET || s == 0))
            for (uint32_t i = 0; i < pageBytes; ++i) sum = uint8_t(sum + d[s][i]);
    (void)sum;
}
// The same, each page asked for in the shared mode.
inline void ReadPage(BadBlockMgr& m, uint32_t l, uint32_t pg, ImagePageInfo& ipi, uint32_t pageBytes,
                     Buffers which = Buffers::kAll) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    ReadPage(m, l, pg, mode, ipi, pageBytes, which);
}

// What a translation may answer for a socket.
enum class Answers {
    kInDevice,        // a block of the device, on every socket
    kInDeviceOrNone,  // that, or all ones: no block for this one
    kActiveInDevice,  // a block of the device on the sockets in the job
};

// The physical blocks the programmed logical blocks took, per socket: two
// on one block of a socket still in the job would leave only the later
// one's data there.
class Distinct {
public:
    explicit Distinct(uint32_t blocks) : taken_(4, std::vector<uint8_t>(blocks, 0)) {}
    void Add(const uint32_t phys[4], int line) {
        const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
        for (uint32_t s = 0; s < 4; ++s) {
            if (!(active & (1u << s)) || phys[s] >= taken_[s].size()) continue;
            Check(!taken_[s][phys[s]], line);
            taken_[s][phys[s]] = 1;
        }
    }

private:
    std::vector<std::vector<uint8_t>> taken_;
};

// Translates logical block `l`; every socket's answer must be one of
// `answers` for a device of `blocks`; with `distinct`, no socket in the job
// may get a block an earlier programmed logical block took.
inline void Translate(BadBlockMgr& m, uint32_t l, uint32_t blocks, Answers answers, Distinct* distinct = nullptr,
                      int line = __builtin_LINE()) {
    uint32_t phys[4];
    m.BlockNumTranslate(l, phys);
    if (distinct) distinct->Add(phys, line);
    if (answers == Answers::kActiveInDevice) {
        // Sockets out of the job are not translated for.
        const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
        for (uint32_t s = 0; s < 4; ++s) Check(!(active & (1u << s)) || phys[s] < blocks, line);
        return;
    }
    for (uint32_t s = 0; s < 4; ++s)
        Check((answers == Answers::kInDeviceOrNone && phys[s] == 0xFFFFFFFFu) || phys[s] < blocks, line);
}

}  // namespace fuzz
