// The image side of a job: its windows, the generated patterns, and the
// checks of image and fault positions against the devices.
#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sstream>

#include "JobRunner.h"
#include "NandParams.h"
#include "TestDevices.h"

namespace sim {

// Offset of sector s. Sectors up to `blocks` share one size, so a product is enough; those behind
// may differ and are summed. s may equal the sector count, which gives the end of the layout, and
// a larger s gives the same since the sum stops with extraSectors. With 4 blocks of 1000 bytes and
// extras of 300 and 200, sector 5 starts at 4300 and s = 6 gives 4500.
uint64_t Geometry::sectorOffset(uint32_t s) const {
    if (s <= blocks) return uint64_t(s) * blockBytes();
    uint64_t at = uint64_t(blocks) * blockBytes();
    for (uint32_t i = 0; i < s - blocks && i < extraSectors.size(); ++i) at += extraSectors[i];
    return at;
}

// A sector past the last one has size 0, which makes the page loop in MakePatternImage skip it.
uint64_t Geometry::sectorBytes(uint32_t s) const {
    if (s < blocks) return blockBytes();
    return s - blocks < extraSectors.size() ? extraSectors[s - blocks] : 0;
}

uint32_t Geometry::sectorsCovering(uint64_t bytes) const {
    // Partly filled blocks count as whole ones. This branch does not cap the result at the device
    // size, so callers compare it with the device themselves.
    if (extraSectors.empty() || bytes <= uint64_t(blocks) * blockBytes())
        return uint32_t((bytes + blockBytes() - 1) / blockBytes());
    // The bytes reach past the uniform blocks here, so the search starts at the first extra sector
    // and stops at the first boundary that is not below `bytes`, or at the device's end. With 4
    // blocks of 1000 bytes and extras of 300 and 200, 4301 bytes need 6 sectors.
    uint32_t s = blocks;
    while (s < sectors() && sectorOffset(s) < bytes) ++s;
    return s;
}

// Turns a device definition into the host's byte-based geometry; a null definition selects
// OwnDefinition().
Geometry HostGeometry(const devdef::DeviceDefinitionSet* def) {
    Geometry g;
    if (!def) def = &devdef::OwnDefinition();
    const StdNandParamsPins& n = *def->nand;
    // Columns are counted in bus words, so a 16-bit device has 2 bytes per column.
    const uint32_t wordBytes = def->parms->DataWidth / 8u;
    g.name = def->name ? def->name : "";
    g.mainBytes = n.MainColumns * wordBytes;
    g.spareBytes = n.SpareColumns * wordBytes;
    g.pagesPerBlock = n.PagesPerBlock;
    g.blocks = n.NumBlocks;
    // A layout that names sectors behind the blocks names every sector.
    if (def->sects)
        for (uint32_t s = n.NumBlocks; s < def->numSects; ++s)
            g.extraSectors.push_back(def->sects[s].Last - def->sects[s].First + 1);
    return g;
}

// Cuts an image into consecutive windows of at most windowBlocks blocks. Ten blocks in windows of
// 4 give first blocks 0, 4 and 8 with 4, 4 and 2 blocks. An empty image, or a zero block or window
// size, gives no windows.
std::vector<WindowPlan> PlanWindows(uint64_t imageBytes, uint64_t blockBytes, uint32_t windowBlocks) {
    std::vector<WindowPlan> out;
    if (blockBytes == 0 || windowBlocks == 0) return out;
    const uint64_t blocks = (imageBytes + blockBytes - 1) / blockBytes;
    for (uint64_t b = 0; b < blocks; b += windowBlocks) {
        WindowPlan w;
        w.firstBlock = uint32_t(b);
        w.numBlocks = uint32_t(std::min<uint64_t>(windowBlocks, blocks - b));
        w.offset = b * blockBytes;
        // `bytes` spans whole blocks while `imageBytes` stops where the image does, so the two
        // differ only in a last window whose final block is partly filled.
        w.bytes = uint64_t(w.numBlocks) * blockBytes;
        w.imageBytes = std::min(w.bytes, imageBytes - w.offset);
        out.push_back(w);
    }
    return out;
}

// Same plan for layouts with sectors behind the blocks; firstBlock and numBlocks then count
// sectors.
std::vector<WindowPlan> PlanWindows(uint64_t imageBytes, const Geometry& g, uint32_t windowSectors) {
    if (g.extraSectors.empty()) return PlanWindows(imageBytes, g.blockBytes(), windowSectors);
    std::vector<WindowPlan> out;
    if (windowSectors == 0) return out;
    const uint32_t sectors = g.sectorsCovering(imageBytes);
    for (uint32_t s = 0; s < sectors; s += windowSectors) {
        WindowPlan w;
        w.firstBlock = s;
        w.numBlocks = std::min(windowSectors, sectors - s);
        w.offset = g.sectorOffset(s);
        // Taken as a difference of offsets because a window may span sectors of different sizes,
        // or cross from the blocks into the extras.
        w.bytes = g.sectorOffset(s + w.numBlocks) - w.offset;
        w.imageBytes = std::min(w.bytes, imageBytes - w.offset);
        out.push_back(w);
    }
    return out;
}

// Describes one planned window over a caller-owned buffer, which must hold w.bytes bytes and stay
// alive while the result is in use.
ImagePageInfo MakeWindow(const WindowPlan& w, uint8_t* buffer, uint32_t pageMode, bool addr64) {
    ImagePageInfo ipi{};
    ipi.beg_data_p = buffer;
    // The end pointer is inclusive. An empty window gets end equal to begin instead of a pointer
    // before the buffer.
    ipi.end_data_p = buffer + (w.bytes ? w.bytes - 1 : 0);
    ipi.beg_addr = uint32_t(w.offset);
    ipi.beg_addr_hi = uint32_t(w.offset >> 32);
    ipi.first_block = w.firstBlock;
    ipi.num_blocks = w.numBlocks;
    ipi.host14 = 0;
    ipi.host15 = 1;
    ipi.host16 = 1;
    ipi.host18 = 1;
    ipi.host1A = 0;
    ipi.page_mode = pageMode;
    ipi.host24 = 0;
    // The 64-bit address pair holds the offset when addr64 is set and all ones otherwise; beg_addr
    // and beg_addr_hi carry the offset in both cases. Offset 0x123400000 splits into high 1 and
    // low 0x23400000.
    if (addr64) {
        ipi.beg_addr64_hi = uint32_t(w.offset >> 32);
        ipi.beg_addr64_lo = uint32_t(w.offset);
    } else {
        ipi.beg_addr64_hi = 0xFFFFFFFFu;
        ipi.beg_addr64_lo = 0xFFFFFFFFu;
    }
    return ipi;
}

namespace {

// std::mt19937, output for output, drawn a whole state at a time.  The
// library's engine costs a call per byte, which made generating a random
// device most of a full-device job; here one pass twists the state and
// tempers all 624 words, four at a time where SSE2 is there.
class Twister {
public:
    // Standard mt19937 seeding; the arithmetic relies on uint32_t wrapping. No output exists yet,
    // so pos_ starts at kN and the first LowBytes call refills.
    explicit Twister(uint32_t seed) {
        x_[0] = seed;
        for (uint32_t i = 1; i < kN; ++i) x_[i] = 1812433253u * (x_[i - 1] ^ (x_[i - 1] >> 30)) + i;
    }
    // The low bytes of the next n outputs.
    void LowBytes(uint8_t* out, size_t n) {
        while (n) {
            // The position carries over between calls, so two requests of 100 bytes return the
            // same bytes as one of 200.
            if (pos_ == kN) Refill();
            const size_t k = std::min<size_t>(n, kN - pos_);
            std::memcpy(out, low_ + pos_, k);
            pos_ += uint32_t(k);
            out += k;
            n -= k;
        }
    }

private:
    static constexpr uint32_t kN = 624, kM = 397;
    static constexpr uint32_t kUpper = 0x80000000u, kLower = 0x7FFFFFFFu, kMatrix = 0x9908B0DFu;

    // Joins the top bit of one word with the low 31 bits of the next, then mixes in the partner
    // word.
    static uint32_t Step(uint32_t cur, uint32_t next, uint32_t far) {
        const uint32_t y = (cur & kUpper) | (next & kLower);
        return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    // Works on a copy: the tempered value is output, and writing it back into x_ would change
    // every later state.
    static uint32_t Temper(uint32_t z) {
        z ^= z >> 11;
        z ^= (z << 7) & 0x9D2C5680u;
        z ^= (z << 15) & 0xEFC60000u;
        return z ^ (z >> 18);
    }
#ifdef __SSE2__
    // Words k..k+3 of the twist; far is where word k's partner lies.
    static void Step4(uint32_t* x, uint32_t k, uint32_t far) {
        const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k + 1));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + far));
        const __m128i y = _mm_or_si128(_mm_and_si128(cur, _mm_set1_epi32(int(kUpper))),
                                       _mm_and_si128(next, _mm_set1_epi32(int(kLower))));
        // Zero minus the low bit gives all ones for an odd y and zero for an even one, the vector
        // form of the ?: in Step.
        const __m128i odd = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(y, _mm_set1_epi32(1)));
        const __m128i r = _mm_xor_si128(_mm_xor_si128(f, _mm_srli_epi32(y, 1)),
                                        _mm_and_si128(odd, _mm_set1_epi32(int(kMatrix))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(x + k), r);
    }
    static __m128i Temper4(const uint32_t* x) {
        __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
        z = _mm_xor_si128(z, _mm_srli_epi32(z, 11));
        z = _mm_xor_si128(z, _mm_and_si128(_mm_slli_epi32(z, 7), _mm_set1_epi32(int(0x9D2C5680u))));
        z = _mm_xor_si128(z, _mm_and_si128(_mm_slli_epi32(z, 15), _mm_set1_epi32(int(0xEFC60000u))));
        z = _mm_xor_si128(z, _mm_srli_epi32(z, 18));
        // Keeping the low byte leaves each lane in 0..255, so the saturating packs in Refill
        // narrow it without clamping.
        return _mm_and_si128(z, _mm_set1_epi32(0xFF));
    }
#endif
    // Twists x_ in place and then fills low_. The order of the loops matters: words from 227 on
    // need partners that have already been twisted in this pass.
    void Refill() {
        uint32_t k = 0;
#ifdef __SSE2__
        // A word's partner lies 397 ahead (not yet twisted) or 227 behind
        // (already twisted); four in a row never straddle the two.
        for (; k + 4 <= kN - kM; k += 4) Step4(x_, k, k + kM);
#endif
        // Finishes what the groups of four leave, words 224 to 226 with SSE2, or does the whole
        // first part without it.
        for (; k < kN - kM; ++k) x_[k] = Step(x_[k], x_[k + 1], x_[k + kM]);
#ifdef __SSE2__
        for (; k + 4 <= kN - 1; k += 4) Step4(x_, k, k + kM - kN);
#endif
        for (; k < kN - 1; ++k) x_[k] = Step(x_[k], x_[k + 1], x_[k + kM - kN]);
        // The last word wraps around and takes x_[0] as its successor, already twisted, as the
        // standard algorithm does.
        x_[kN - 1] = Step(x_[kN - 1], x_[0], x_[kM - 1]);
        uint32_t i = 0;
#ifdef __SSE2__
        for (; i + 16 <= kN; i += 16) {
            const __m128i a = _mm_packs_epi32(Temper4(x_ + i), Temper4(x_ + i + 4));
            const __m128i b = _mm_packs_epi32(Temper4(x_ + i + 8), Temper4(x_ + i + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(low_ + i), _mm_packus_epi16(a, b));
        }
#endif
        // With SSE2 nothing is left here, as 624 is 39 times 16; otherwise this loop makes all the
        // output bytes.
        for (; i < kN; ++i) low_[i] = uint8_t(Temper(x_[i]));
        pos_ = 0;
    }

    uint32_t x_[kN];
    uint8_t low_[kN];
    uint32_t pos_ = kN;
};

}  // namespace

// Builds the image of the first `blocks` sectors in memory. Random bytes are drawn in sector and
// page order, so with the same seed and geometry a shorter image is a prefix of a longer one.
std::vector<uint8_t> MakePatternImage(ImagePattern p, uint32_t blocks, uint32_t seed, const Geometry& g) {
    // The 0xFF fill is what spare bytes keep in each pattern, and main bytes too for Erased and
    // None.
    std::vector<uint8_t> img(g.sectorOffset(blocks), 0xFF);
    Twister rng(seed);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t pg = 0; uint64_t(pg) * g.pageBytes() < g.sectorBytes(b); ++pg) {
            uint8_t* page = img.data() + g.sectorOffset(b) + uint64_t(pg) * g.pageBytes();
            const uint64_t left = g.sectorBytes(b) - uint64_t(pg) * g.pageBytes();
            // An extra sector need not be a whole number of pages. With 2048 + 64 byte pages, a
            // 3000-byte sector has 888 bytes left for its second page, and the limit keeps the
            // fill inside the sector.
            const uint32_t mainBytes = uint32_t(std::min<uint64_t>(g.mainBytes, left));
            switch (p) {
                case ImagePattern::Counter:
                    // The sum wraps at 256 and shifts with block and page, so neighbouring pages
                    // differ: block 2, page 5, byte 10 holds 14 + 15 + 10 = 39.
                    for (uint32_t i = 0; i < mainBytes; ++i) page[i] = uint8_t(b * 7 + pg * 3 + i);
                    break;
                case ImagePattern::Random: rng.LowBytes(page, mainBytes); break;
                case ImagePattern::Zeros: std::memset(page, 0x00, mainBytes); break;
                case ImagePattern::Erased:
                case ImagePattern::None: break;
            }
        }
    return img;
}

// Resolves the device, obtains the image and checks the positions in the job, throwing
// JobFileError with the offending key at the first problem. The device comes first because the
// later limits depend on its geometry. A generated pattern takes precedence over an image file.
PreparedJob PrepareJob(const JobSpec& spec, ImageHolding holding) {
    PreparedJob job;
    job.spec = spec;
    const DieGeometry& dev = spec.geometry;
    const std::string where = spec.path.empty() ? "job" : spec.path;
    const TestDevice* device = FindTestDevice(spec.device);
    if (!device)
        throw JobFileError("device", where + ": device: \"" + spec.device + "\" is not a device of this programmer");
    job.definition = device->definition;
    job.geometry = HostGeometry(job.definition);
    const Geometry& geo = job.geometry;
    // What the image and the block keys count: blocks, or sectors where the
    // layout has sectors behind the blocks.
    const bool bySector = !geo.extraSectors.empty();
    const std::string units = bySector ? " sectors" : " blocks";
    const uint32_t sectors = geo.sectors();

    if (spec.pattern != ImagePattern::None) {
        if (spec.patternBlocks > sectors)
            throw JobFileError("image_blocks", where + ": image_blocks: " + std::to_string(spec.patternBlocks) +
                                                   units + " do not fit the device's " + std::to_string(sectors));
        // An erased image is one repeated byte, so streaming needs no buffer. The other patterns
        // are built in memory even when streaming is requested.
        if (spec.pattern == ImagePattern::Erased && holding == ImageHolding::Stream)
            job.streamed = std::make_shared<const UniformImage>(0xFF, geo.sectorOffset(spec.patternBlocks));
        else
            job.image = MakePatternImage(spec.pattern, spec.patternBlocks, spec.patternSeed, geo);
    } else if (!spec.imageResolved.empty()) {
        const std::string cannot = where + ": image: cannot read \"" + spec.imageResolved + "\"";
        std::shared_ptr<const FileImage> file;
        try {
            // Failures to open or read surface as runtime_error and are turned into a job-file
            // error naming the image key.
            file = std::make_shared<const FileImage>(spec.imageResolved);
        } catch (const std::runtime_error&) {
            throw JobFileError("image", cannot);
        }
        const uint64_t size = file->Size();
        std::ostringstream why;
        // The first reason that applies is reported. With 2112-byte pages a 4300-byte file is
        // refused with 76 bytes left over.
        if (size == 0) {
            why << "\"" << spec.imagePath << "\" is empty";
        } else if (uint64_t(size) % geo.pageBytes() != 0) {
            why << "\"" << spec.imagePath << "\" has " << size << " bytes, not a whole number of "
                << geo.pageBytes() << "-byte pages (" << geo.mainBytes << " main + " << geo.spareBytes
                << " spare); " << uint64_t(size) % geo.pageBytes() << " bytes are left over";
        } else if (uint64_t(size) > geo.deviceBytes()) {
            why << "\"" << spec.imagePath << "\" has " << size << " bytes, more than the device's "
                << geo.deviceBytes() << " (" << sectors << units << ")";
        }
        if (!why.str().empty()) throw JobFileError("image", where + ": image: " + why.str());
        if (holding == ImageHolding::Stream) {
            job.streamed = std::move(file);
        } else {
            job.image.resize(size_t(size));
            try {
                file->Read(0, job.image.data(), job.image.size());
            } catch (const std::runtime_error&) {
                throw JobFileError("image", cannot);
            }
        }
    }
    job.imageBlocks = geo.sectorsCovering(job.imageBytes());
    // Without read_blocks the read covers the image; an explicit 0 is kept as 0.
    job.readBlocks = spec.readBlocks.value_or(job.imageBlocks);
    if (job.readBlocks > sectors)
        throw JobFileError("read_blocks", where + ": read_blocks: " + std::to_string(job.readBlocks) + units +
                                              " do not fit the device's " + std::to_string(sectors));

    // These ranges count in the units of the image, sectors included, unlike the socket faults
    // below, which are checked against the blocks of the die geometry.
    auto checkBlocks = [&](const std::vector<BlockRange>& ranges, const char* key) {
        for (auto& r : ranges)
            if (r.last >= sectors)
                throw JobFileError(key, where + ": " + key + ": " + (bySector ? "sector " : "block ") +
                                            std::to_string(r.last) + " is beyond the device's last " +
                                            (bySector ? "sector " : "block ") + std::to_string(sectors - 1));
    };
    checkBlocks(spec.eraseDeselected, "host.erase_deselected");
    checkBlocks(spec.programDeselected, "host.program_deselected");
    for (auto& s : spec.sockets) {
        const std::string k = "socket[" + std::to_string(s.index) + "].";
        const SocketFaults& f = s.faults;
        // The key is passed in so that the error names the socket and the list the position came
        // from, such as socket[2].erase_fail.
        auto blockOk = [&](uint32_t b, const std::string& key) {
            if (b >= dev.DeviceBlocks())
                throw JobFileError(key, where + ": " + key + ": block " + std::to_string(b) +
                                            " is beyond the device's last block " +
                                            std::to_string(dev.DeviceBlocks() - 1));
        };
        auto pageOk = [&](uint32_t pg, const std::string& key) {
            if (pg >= dev.pagesPerBlock)
                throw JobFileError(key, where + ": " + key + ": page " + std::to_string(pg) +
                                            " is beyond the block's last page " +
                                            std::to_string(dev.pagesPerBlock - 1));
        };
        for (uint32_t b : f.factoryBadBlocks) blockOk(b, k + "bad_blocks");
        for (uint32_t b : f.eraseFails) blockOk(b, k + "erase_fail");
        for (auto& g2 : f.grownBadBlocks) blockOk(g2.block, k + "grown_bad_blocks");
        for (auto& pf : f.programFails) {
            blockOk(pf.block, k + "program_fail");
            pageOk(pf.page, k + "program_fail");
        }
        for (auto& bf : f.bitFlips) {
            blockOk(bf.block, k + "bit_flips");
            pageOk(bf.page, k + "bit_flips");
            if (bf.byte >= dev.PageBytes())
                throw JobFileError(k + "bit_flips", where + ": " + k + "bit_flips: byte " + std::to_string(bf.byte) +
                                                        " is beyond the page's last byte " +
                                                        std::to_string(dev.PageBytes() - 1));
        }
        for (int d : f.neverReadyDies)
            if (d >= dev.dies)
                throw JobFileError(k + "never_ready", where + ": " + k + "never_ready: die " + std::to_string(d) +
                                                          " does not exist (the device has " +
                                                          std::to_string(dev.dies) + ")");
        for (auto& id : f.idFaults)
            if (size_t(id.byteIndex) >= dev.id.size())
                throw JobFileError(k + "wrong_id", where + ": " + k + "wrong_id: the device has " +
                                                       std::to_string(dev.id.size()) + " identity bytes");
    }
    return job;
}

}  // namespace sim
