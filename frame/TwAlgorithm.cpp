/*
 * Connects an algorithm object to the host's programming API, forwards supply settings to it and
 * ends the object's life. ProgApiPtrSet has to run before Initialize, which copies the flash API's
 * addresses into the members, and before the power calls, which go through the same pointer.
 * AlgorithmDestruct picks the release path from the algorithm type.
 */
#include "TwAlgorithm.h"

#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "os/ose.h"

TwAlgorithm::TwAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E apiType)
    : m_pDevParms(parms), m_pDevPins(pins), m_AlgoType(type), m_ApiType(apiType), m_Addr{},
      m_pExpDataReg(0), m_pCmpMaskReg(0) {
    dbgprintf("TwAlgorithm Constructed\n");
}

TwAlgorithm::TwAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : TwAlgorithm(parms, pins, ALGO_TW, PROG_API_PLAIN) {}

void TwAlgorithm::ProgApiPtrSet(ProgAPI* p) {
    m_pProgApi = p;
    // The cast is unchecked: the API type given at construction vouches that p really is a
    // FlashProgAPI.
    if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(p));
}

void TwAlgorithm::Initialize() {
    if (!m_pProgApi) return;
    if (m_ApiType == PROG_API_FLASH) {
        auto* api = static_cast<FlashProgAPI*>(m_pProgApi);
        for (auto& a : m_Addr) {
            a.m_BaseAddr = api->BaseAddrGet();
            a.m_GangSktBaseAddr = api->GangSktBaseAddrGet();
        }
        m_pExpDataReg = api->ExpDataRegAddrGet();
        m_pCmpMaskReg = api->CmpMaskRegAddrGet();
    }
    dbgprintf("TwAlgorithm Initialized\n");
}

// Needs the API pointer to be set; unlike Initialize, there is no null check here.
int TwAlgorithm::PowerUp() {
    m_pProgApi->SupplyASet(m_pDevParms->SupplyA, true);
    m_pProgApi->SupplyParamSet(m_pDevParms->SupplyParam, true);
    return m_pProgApi->SupplyBSet(m_pDevParms->SupplyB, true);
}

int TwAlgorithm::PowerDown() {
    m_pProgApi->SupplyASet(0, true);
    m_pProgApi->SupplyParamSet(0, true);
    return m_pProgApi->SupplyBSet(0, true);
}

void TwAlgorithm::AlgorithmDestruct(TwAlgorithm* p) {
    if (p == nullptr) return;
    uint32_t t = p->AlgoTypeGet();
    switch (t) {
        case ALGO_STDNAND:
        case ALGO_FLASH64_8:
        case ALGO_FLASH64_9: {
            // The host holds the FlashAlg part; the full object is reached
            // through its image-window view.
            auto* full = dynamic_cast<AlgImagePaging*>(p);
            if (!full) return;
            // An object flagged kInArena sits in a buffer owned by LM_Phapi, so its destructor is
            // run by hand before the buffer goes back; delete would pass that memory to the wrong
            // allocator.
            if (p->m_AlgoType & kInArena) {
                dbgprintf("TwAlg Destruct: manual delete from LM_Phapi buffer\n");
                full->~AlgImagePaging();
                LM_Phapi::AlignedBufFree(full);
            } else {
                delete full;
            }
            break;
        }
        case ALGO_FLASH64_6:
            // If the cast fails, this deletes null, which does nothing.
            delete dynamic_cast<AlgImagePaging*>(p);
            break;
        default:
            // Types 3 and 4 have a destructor slot of their own; no class of
            // this module has that layout.
            break;
    }
}
