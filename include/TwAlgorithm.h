// Root of the algorithm class tree the host drives.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "DevRecords.h"
#include "ProgAPI.h"

class TwAlgorithm : public AlgorithmTypes {
public:
    TwAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E apiType);
    TwAlgorithm(DEVPARMS* parms, DEVPINS* pins);

    virtual void ProgApiPtrSet(ProgAPI* p);
    virtual void Initialize();
    virtual DEVPARMS* GetDevParms() { return m_pDevParms; }
    virtual DEVPINS* GetDevPins() { return m_pDevPins; }
    virtual ALGO_TYPE_E AlgoTypeGet() { return ALGO_TYPE_E(m_AlgoType); }
    virtual PROG_API_TYPE_E APITypeGet() { return m_ApiType; }
    virtual int PowerUp();
    virtual int PowerDown();

    // Destroys an algorithm object by its type (the destruction signal).
    static void AlgorithmDestruct(TwAlgorithm* p);

    static constexpr uint32_t kInArena = 0x80000000u;  // m_AlgoType: placed in the arena

protected:
    ~TwAlgorithm() = default;

    ProgAPI* m_pProgApi = nullptr;
    DEVPARMS* m_pDevParms;
    DEVPINS* m_pDevPins;
    uint32_t m_AlgoType;
    PROG_API_TYPE_E m_ApiType;
    struct AddrPair {
        uint32_t m_BaseAddr;
        hw::BusAddr m_GangSktBaseAddr;
    } m_Addr[3];
    hw::BusAddr m_pExpDataReg;
    hw::BusAddr m_pCmpMaskReg;
};
