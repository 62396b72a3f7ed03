#include "JobRunnerScheme.h"

#include <algorithm>
#include <set>

#include "AddressMap.h"
#include "BadBlockMgr.h"
#include "DeviceDefinition.h"
#include "NandParams.h"
#include "hw/Programmer.h"
#include "hw/RegIo.h"
#include "os/OseHost.h"
#include "stdnand.h"

namespace sim {

namespace {

// An access the host's question may not make.
struct ProbeRefused {};

// The bus a scheme sees while it answers the host: the register file as the
// board holds it, read without a bus access.  The board's clock, its cycles
// and its devices stay exactly as the job left them.  A register with stuck
// bits is not guessed at: the question goes unanswered.
class PeekBus final : public hw::RegBus {
public:
    explicit PeekBus(const Programmer& board) : board_(board) {}

    uint8_t Read8(hw::BusAddr a) override { return uint8_t(Peek(a, 1)); }
    uint16_t Read16(hw::BusAddr a) override { return uint16_t(Peek(a, 2)); }
    uint32_t Read32(hw::BusAddr a) override { return Peek(a, 4); }
    void Write8(hw::BusAddr, uint8_t) override { throw ProbeRefused{}; }
    void Write16(hw::BusAddr, uint16_t) override { throw ProbeRefused{}; }
    void Write32(hw::BusAddr, uint32_t) override { throw ProbeRefused{}; }
    void Write16Rep(hw::BusAddr, const uint16_t*, size_t) override { throw ProbeRefused{}; }
    void Read16Rep(hw::BusAddr, uint16_t*, size_t) override { throw ProbeRefused{}; }
    void Write8Rep(hw::BusAddr, const uint8_t*, size_t) override { throw ProbeRefused{}; }
    uint32_t SprRead(int) override { throw ProbeRefused{}; }
    void Spin(uint32_t) override { throw ProbeRefused{}; }

private:
    uint32_t Peek(hw::BusAddr a, int bytes) const {
        const hw::BusAddr end = addr::RegIndexAddr(addr::kNumRegIndices);
        if (a < addr::kRegFile || a + uint32_t(bytes) > end) throw ProbeRefused{};
        const int index = int((a - addr::kRegFile) / 4);
        const uint32_t at = (a - addr::kRegFile) % 4;
        if (at + uint32_t(bytes) > 4) throw ProbeRefused{};
        for (const StuckBit& sb : board_.Config().board.stuckBits)
            if (sb.addr + 2 > a && sb.addr < a + uint32_t(bytes)) throw ProbeRefused{};
        // Big-endian bus: the slot's first byte is bits 31..24.
        const uint32_t slot = board_.PeekRegSlot(index);
        const uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        return (slot >> (8 * (4 - at - uint32_t(bytes)))) & mask;
    }

    const Programmer& board_;
};

}  // namespace

template <class F>
bool SchemeObserver::Probe(F&& question) {
    BadBlockMgr* scheme = ask_ && nand_ ? nand_->Scheme() : nullptr;
    if (!scheme) return false;
    const size_t before = ose::host::debug_lines().size();
    host_.setProbing(true);
    PeekBus peek(board_);
    hw::RegBus* const bus = hw::BusGet();
    hw::BusAttach(&peek);
    bool answered = true;
    try {
        question(*scheme);
    } catch (...) {
        answered = false;
    }
    hw::BusAttach(bus);
    host_.setProbing(false);
    const size_t after = ose::host::debug_lines().size();
    if (after > before) probeLines_.push_back({before, after - before});
    return answered;
}

void SchemeObserver::Attach(TwAlgorithm* alg) {
    alg_ = alg;
    nand_ = dynamic_cast<StdNand*>(alg);
    if (ask_) host_.setFailureHook([this](FailReport& f) { OnFailure(f); });
}

void SchemeObserver::BeforeOperation(Operation op) {
    if (op == Operation::Program || op == Operation::PowerUp) opSockets_ = host_.remainingMask();
    inErase_ = op == Operation::Erase;
    if (!inErase_) return;
    // The module erases either every device block (and reports device
    // blocks) or the blocks behind the scheme's logical blocks.
    const DEVPARMS* dp = alg_ ? alg_->GetDevParms() : nullptr;
    bool throughScheme = dp && (dp->DieOptions & 0x1);
    if (!throughScheme) Probe([&](BadBlockMgr& m) { throughScheme = m.NeedBBMStyleErase(); });
    eraseWholeDevice_ = !throughScheme;
}

void SchemeObserver::OnFailure(FailReport& f) {
    const int op = int(f.op);
    // Only these carry a block in their address.
    if (op != AlgorithmTypes::DEV_OP_BLANKCHECK && op != AlgorithmTypes::DEV_OP_ERASE &&
        op != AlgorithmTypes::DEV_OP_PROGRAM && op != AlgorithmTypes::DEV_OP_VERIFY)
        return;
    const uint32_t block = f.address >> 12;
    if (op == AlgorithmTypes::DEV_OP_ERASE && inErase_ && eraseWholeDevice_) {
        f.logicalBlock = false;
        for (int s = 0; s < 4; ++s)
            if (f.mask & (1u << s)) f.physical[s] = block;
        return;
    }
    uint32_t phys[4] = {FailReport::kNoPhysical, FailReport::kNoPhysical, FailReport::kNoPhysical,
                        FailReport::kNoPhysical};
    bool translated = false;
    Probe([&](BadBlockMgr& m) {
        // Beyond both ranges the module translates nothing either.
        if (block >= std::max(m.NumBlocksProgGet(), m.NumBlocksReadGet())) return;
        m.BlockNumTranslate(block, phys);
        translated = true;
    });
    if (!translated) return;
    const uint32_t deviceBlocks = job_.geometry.blocks;
    for (int s = 0; s < 4; ++s)
        if ((f.mask & (1u << s)) && phys[s] < deviceBlocks) f.physical[s] = phys[s];
}

void SchemeObserver::AfterOperation(Operation op, JobResult& res) {
    inErase_ = false;
    BadBlockMgr* scheme = ask_ && nand_ ? nand_->Scheme() : nullptr;
    if (!scheme) return;
    if (op == Operation::PowerUp) {
        for (int s = 0; s < 4; ++s) {
            if (!job_.spec.sockets[s].inJob) continue;
            // A socket already out of the job was not scanned: its entry
            // says so instead of listing no bad block.
            PowerUpBadBlocks p;
            p.inJob = opSockets_ & (1u << s);
            if (p.inJob) {
                const BadBlockMgr::BadBlkTable* t = scheme->BadBlockTableOf(uint32_t(s));
                const uint32_t n = t ? scheme->BadBlocksListed(uint32_t(s)) : 0;
                const std::vector<uint32_t>& factory = job_.spec.sockets[s].faults.factoryBadBlocks;
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t b = t[i].bad_block;
                    p.blocks.push_back(b);
                    if (std::find(factory.begin(), factory.end(), b) == factory.end()) p.grown.push_back(b);
                }
                p.found = scheme->BadBlocksFound(uint32_t(s));
            }
            res.sockets[s].powerUps.push_back(std::move(p));
        }
    } else if (op == Operation::Program) {
        // Blocks behind the device's blocks (OTP sectors) have a path of
        // their own; only the blocks count against the program range.
        const uint32_t imageBlocks = std::min(job_.imageBlocks, job_.geometry.blocks);
        uint32_t range = 0;
        if (!Probe([&](BadBlockMgr& m) { range = m.NumBlocksProgGet(); })) return;
        // Blocks the job took out of the program range were never meant
        // for a socket.
        ImageCut cut{range, imageBlocks};
        for (uint32_t b = range; b < imageBlocks; ++b) {
            const bool deselected = std::any_of(job_.spec.programDeselected.begin(), job_.spec.programDeselected.end(),
                                                [&](const BlockRange& d) { return b >= d.first && b <= d.last; });
            if (deselected) continue;
            if (!cut.count++) cut.first = b;
            cut.last = b;
        }
        if (!cut.count) return;
        res.imageCut = cut;
        for (int s = 0; s < 4; ++s)
            if (opSockets_ & (1u << s)) res.sockets[s].imageCut = true;
    }
}

void SchemeObserver::Finish(JobResult& res) {
    const devdef::DeviceDefinitionSet* def = job_.definition ? job_.definition : &devdef::OwnDefinition();
    SchemeInfo& si = res.scheme;
    si.setting = def->nand && def->nand->BBTypeSettingName ? def->nand->BBTypeSettingName
                                                           : BadBlockMgr::m_spec_func_BB_type;
    auto it = job_.spec.settingValues.find(si.setting);
    si.given = it != job_.spec.settingValues.end();
    if (si.given) {
        si.number = it->second;
        BadBlockMgr::BBQueryFn q = nullptr;
        const char* name = nullptr;
        if (BadBlockMgr::GetBBSchemeCallBack(int(si.number), &q) && BadBlockMgr::BBSchemeGetName(q, &name) && name)
            si.name = name;
    }

    res.settingValues = job_.spec.settingValues;
    res.settingStrings = job_.spec.settingStrings;
    const std::set<std::string>& asked = host_.settingsAsked();
    for (auto& [name, v] : job_.spec.settingValues)
        if (!asked.count(name)) res.settingsNotRead.push_back(name);
    for (auto& [name, v] : job_.spec.settingStrings)
        if (!asked.count(name)) res.settingsNotRead.push_back(name);
    std::sort(res.settingsNotRead.begin(), res.settingsNotRead.end());

    // A module error without a text says nothing of its cause; a fault the
    // job put on the board is the first suspect.
    const BoardFaults& b = job_.spec.boardFaults;
    std::string injected;
    if (b.loaderErrorBits) {
        char text[96];
        std::snprintf(text, sizeof text, "board.loader_error_bits = 0x%X (at load %u)", unsigned(b.loaderErrorBits),
                      unsigned(b.loaderErrorAtLoad));
        injected = text;
    }
    if (!b.stuckBits.empty())
        injected += std::string(injected.empty() ? "" : ", ") + "board.stuck_bits (" +
                    std::to_string(b.stuckBits.size()) + ")";
    if (!injected.empty())
        for (auto& o : res.operations)
            if (o.exception && !o.exception->hasText && o.exception->code == 553) o.injectedFault = injected;
}

void SchemeObserver::DropProbeOutput(std::vector<std::string>& lines) const {
    for (auto it = probeLines_.rbegin(); it != probeLines_.rend(); ++it) {
        if (it->first >= lines.size()) continue;
        const size_t n = std::min(it->second, lines.size() - it->first);
        lines.erase(lines.begin() + std::ptrdiff_t(it->first), lines.begin() + std::ptrdiff_t(it->first + n));
    }
}

}  // namespace sim
