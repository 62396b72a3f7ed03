// The factory of the algorithm object: the NAND algorithm over this
// module's one device definition, or over the definition the host chose.
#include "DeviceDefinition.h"
#include "LM_Phapi.h"
#include "stdnand.h"

static_assert(sizeof(StdNand) <= LM_Phapi::kArenaBytes, "algorithm object must fit the arena");

namespace devdef {

namespace {
const DeviceDefinitionSet* g_selected = nullptr;
// Filled when asked for: plain data, no initialiser that would have to run
// before the module's own ones.
DeviceDefinitionSet g_own;
}  // namespace

void DefinitionSelect(const DeviceDefinitionSet* set) { g_selected = set; }

const DeviceDefinitionSet* DefinitionSelected() { return g_selected; }

const DeviceDefinitionSet& OwnDefinition() {
    // The sector record describes only some of the device's sectors.
    g_own = DeviceDefinitionSet{"H9DA2GG1GJMMMR", &_parms, _pins, _sects, kNumSects, &alg_params,
                                /*otp*/ nullptr, /*dies*/ nullptr, /*use8BitMarks*/ false};
    return g_own;
}

}  // namespace devdef

TwAlgorithm* AlgoCreate() {
    const devdef::DeviceDefinitionSet* d = devdef::DefinitionSelected();
    if (!d) d = &devdef::OwnDefinition();
    if (!d->parms || !d->nand) return nullptr;
    StdNand* alg = StdNand::CreateObj(d->parms, d->pins, d->sects, d->nand, d->otp, d->dies, 0, 0, 0, 0, 0,
                                      d->use8BitMarks);
    if (!alg) return nullptr;
    alg->DevSectorCountSet(d->sects ? d->numSects : 0);
    return static_cast<FlashAlg*>(alg);
}
