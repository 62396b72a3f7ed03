/*
 * Gives algorithm code one static access point to the host interface, the FPGA registers, a small
 * buffer arena and debug output. LMRegisterAPI stores the host and runs Initialize, which caches
 * the register addresses and finds out which chip select serves the FPGA; the register methods
 * call EnsureInit first and then work on those cached addresses. The state is static and shared by
 * all callers, without locking here. ResetForNewModule puts it back to the start, after which a
 * host has to be registered again.
 */
#include "LM_Phapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "LM_Phapi";

// The memory controller of the MPC8xx: BR0/OR0 and BR3/OR3 relative to the
// internal memory map, which lies at IMMR with its low 16 bits cleared.
constexpr int kSprImmr = 638;
constexpr uint32_t kBR0 = 0x100, kOR0 = 0x104, kBR3 = 0x118, kOR3 = 0x11C;
// Compared with the top 12 bits of a base register, so a BR3 of 0xFA400801 matches.
constexpr uint32_t kFpgaChipSelectBase = 0xFA4;

alignas(16) uint8_t PsHeapBuff[LM_Phapi::kArenaBytes];
// Entry n is the start of block n and also the end of block n - 1, hence one entry more than there
// can be blocks.
uint32_t pPsElements[LM_Phapi::kArenaMaxBlocks + 1];
int pPSCurPtrNum = 0;

void (*InitializeCallBacks[LM_Phapi::kMaxInitCallbacks])();
int nNumInitCB = 0;

struct MallocInfo {
    void* p;
    int line;
    char file[101];
};
constexpr int kMaxMallocInfo = 256;
MallocInfo g_malloc_info[kMaxMallocInfo];
int g_malloc_count = 0;

// Rounds up to a multiple of grain: 33 with a grain of 16 gives 48. The sum wraps for values close
// to 2^32, so callers must check v separately.
uint32_t RoundUp(uint32_t v, uint32_t grain) { return (v + grain - 1) / grain * grain; }
// The buffer itself is aligned, so its first boundary is its start.
uint32_t ArenaStart() { return 0; }
}  // namespace

uint8_t LM_Phapi::m_initialized = 0;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
TwAlgorithm* LM_Phapi::m_TwAlg_p = nullptr;
LM_Phapi LM_Phapi::theLM_Phapi;

LM_Phapi::LM_Phapi()
    : m_DefaultWS(8), m_BoardKind(0), m_SocketCtrlReg(0), m_ModeReg(0), m_CfgReg(0), m_Reg21(0),
      m_NandModeReg(0), m_VersionReg(0), m_ScopePinReg(0), m_SingleSktReg(0), m_GangSktReg(0),
      m_ExpDataReg(0), m_CmpMaskReg(0), m_DbgToEvtLog(0), SocketFailStatus{}, m_LastClockUs(0),
      m_ClockWraps(0) {}

// Only the counts are reset; the arena bytes and table entries stay but are no longer reachable.
// Arena pointers handed out earlier must not be used afterwards, since the next AlignedBufGet
// starts again at the first byte.
void LM_Phapi::ResetForNewModule() {
    theLM_Phapi = LM_Phapi();
    m_initialized = 0;
    m_flashapi_p = nullptr;
    m_BBMgr_p = nullptr;
    m_TwAlg_p = nullptr;
    pPSCurPtrNum = 0;
    nNumInitCB = 0;
    g_malloc_count = 0;
}

// Without a host Initialize returns with the flag still clear, so the next call simply tries
// again.
void LM_Phapi::EnsureInit() {
    if (!m_initialized) Initialize();
}

void LM_Phapi::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    if (api == nullptr) return;  // nothing can be set up before the host is known
    LM_Phapi& t = theLM_Phapi;
    t.m_SocketCtrlReg = api->HWRegAddrGet(6);
    t.m_ModeReg = api->HWRegAddrGet(5);
    t.m_NandModeReg = api->HWRegAddrGet(26);
    t.m_VersionReg = api->HWRegAddrGet(12);
    t.m_CfgReg = api->HWRegAddrGet(8);
    t.m_Reg21 = api->HWRegAddrGet(21);
    t.m_ScopePinReg = (t.m_SocketCtrlReg & 0xFFFF0000u) | 0x000Cu;
    t.m_SingleSktReg = api->SingleSktBaseAddrGet();
    t.m_GangSktReg = api->GangSktBaseAddrGet();
    t.m_ExpDataReg = api->ExpDataRegAddrGet();
    t.m_CmpMaskReg = api->CmpMaskRegAddrGet();

    uint32_t immr = hw::MfSpr(kSprImmr) & 0xFFFF0000u;
    uint32_t br3 = hw::Rd32(immr + kBR3);
    uint32_t br0 = hw::Rd32(immr + kBR0);
    // Chip select 3 is tested first and wins if both match. The kind found here later decides
    // which option register WsRegister returns.
    if ((br3 >> 20) == kFpgaChipSelectBase) {
        t.m_BoardKind = 1;
        // The wait states sit in bits 4 to 7: an option register ending in 0xF34 gives 3. This
        // value is what SetFPGAAccessWS(-1) restores.
        t.m_DefaultWS = (hw::Rd32(immr + kOR3) >> 4) & 0xF;
    } else if ((br0 >> 20) == kFpgaChipSelectBase) {
        t.m_BoardKind = 2;
        t.m_DefaultWS = (hw::Rd32(immr + kOR0) >> 4) & 0xF;
    } else {
        t.m_BoardKind = 0;
        api->ExceptionThrow(37, __LINE__, kFile, "unable to determine Controller Board type");
    }

    uint32_t v = 0;
    if (api->SFValueGet("Debug Messages in Eventlog", &v)) t.m_DbgToEvtLog = v != 0;

    SocketFailStatusClear();
    // Set before the callbacks run, so that a callback can use methods that call EnsureInit
    // without entering Initialize a second time.
    m_initialized = 1;
    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        InitializeCallBacks[i]();
    }
}

void LM_Phapi::LMRegisterAPI(FlashProgAPI* p) {
    if (p == nullptr) return;
    m_flashapi_p = p;
    if (!m_initialized) Initialize();
}

void LM_Phapi::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, text);
    if (text)
        dbgprintf("Error at %s line %d: %s\n", file, line, text);
    else
        dbgprintf("Error at %s line %d\n", file, line);
}

// For failed checks after which the caller must not go on. Callers such as SocketFailStatusGet
// have no return of their own behind it and rely on it not coming back.
void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text) {
    if (LM_Phapi::Api()) {
        if (!LM_Phapi::IsInitialized()) LM_Phapi::Initialize();
        LM_Phapi::Api()->ExceptionThrow(code, line, file, text);
    }
    // No host to tell: print, and let the OS end the process rather than go
    // on past a failed check.
    LM_Phapi::ExceptionThrow(code, line, file, text);
    ose::fatal("ExcErrorMsg without a host interface");
}

uint16_t LM_Phapi::ActiveDUTMaskGet() {
    EnsureInit();
    if (!theLM_Phapi.m_SocketCtrlReg) return 0;
    return uint16_t((hw::Rd16(theLM_Phapi.m_SocketCtrlReg) >> 12) & 0xF);
}

// DUT and socket numbers run in opposite directions, so the four bits are mirrored: DUT mask 0x3
// becomes socket mask 0xC. ActiveReadSocketGet does the same with 5 - dut.
uint16_t LM_Phapi::ActiveSocketMaskGet() {
    uint16_t m = ActiveDUTMaskGet();
    return uint16_t(((m & 1) << 3) | ((m & 2) << 1) | ((m & 4) >> 1) | ((m & 8) >> 3));
}

// Bit i of mask selects entry i, and a later failure replaces the earlier one. Entries outside the
// mask keep their values.
void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint64_t address) {
    for (int i = 0; i < kMaxSockets; ++i)
        if (mask & (1u << i)) theLM_Phapi.SocketFailStatus[i] = {op, address};
}

void LM_Phapi::SocketFailStatusClear() {
    for (auto& r : theLM_Phapi.SocketFailStatus) r = {AlgorithmTypes::DEV_OP_NONE, 0};
}

void LM_Phapi::SocketFailStatusGet(int i, AlgorithmTypes::DEV_OP_E& op, uint64_t& address) {
    if (i < 0) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nDUT>=0");
    if (i > 3) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nDUT<MAX_SOCKET_NUM");
    op = theLM_Phapi.SocketFailStatus[i].op;
    address = theLM_Phapi.SocketFailStatus[i].address;
}

// Any kind other than 1 yields OR0, so the caller has to rule out kind 0 first, as SetFPGAAccessWS
// does.
hw::BusAddr LM_Phapi::WsRegister() {
    uint32_t immr = hw::MfSpr(kSprImmr) & 0xFFFF0000u;
    return immr + (theLM_Phapi.m_BoardKind == 1 ? kOR3 : kOR0);
}

void LM_Phapi::SetFPGAAccessWS(int ws) {
    EnsureInit();
    LM_Phapi& t = theLM_Phapi;
    if (t.m_BoardKind == 0) {
        ExceptionThrow(37, __LINE__, kFile, "unknown Controller Board type");
        return;
    }
    if (ws == -1) ws = int(t.m_DefaultWS);
    if (ws < 0 || ws > 15) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    hw::BusAddr orReg = WsRegister();
    // Only the wait state field changes: with ws 3, a register ending in 0xF80 ends in 0xF30.
    uint32_t v = (hw::Rd32(orReg) & ~0xF0u) | (uint32_t(ws) << 4);
    if (t.m_BoardKind == 1 && (v & 0x8000u)) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        v &= ~0x8000u;
    }
    hw::Wr32(orReg, v);
}

void LM_Phapi::SetNandLegacyMode(bool on) {
    EnsureInit();
    if (on)
        hw::Set16(theLM_Phapi.m_NandModeReg, 0x10);
    else
        hw::Clr16(theLM_Phapi.m_NandModeReg, 0x10);
}

// Bit 0 of mask goes to bit 12 of the socket control register, and the lower 12 bits are kept. A
// mask of 0 leaves no DUT active.
void LM_Phapi::SetGangSktMode(uint16_t mask) {
    EnsureInit();
    if (mask > 15) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    hw::Clr16(theLM_Phapi.m_ModeReg, 0x200);
    hw::BusAddr r = theLM_Phapi.m_SocketCtrlReg;
    hw::Wr16(r, uint16_t((hw::Rd16(r) & 0x0FFF) | (mask << 12)));
}

// DUTs count from 1 here. With 0 only the mode bit is set and the previous selection stays.
void LM_Phapi::SetSingleSktMode(uint16_t n) {
    EnsureInit();
    if (n > 4) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    hw::Set16(theLM_Phapi.m_ModeReg, 0x200);
    if (n >= 1) {
        hw::BusAddr r = theLM_Phapi.m_SocketCtrlReg;
        uint16_t v = uint16_t(hw::Rd16(r) & ~0xF300u);
        // The read selector holds n - 1 and the active mask gets one bit: n = 3 adds 0x200 and
        // 0x4000.
        v = uint16_t(v | ((n - 1) << 8) | (1u << (12 + n - 1)));
        hw::Wr16(r, v);
    }
}

// The number is filled in whatever the mode; the return value tells whether single-socket mode is
// on.
bool LM_Phapi::ActiveReadDUTGet(uint16_t* out) {
    EnsureInit();
    *out = uint16_t(((hw::Rd16(theLM_Phapi.m_SocketCtrlReg) >> 8) & 3) + 1);
    return (hw::Rd16(theLM_Phapi.m_ModeReg) & 0x200) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(uint16_t* out) {
    uint16_t dut = 0;
    bool single = ActiveReadDUTGet(&dut);
    *out = uint16_t(5 - dut);
    return single;
}

uint16_t LM_Phapi::FPGAVerGet() {
    EnsureInit();
    return uint16_t(hw::Rd32(theLM_Phapi.m_VersionReg) & 0xFFFF);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
    EnsureInit();
    if (on)
        hw::Set16(theLM_Phapi.m_SocketCtrlReg, 0x800);
    else
        hw::Clr16(theLM_Phapi.m_SocketCtrlReg, 0x800);
}

// The meaning of bit 0x2 depends on the byte swap bit: it is set when swap and on are equal.
// EnableHWByteSwap must therefore come first, and a later change of the swap needs this call
// again.
void LM_Phapi::EnableAddressShift(bool on) {
    EnsureInit();
    bool swap = (hw::Rd16(theLM_Phapi.m_SocketCtrlReg) & 0x800) != 0;
    if (swap == on)
        hw::Set16(theLM_Phapi.m_NandModeReg, 0x2);
    else
        hw::Clr16(theLM_Phapi.m_NandModeReg, 0x2);
}

// Both bits are cleared first so that the two shift modes cannot be on together; a mode other than
// 0 or 1 leaves both off. Bit 0x2 is shared with EnableAddressShift, so the last call wins.
void LM_Phapi::Set32BitAddressShift(int mode) {
    EnsureInit();
    hw::Clr16(theLM_Phapi.m_NandModeReg, 0x402);
    if (mode == 1)
        hw::Set16(theLM_Phapi.m_NandModeReg, 0x400);
    else if (mode == 0)
        hw::Set16(theLM_Phapi.m_NandModeReg, 0x2);
}

void LM_Phapi::SetGNGWSBit(bool on) {
    EnsureInit();
    if (on)
        hw::Set16(theLM_Phapi.m_ModeReg, 0x80);
    else
        hw::Clr16(theLM_Phapi.m_ModeReg, 0x80);
}

void LM_Phapi::ScopePinSet(bool on) {
    EnsureInit();
    if (on)
        hw::Set16(theLM_Phapi.m_ScopePinReg, 0x80);
    else
        hw::Clr16(theLM_Phapi.m_ScopePinReg, 0x80);
}

// The frequency code is written before mode bit 0x1000 is set, and switching off undoes the two
// enable steps in reverse order. A code of 0x12 is stored as 0x00120000.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E f) {
    EnsureInit();
    LM_Phapi& t = theLM_Phapi;
    if (on) {
        hw::Clr32(t.m_CfgReg, 0x80000000u);
        hw::Wr32(t.m_Reg21, (hw::Rd32(t.m_Reg21) & ~0x00FF0000u) | ((uint32_t(f) & 0xFF) << 16));
        hw::Set16(t.m_ModeReg, 0x1000);
    } else {
        hw::Clr16(t.m_ModeReg, 0x1000);
        hw::Set32(t.m_CfgReg, 0x80000000u);
    }
}

hw::BusAddr LM_Phapi::SingleSktBaseAddrGet() {
    EnsureInit();
    return theLM_Phapi.m_SingleSktReg;
}

hw::BusAddr LM_Phapi::GangSktBaseAddrGet() {
    EnsureInit();
    return theLM_Phapi.m_GangSktReg;
}

bool LM_Phapi::SysEvtChk() {
    EnsureInit();
    return m_flashapi_p ? m_flashapi_p->SysEvtChk() : false;
}

// The microsecond counter wraps about every 71.6 minutes, and a wrap is noticed only as a value
// lower than the last one. Calls must come at least once per wrap period. After one wrap, 5000 us
// gives 5 + 4294967 = 4294972 ms.
uint32_t LM_Phapi::ClockMS() {
    LM_Phapi& t = theLM_Phapi;
    uint32_t us = ose::get_us();
    if (us < t.m_LastClockUs) ++t.m_ClockWraps;
    t.m_LastClockUs = us;
    return us / 1000 + t.m_ClockWraps * 4294967u;
}

uint32_t LM_Phapi::BoardKindGet() { return theLM_Phapi.m_BoardKind; }
uint32_t LM_Phapi::DefaultWaitStatesGet() { return theLM_Phapi.m_DefaultWS; }

// Callbacks run in the order of registration, and only from Initialize, so one added after that
// has to wait for another Initialize.
void LM_Phapi::InitCallbackSet(void (*fn)()) {
    if (nNumInitCB >= kMaxInitCallbacks) {
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
        return;  // the table is full: the callback is not kept
    }
    InitializeCallBacks[nNumInitCB++] = fn;
}

void* LM_Phapi::AlignedBufGet(uint32_t size) {
    if (pPSCurPtrNum == 0) pPsElements[0] = ArenaStart();
    if (pPSCurPtrNum >= kArenaMaxBlocks) {
        ExceptionThrow(31, __LINE__, kFile, "too many elements allocated");
        return nullptr;
    }
    // A request for nothing still takes one grain, so each live block has its own address.
    if (size == 0) size = 1;
    uint32_t start = pPsElements[pPSCurPtrNum];
    uint64_t end = uint64_t(start) + RoundUp(size, kArenaGrain);
    // The size is tested by itself because RoundUp can wrap for a huge request and produce a small
    // end.
    if (size > kArenaBytes || end > kArenaBytes) {
        char text[48];
        std::snprintf(text, sizeof text, "unable to alloc %u bytes", size);
        ExceptionThrow(31, __LINE__, kFile, text);
        return nullptr;
    }
    ++pPSCurPtrNum;
    pPsElements[pPSCurPtrNum] = uint32_t(end);
    return PsHeapBuff + start;
}

void LM_Phapi::AlignedBufFree(void*) {
    // Blocks go strictly last in, first out, so the count alone says which
    // block is released; a release with no live block is a caller's fault.
    if (pPSCurPtrNum <= 0) ExcErrorMsg(32, __LINE__, kFile, "assert failed: pPSCurPtrNum>0");
    // The block's bytes are not cleared; its start entry serves the next request.
    --pPSCurPtrNum;
}

int LM_Phapi::AlignedBufLive() { return pPSCurPtrNum; }

// Once the table is full, further blocks go unrecorded, and removing one of them later only prints
// the message in RemoveMallocInfo.
void LM_Phapi::AddMallocInfo(void* p, int line, const char* file) {
    if (g_malloc_count >= kMaxMallocInfo) return;
    MallocInfo& m = g_malloc_info[g_malloc_count++];
    m.p = p;
    m.line = line;
    std::snprintf(m.file, sizeof m.file, "%s", file ? file : "");
}

void LM_Phapi::RemoveMallocInfo(void* p) {
    for (int i = 0; i < g_malloc_count; ++i) {
        if (g_malloc_info[i].p == p) {
            // The last entry fills the gap, so the list does not keep its order.
            g_malloc_info[i] = g_malloc_info[--g_malloc_count];
            return;
        }
    }
    dbgprintf("DynPtrArray::Remove: element not in list\n");
}

void LM_Phapi::DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (int i = 0; i < g_malloc_count; ++i)
        dbgprintf("MALLOC: p=0x%X, %s line %d\n",
                  unsigned(reinterpret_cast<uintptr_t>(g_malloc_info[i].p)), g_malloc_info[i].file,
                  g_malloc_info[i].line);
}

// Posts each line in pieces of at most 85 characters: 200 characters go out as 85, 85 and 30. Runs
// of line ends count as one break, but a text that begins with a line end posts one empty piece
// first.
void LM_Phapi::Post2EvtLog(const char* text) {
    if (!m_flashapi_p || !text) return;
    char piece[86];
    const char* p = text;
    while (*p) {
        size_t len = std::strcspn(p, "\r\n");
        const char* line = p;
        do {
            size_t n = len > 85 ? 85 : len;
            std::memcpy(piece, line, n);
            piece[n] = 0;
            m_flashapi_p->EvtLogPost(piece);
            line += n;
            len -= n;
        } while (len > 0);
        p = line;
        while (*p == '\r' || *p == '\n') ++p;
    }
}

// Text beyond 999 characters is cut off. The event log is used only after initialisation, so
// messages printed before that go to ose::debug_write even if the host asked for the log.
void dbgprintf(const char* fmt, ...) {
    char buf[1000];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (LM_Phapi::IsInitialized() && LM_Phapi::DebugToEvtLog())
        LM_Phapi::Post2EvtLog(buf);
    else
        ose::debug_write(buf);
}
