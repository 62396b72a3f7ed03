// Static facade of the programmer hardware: the host interface, the active
// socket masks, the socket-failure records, the FPGA wait states of the
// controller's memory controller, error reporting and the object arena in
// which the algorithm object, the bus layer and the scheme live.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "ProgAPI.h"

class BadBlockMgr;
class TwAlgorithm;

class LM_Phapi {
public:
    static constexpr uint32_t kArenaBytes = 14336;
    static constexpr int kArenaMaxBlocks = 14;
    // Blocks are placed on this grain: 4 bytes on the 32-bit controller, the
    // pointer size on a 64-bit development host.
    static constexpr uint32_t kArenaGrain = alignof(void*) > 4 ? uint32_t(alignof(void*)) : 4u;
    static constexpr int kMaxSockets = 4;
    static constexpr int kMaxInitCallbacks = 10;

    LM_Phapi();

    // --- set-up --------------------------------------------------------
    static void Initialize();
    static void LMRegisterAPI(FlashProgAPI* p);
    static bool IsInitialized() { return m_initialized != 0; }
    static FlashProgAPI* Api() { return m_flashapi_p; }

    // With a registered host: the host's ExceptionThrow (does not return).
    // Without one: a debug print, and it returns.
    static void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text);

    // --- sockets -----------------------------------------------------------
    static uint16_t ActiveDUTMaskGet();
    static uint16_t ActiveSocketMaskGet();
    static void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint64_t address);
    static void SocketFailStatusClear();
    static void SocketFailStatusGet(int i, AlgorithmTypes::DEV_OP_E& op, uint64_t& address);

    // --- controller and FPGA -----------------------------------------------
    static void SetFPGAAccessWS(int ws);
    static void SetNandLegacyMode(bool on);
    static void SetGangSktMode(uint16_t mask);
    static void SetSingleSktMode(uint16_t n);
    static bool ActiveReadDUTGet(uint16_t* out);
    static bool ActiveReadSocketGet(uint16_t* out);
    static uint16_t FPGAVerGet();
    static void EnableHWByteSwap(bool on);
    static void EnableAddressShift(bool on);
    static void Set32BitAddressShift(int mode);
    static void SetGNGWSBit(bool on);
    static void ScopePinSet(bool on);
    static void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E f);
    static hw::BusAddr SingleSktBaseAddrGet();
    static hw::BusAddr GangSktBaseAddrGet();
    static bool SysEvtChk();
    static uint32_t ClockMS();
    static uint32_t BoardKindGet();
    static uint32_t DefaultWaitStatesGet();

    static void InitCallbackSet(void (*fn)());

    // --- object arena (last in, first out) --------------------------------
    static void* AlignedBufGet(uint32_t size);
    static void AlignedBufFree(void* p);
    static int AlignedBufLive();

    // --- allocation trace ----------------------------------------------------
    static void AddMallocInfo(void* p, int line, const char* file);
    static void RemoveMallocInfo(void* p);
    static void DumpMallocInfo();

    // Posts text to the event log line by line, each line in pieces of at
    // most 85 characters.
    static void Post2EvtLog(const char* text);
    static bool DebugToEvtLog() { return theLM_Phapi.m_DbgToEvtLog != 0; }

    static uint8_t m_initialized;
    static FlashProgAPI* m_flashapi_p;
    static BadBlockMgr* m_BBMgr_p;
    static TwAlgorithm* m_TwAlg_p;

    // Forget everything (the module's static initialisation, for a fresh
    // module life in tests).
    static void ResetForNewModule();

private:
    static void EnsureInit();
    static hw::BusAddr WsRegister();

    uint32_t m_DefaultWS;
    uint32_t m_BoardKind;
    hw::BusAddr m_SocketCtrlReg;
    hw::BusAddr m_ModeReg;
    hw::BusAddr m_CfgReg;
    hw::BusAddr m_Reg21;
    hw::BusAddr m_NandModeReg;
    hw::BusAddr m_VersionReg;
    hw::BusAddr m_ScopePinReg;
    hw::BusAddr m_SingleSktReg;
    hw::BusAddr m_GangSktReg;
    hw::BusAddr m_ExpDataReg;
    hw::BusAddr m_CmpMaskReg;
    uint8_t m_DbgToEvtLog;
    struct FailRecord {
        AlgorithmTypes::DEV_OP_E op;
        uint64_t address;
    } SocketFailStatus[kMaxSockets];
    uint32_t m_LastClockUs;
    uint32_t m_ClockWraps;

    static LM_Phapi theLM_Phapi;
};

// Raises the host's ExceptionThrow through the registered host interface;
// does not return.  With no host registered the error is printed and the
// OS ends the calling process.
[[noreturn]] void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text);

// Error 32 with "assert failed: <expr>".
#define LM_ASSERT(cond, file)                                               \
    do {                                                                    \
        if (!(cond)) ExcErrorMsg(32, __LINE__, file, "assert failed: " #cond); \
    } while (0)
