// The image side of a job: its windows, the generated patterns, and the
// checks of image and fault positions against the devices.
#include <algorithm>
#include <random>
#include <sstream>

#include "JobRunner.h"
#include "NandParams.h"
#include "TestDevices.h"

namespace sim {

uint64_t Geometry::sectorOffset(uint32_t s) const {
    if (s <= blocks) return uint64_t(s) * blockBytes();
    uint64_t at = uint64_t(blocks) * blockBytes();
    for (uint32_t i = 0; i < s - blocks && i < extraSectors.size(); ++i) at += extraSectors[i];
    return at;
}

uint64_t Geometry::sectorBytes(uint32_t s) const {
    if (s < blocks) return blockBytes();
    return s - blocks < extraSectors.size() ? extraSectors[s - blocks] : 0;
}

uint32_t Geometry::sectorsCovering(uint64_t bytes) const {
    if (extraSectors.empty() || bytes <= uint64_t(blocks) * blockBytes())
        return uint32_t((bytes + blockBytes() - 1) / blockBytes());
    uint32_t s = blocks;
    while (s < sectors() && sectorOffset(s) < bytes) ++s;
    return s;
}

Geometry HostGeometry(const devdef::DeviceDefinitionSet* def) {
    Geometry g;
    if (!def) def = &devdef::OwnDefinition();
    const StdNandParamsPins& n = *def->nand;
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

std::vector<WindowPlan> PlanWindows(uint64_t imageBytes, uint64_t blockBytes, uint32_t windowBlocks) {
    std::vector<WindowPlan> out;
    if (blockBytes == 0 || windowBlocks == 0) return out;
    const uint64_t blocks = (imageBytes + blockBytes - 1) / blockBytes;
    for (uint64_t b = 0; b < blocks; b += windowBlocks) {
        WindowPlan w;
        w.firstBlock = uint32_t(b);
        w.numBlocks = uint32_t(std::min<uint64_t>(windowBlocks, blocks - b));
        w.offset = b * blockBytes;
        w.bytes = uint64_t(w.numBlocks) * blockBytes;
        w.imageBytes = std::min(w.bytes, imageBytes - w.offset);
        out.push_back(w);
    }
    return out;
}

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
        w.bytes = g.sectorOffset(s + w.numBlocks) - w.offset;
        w.imageBytes = std::min(w.bytes, imageBytes - w.offset);
        out.push_back(w);
    }
    return out;
}

ImagePageInfo MakeWindow(const WindowPlan& w, uint8_t* buffer, uint32_t pageMode, bool addr64) {
    ImagePageInfo ipi{};
    ipi.beg_data_p = buffer;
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
    if (addr64) {
        ipi.beg_addr64_hi = uint32_t(w.offset >> 32);
        ipi.beg_addr64_lo = uint32_t(w.offset);
    } else {
        ipi.beg_addr64_hi = 0xFFFFFFFFu;
        ipi.beg_addr64_lo = 0xFFFFFFFFu;
    }
    return ipi;
}

std::vector<uint8_t> MakePatternImage(ImagePattern p, uint32_t blocks, uint32_t seed, const Geometry& g) {
    std::vector<uint8_t> img(g.sectorOffset(blocks), 0xFF);
    std::mt19937 rng(seed);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t pg = 0; uint64_t(pg) * g.pageBytes() < g.sectorBytes(b); ++pg) {
            uint8_t* page = img.data() + g.sectorOffset(b) + uint64_t(pg) * g.pageBytes();
            const uint64_t left = g.sectorBytes(b) - uint64_t(pg) * g.pageBytes();
            const uint32_t mainBytes = uint32_t(std::min<uint64_t>(g.mainBytes, left));
            for (uint32_t i = 0; i < mainBytes; ++i) {
                switch (p) {
                    case ImagePattern::Counter: page[i] = uint8_t(b * 7 + pg * 3 + i); break;
                    case ImagePattern::Random: page[i] = uint8_t(rng()); break;
                    case ImagePattern::Zeros: page[i] = 0x00; break;
                    case ImagePattern::Erased:
                    case ImagePattern::None: break;
                }
            }
        }
    return img;
}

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
        job.image = MakePatternImage(spec.pattern, spec.patternBlocks, spec.patternSeed, geo);
    } else if (!spec.imageResolved.empty()) {
        const std::string cannot = where + ": image: cannot read \"" + spec.imageResolved + "\"";
        std::shared_ptr<const FileImage> file;
        try {
            file = std::make_shared<const FileImage>(spec.imageResolved);
        } catch (const std::runtime_error&) {
            throw JobFileError("image", cannot);
        }
        const uint64_t size = file->Size();
        std::ostringstream why;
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
            job.imageFile = std::move(file);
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
    job.readBlocks = spec.readBlocks.value_or(job.imageBlocks);
    if (job.readBlocks > sectors)
        throw JobFileError("read_blocks", where + ": read_blocks: " + std::to_string(job.readBlocks) + units +
                                              " do not fit the device's " + std::to_string(sectors));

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
