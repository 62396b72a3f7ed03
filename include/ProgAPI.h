// The host firmware's programming interface, as the module sees it.
//
// The host hands one such object over with the creation signal.  The module
// only calls its virtual operations, in the order of this table; the host
// implements them.  Register addresses are bus addresses of the register
// access layer (hw/RegIo.h), never pointers.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "hw/RegIo.h"

class ProgAPI {
public:
    virtual int SupplyASet(uint16_t value, bool wait) = 0;
    virtual int SupplyParamSet(uint16_t value, bool wait) = 0;
    virtual int SupplyBSet(uint16_t value, bool wait) = 0;

protected:
    ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
public:
    virtual int PinLevelSet(int pin, int level, int a, int b) = 0;
    // true: the operator or the host asks to stop the operation now.
    virtual bool SysEvtChk() = 0;
    virtual int PinModeSet(int pin, int mode, int flag) = 0;
    virtual void DelayUS(uint32_t us) = 0;
    virtual void DelayMS(uint32_t ms) = 0;
    virtual uint32_t BaseAddrGet() = 0;
    virtual hw::BusAddr GangSktBaseAddrGet() = 0;
    virtual hw::BusAddr ExpDataRegAddrGet() = 0;
    virtual hw::BusAddr CmpMaskRegAddrGet() = 0;
    // Job text i; 18 is the user-data size in decimal.  Null when absent.
    virtual const char* JobInfoStrGet(int i) = 0;
    virtual bool JobInfoFlagGet(int i) = 0;
    virtual hw::BusAddr SingleSktBaseAddrGet() = 0;
    virtual int NandPinsSet(int count, int we, int oe, int ale, int cle) = 0;
    // The sockets of the mask fail; false when no socket is left in the job.
    virtual bool SocketFailReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask,
                                  uint32_t address, uint16_t data) = 0;
    virtual bool SectorSelGet(int range, uint32_t block) = 0;
    virtual bool SectorSelSet(int range, uint32_t block, bool selected) = 0;
    virtual int BusTimingSet(int timing) = 0;
    virtual void* MemAlloc(uint32_t size) = 0;
    virtual void MemFree(void* p) = 0;
    // true: the setting is present and *value is written; else *value is untouched.
    virtual bool SFValueGet(const char* name, uint32_t* value) = 0;
    // true: *value points to the host's text, valid for the job.
    virtual bool SFStringGet(const char* name, char** value) = 0;
    virtual void EvtLogPost(const char* text) = 0;
    virtual bool PinValid(int pin) = 0;
    // Ends the running operation and the job; never returns.
    [[noreturn]] virtual void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                             const char* text) = 0;
    virtual int SocketStateSet(int state, uint8_t socket) = 0;
    virtual int* CurDevOpGet() = 0;
    // 1 while the socket (1..4, the operator's number) is in the job.
    virtual int SocketStateGet(uint16_t socket) = 0;
    virtual uint32_t WorkBufGet(void** buffer) = 0;
    // Delivers up to length image bytes from offset through *buffer; the
    // caller sets *buffer to its destination; the host may redirect it.
    virtual uint32_t ImageDataGet(uint32_t offset, void** buffer, uint32_t length) = 0;
    virtual int ReadModeSet(int mode) = 0;
    virtual hw::BusAddr HWRegAddrGet(int index) = 0;
    virtual int BBScanModeSet(int mode) = 0;
    virtual int PinDriversEnable(bool on) = 0;
    virtual int SectorSelApply() = 0;
    virtual int JobTypeGet() = 0;
    // Image stream of the Hyper-Rush path.  Each record is two words: state,
    // position (64-bit, high word first) and extra.
    virtual bool MassStorageCmd(int command, uint32_t* state, uint32_t* position,
                                uint32_t* extra) = 0;

protected:
    ~FlashProgAPI() = default;
};
