#include "JobRunnerScheme.h"

#include <algorithm>
#include <set>

#include "BadBlockMgr.h"
#include "DeviceDefinition.h"
#include "NandParams.h"
#include "os/OseHost.h"
#include "stdnand.h"

namespace sim {

template <class F>
bool SchemeObserver::Probe(F&& question) {
    BadBlockMgr* scheme = nand_ ? nand_->Scheme() : nullptr;
    if (!scheme) return false;
    const size_t before = ose::host::debug_lines().size();
    host_.setProbing(true);
    bool answered = true;
    try {
        question(*scheme);
    } catch (...) {
        answered = false;
    }
    host_.setProbing(false);
    const size_t after = ose::host::debug_lines().size();
    if (after > before) probeLines_.push_back({before, after - before});
    return answered;
}

void SchemeObserver::Attach(TwAlgorithm* alg) {
    alg_ = alg;
    nand_ = dynamic_cast<StdNand*>(alg);
    host_.setFailureHook([this](FailReport& f) { OnFailure(f); });
}

void SchemeObserver::BeforeOperation(Operation op) {
    if (op == Operation::Program) programSockets_ = host_.remainingMask();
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
    BadBlockMgr* scheme = nand_ ? nand_->Scheme() : nullptr;
    if (!scheme) return;
    if (op == Operation::PowerUp) {
        for (int s = 0; s < 4; ++s) {
            if (!job_.spec.sockets[s].inJob) continue;
            PowerUpBadBlocks p;
            const BadBlockMgr::BadBlkTable* t = scheme->BadBlockTableOf(uint32_t(s));
            const uint32_t n = t ? scheme->BadBlocksListed(uint32_t(s)) : 0;
            for (uint32_t i = 0; i < n; ++i) p.blocks.push_back(t[i].bad_block);
            p.found = scheme->BadBlocksFound(uint32_t(s));
            res.sockets[s].powerUps.push_back(std::move(p));
        }
    } else if (op == Operation::Program) {
        // Blocks behind the device's blocks (OTP sectors) have a path of
        // their own; only the blocks count against the program range.
        const uint32_t imageBlocks = std::min(job_.imageBlocks, job_.geometry.blocks);
        uint32_t range = 0;
        if (!Probe([&](BadBlockMgr& m) { range = m.NumBlocksProgGet(); })) return;
        if (imageBlocks <= range) return;
        res.imageCut = ImageCut{range, imageBlocks};
        for (int s = 0; s < 4; ++s)
            if (programSockets_ & (1u << s)) res.sockets[s].imageCut = true;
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
