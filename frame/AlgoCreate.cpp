// The factory of the algorithm object: the NAND algorithm over this
// module's one device definition.
#include "DeviceDefinition.h"
#include "LM_Phapi.h"
#include "stdnand.h"

static_assert(sizeof(StdNand) <= LM_Phapi::kArenaBytes, "algorithm object must fit the arena");

TwAlgorithm* AlgoCreate() {
    StdNand* alg = StdNand::CreateObj(&devdef::_parms, devdef::_pins, devdef::_sects, &devdef::alg_params, 0, 0,
                                      0, 0, 0, false);
    if (!alg) return nullptr;
    // The record describes only some of the device's sectors.
    alg->DevSectorCountSet(devdef::kNumSects);
    return static_cast<FlashAlg*>(alg);
}
