// The factory of the algorithm object.
//
// Until the NAND algorithm stands behind it, the object answers every host
// operation with "not implemented" (error 33).
#include <new>

#include "DeviceDefinition.h"
#include "FlashAlg64.h"
#include "LM_Phapi.h"

namespace {
class PendingNandAlg final : public FlashAlg64 {
public:
    PendingNandAlg() : FlashAlg64(&devdef::_parms, devdef::_pins, devdef::_sects) {
        m_AlgoType = ALGO_STDNAND | kInArena;
    }
    ALGO_TYPE_E AlgoTypeGet() override { return ALGO_TYPE_E(m_AlgoType & 0xFFFF); }
};
static_assert(sizeof(PendingNandAlg) <= LM_Phapi::kArenaBytes, "algorithm object must fit the arena");
}  // namespace

TwAlgorithm* AlgoCreate() {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(PendingNandAlg));
    if (!mem) return nullptr;
    auto* alg = new (mem) PendingNandAlg();
    return static_cast<FlashAlg*>(alg);
}
