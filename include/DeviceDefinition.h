// The module's one device definition and the factory of its algorithm.
#pragma once

#include "DevRecords.h"
#include "TwAlgorithm.h"

struct StdNandParamsPins;
struct NandDieInfo;
struct NAND_OTP_Info;

namespace devdef {
extern DEVPARMS _parms;
extern DEVPINS _pins[];
extern DEVSECTORS _sects[];
extern const uint32_t kNumSects;  // entries of _sects

// Every record of one device definition, as AlgoCreate hands them to the
// NAND algorithm.  The records stay the definition's own: the algorithm
// keeps pointers to them for the life of the object (and writes the die's
// identity into DeviceId of the parameters when it selects a die).
struct DeviceDefinitionSet {
    const char* name;               // for messages only
    DEVPARMS* parms;
    DEVPINS* pins;                  // parms->NumPins entries
    DEVSECTORS* sects;              // may describe only some sectors
    uint32_t numSects;              // entries of sects
    StdNandParamsPins* nand;
    NAND_OTP_Info* otp;             // null: no one-time-programmable area
    NandDieInfo* dies;              // null: one die over all blocks
    bool use8BitMarks;              // 16-bit device whose factory mark is one byte
};

// The definition the next AlgoCreate builds from; null (the default) is the
// module's own.  A host that carries definitions of other devices (the
// development programmer) chooses one before the module starts; the module
// never changes the choice itself.
void DefinitionSelect(const DeviceDefinitionSet* set);
const DeviceDefinitionSet* DefinitionSelected();
// The module's own definition as a set.
const DeviceDefinitionSet& OwnDefinition();
}  // namespace devdef

// Builds the algorithm object in the object arena; null when it cannot.
TwAlgorithm* AlgoCreate();
