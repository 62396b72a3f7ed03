// The module's one device definition and the factory of its algorithm.
#pragma once

#include "DevRecords.h"
#include "TwAlgorithm.h"

namespace devdef {
extern DEVPARMS _parms;
extern DEVPINS _pins[];
extern DEVSECTORS _sects[];
extern const uint32_t kNumSects;  // entries of _sects
}  // namespace devdef

// Builds the algorithm object in the object arena; null when it cannot.
TwAlgorithm* AlgoCreate();
