// NAND bus layer: identification of the FPGA, pins, processor-driven bus
// cycles and compare reads.  The state machine, the page RAM, the image
// stream and the self tests are in NANDAPI_sm.cpp.
#include "NANDAPI.h"

#include <cstdio>
#include <new>

#include "BigEndian.h"
#include "LM_Phapi.h"
#include "os/ose.h"

namespace {
// Turns FPGA registers into NAND bus cycles for up to four sockets. Initialize takes the register
// addresses from the host, reads the FPGA version and decides whether acceleration is on; InitPins
// then builds the latch masks that the command and address cycles set and clear in the control
// register. Both must have run, in that order, before a bus cycle means anything. Page data then
// go through the gang data register in bulk, and the compare reads send an expected value before
// each read and gather one mismatch bit per socket. The counting variants also read back what each
// failing socket delivered and tolerate bit errors up to a limit.
const char kFile[] = "NANDAPI";

// Register indexes of the host's HWRegAddrGet.
enum : int {
    // kIdxDutData0 and kIdxDutRead0 are the first of four consecutive indexes, one per socket: 0
    // to 3 for the data registers and 13 to 16 for the read-back registers.
    kIdxDutData0 = 0, kIdxCtrl = 4, kIdxMode = 5, kIdxDutSpecific = 7, kIdxCfg = 8, kIdxCfg2 = 9,
    kIdxVersion = 12, kIdxDutRead0 = 13, kIdxPinRoute = 21, kIdxNandMode = 26,
};

// Legacy adapters have their pins fixed by the adapter.
constexpr uint32_t kLegacyWE = 0xA6, kLegacyOE = 0xA7, kLegacyALE = 0xA5, kLegacyCLE = 0xA4;
constexpr uint32_t kLegacyCePin = 8;

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0x0B becomes 0x0A, 0x08,
// 0 and gives 3.
int PopCount16(uint16_t v) {
    int n = 0;
    while (v) {
        v = uint16_t(v & (v - 1));
        ++n;
    }
    return n;
}
}  // namespace

// Pins 160 to 191 map to bits 0 to 31, so pin 178 gives 0x40000. InitPins takes a result of 0 as
// an unsupported pin.
uint32_t GetAdxRegValue(uint32_t pin) {
    if (pin >= 160 && pin <= 191) return 1u << (pin - 160);
    return 0;
}

// ---------------------------------------------------------------------------
// lifecycle

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    // The object is built in place in an aligned buffer, so it has to be released through
    // DeleteObj and not with delete. A failed allocation gives null.
    void* mem = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    if (!mem) return nullptr;
    return new (mem) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj() {
    // The destructor still accesses registers through the members, so it must run before the
    // buffer is given back.
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

NANDHardwareAPI::NANDHardwareAPI() = default;

NANDHardwareAPI::~NANDHardwareAPI() {
    // Nothing was ever touched when the host never arrived.
    if (m_pFlashProgAPI && m_CtrlReg) RestoreHWDefaults();
}

// With a host attached its exception is raised first. ExcErrorMsg is reached when there is no
// host, or if the host's call comes back.
void NANDHardwareAPI::ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                     const char* text) {
    if (m_pFlashProgAPI) m_pFlashProgAPI->ExceptionThrow(code, line, file, text);
    ExcErrorMsg(code, line, file, text);
}

void NANDHardwareAPI::Fail32(uint16_t line, const char* text) { ExcErrorMsg(32, line, kFile, text); }

// Without a host it returns 1 before any register access. The legacy flag is stored here because
// InitPins, PinSet and SetDataPins branch on it later.
int NANDHardwareAPI::Initialize(FlashProgAPI* host, bool legacyAdapter) {
    m_bLegacyAdapter = legacyAdapter;
    m_pFlashProgAPI = host;
    if (host == nullptr) return 1;

    m_RawDataReg = host->SingleSktBaseAddrGet();
    m_DataReg = host->GangSktBaseAddrGet();
    m_ExpectReg = host->ExpDataRegAddrGet();
    m_CtrlReg = host->HWRegAddrGet(kIdxCtrl);
    for (int s = 0; s < 4; ++s) m_DutDataReg[s] = host->HWRegAddrGet(kIdxDutData0 + s);
    for (int s = 0; s < 4; ++s) m_DutReadReg[s] = host->HWRegAddrGet(kIdxDutRead0 + s);
    m_DutSpecificReg = host->HWRegAddrGet(kIdxDutSpecific);
    m_NandModeReg = host->HWRegAddrGet(kIdxNandMode);
    m_PinRouteReg = host->HWRegAddrGet(kIdxPinRoute);
    m_CfgReg = host->HWRegAddrGet(kIdxCfg);
    m_Cfg2Reg = host->HWRegAddrGet(kIdxCfg2);
    m_ModeReg = host->HWRegAddrGet(kIdxMode);

    // The remaining FPGA registers lie at fixed offsets in the 64 KB-aligned window that holds the
    // control register, so only its upper 16 address bits are kept. The kMs registers below are
    // absolute addresses and do not follow this base.
    const hw::BusAddr base = m_CtrlReg & 0xFFFF0000u;
    m_ExtPinReg = base + 0xA8;
    m_FPGA_BRAM_p = base + 0x10000;
    m_FPGA_BRAM2_p = base + 0x12000;
    m_FPGA_BRAM3_p = base + 0x14000;
    m_SM_CTRL_REG = base + 0x80;
    m_SM_MODE_REG = base + 0x84;
    m_SM_START_ADDR_REG = base + 0x88;
    m_SM_COMP_Q_REG = base + 0x8C;
    m_SM_DATAMASK_REG = base + 0x90;
    m_SM_PINFLAGS_REG = base + 0x94;
    m_SM_OEWE_REG = base + 0x98;
    m_SM_PINSEL_REG = base + 0xA0;
    m_SM_BITERR_REG = base + 0xA4;
    m_SM_BUSYWAIT_REG = base + 0xAC;
    m_SM_BRAM_OFS_REG = base + 0xB0;
    m_BramAddrReg = base + 0x250;
    m_MS_CTRL_REG = kMsCtrlReg;
    m_MS_LEN_REG = kMsLenReg;
    m_MS_LEN2_REG = kMsLen2Reg;

    // The low 16 bits are the version and the top byte the revision: 0x0500F110 gives version
    // 0xF110, revision 5.
    const uint32_t ver = hw::Rd32(host->HWRegAddrGet(kIdxVersion));
    m_FpgaVersion = uint16_t(ver & 0xFFFF);
    m_FpgaRevision = uint8_t(ver >> 24);
    // Cleared so that a repeated Initialize does not keep the acceleration or HR state of an
    // earlier one.
    m_HRRevision = 0;
    m_bSpeedUp = false;

    char msg[128];
    std::snprintf(msg, sizeof msg, "FPGA version (0x%X; revision %d)\n", unsigned(m_FpgaVersion),
                  int(m_FpgaRevision));
    dbgprintf("%s", msg);
    host->EvtLogPost(msg);

    // A zero top nibble marks the standard family: 0x000C is accepted, 0x0007 ends in exception
    // 553.
    if ((m_FpgaVersion & 0xF000) == 0) {
        if (m_FpgaVersion < 8) {
            std::snprintf(msg, sizeof msg,
                          "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                          unsigned(m_FpgaVersion));
            host->EvtLogPost(msg);
            ExceptionThrow(553, __LINE__, kFile, "wrong FPGA version");
        }
        std::snprintf(msg, sizeof msg, "Using standard FPGA (0x%X)\n", unsigned(m_FpgaVersion));
        host->EvtLogPost(msg);
    } else if (m_FpgaVersion == 0xF019) {
        std::snprintf(msg, sizeof msg, "Using Nandx16 TSOP FPGA (0x%X)\n", unsigned(m_FpgaVersion));
        host->EvtLogPost(msg);
    } else if (m_FpgaVersion == 0xF110 || m_FpgaVersion == 0xF111) {
        std::snprintf(msg, sizeof msg, "Using Nand accelerated FPGA (0x%X; revision %d)\n",
                      unsigned(m_FpgaVersion), int(m_FpgaRevision));
        host->EvtLogPost(msg);
        m_bSpeedUp = true;
        if (m_FpgaRevision < 3) {
            // Cleared before the failure is raised, because RestoreHWDefaults, which the
            // destructor calls, drives the state machine whenever this flag is set.
            m_bSpeedUp = false;
            std::snprintf(msg, sizeof msg, "obsolete FPGA revision 0x%X", unsigned(m_FpgaRevision));
            dbgprintf("%s", msg);
            Fail32(__LINE__, msg);
        }
    } else if (m_FpgaVersion == 0xF112) {
        // The revision moves to its own member and m_FpgaRevision becomes 0. IsHRSupported looks
        // at the former; IsDUTSpecificCESupported needs m_FpgaRevision of at least 5 and therefore
        // stays false on this FPGA.
        m_HRRevision = m_FpgaRevision;
        m_FpgaRevision = 0;
        std::snprintf(msg, sizeof msg, "Using Nand-HR FPGA (0x%X; revision %d)\n",
                      unsigned(m_FpgaVersion), int(m_HRRevision));
        host->EvtLogPost(msg);
        m_bSpeedUp = true;
        if (m_HRRevision < 2) {
            m_bSpeedUp = false;
            std::snprintf(msg, sizeof msg, "obsolete FPGA revision 0x%X", unsigned(m_HRRevision));
            Fail32(__LINE__, msg);
        }
        // The HR page RAM replaces the default buffer addresses set above. Its second buffer must
        // start exactly half the RAM further on: 0x1A400 - 0x18000 = 0x2400, half of 0x4800.
        m_FPGA_BRAM_p = base + 0x18000;
        m_FPGA_BRAM3_p = base + 0x1A400;
        if (m_FPGA_BRAM3_p - m_FPGA_BRAM_p != HR_PAGE_RAM_SIZE / 2)
            Fail32(__LINE__,
                   "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == HR_PAGE_RAM_SIZE/2");
    }
    // Any other version with a bit of 15..12 set: a plain FPGA of another
    // family, driven without acceleration.

    LM_Phapi::SetFPGAAccessWS(-1);
    // Runs last, since it needs the final register and page RAM addresses.
    if (m_bSpeedUp) FPGARegisterTest();
    return 0;
}

// Uses the host and the register addresses without checking them, so Initialize must have filled
// them in. The state machine is touched only on an accelerated FPGA.
void NANDHardwareAPI::RestoreHWDefaults() {
    LM_Phapi::SetNandLegacyMode(false);
    LM_Phapi::SetFPGAAccessWS(-1);
    m_pFlashProgAPI->BusTimingSet(0);
    hw::Clr16(m_NandModeReg, 0x100);
    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}

// ---------------------------------------------------------------------------
// pins

void NANDHardwareAPI::InitPins(uint32_t ce, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle) {
    m_pinCE = ce;
    m_pinWE = we;
    m_pinOE = oe;
    m_pinALE = ale;
    m_pinCLE = cle;
    m_PinFlags = 0;
    m_OEWEFlags = 0;
    // Pin selections are only ORed in further down, so those of an earlier call have to be cleared
    // here.
    hw::Wr32(m_SM_PINSEL_REG, 0);
    m_pFlashProgAPI->NandPinsSet(16, int(we), int(oe), int(ale), int(cle));

    if (m_bLegacyAdapter) {
        LM_Phapi::SetNandLegacyMode(true);
        hw::Set32(m_CfgReg, 0x0F);
        hw::Set32(m_CfgReg, 0x30);
        hw::Clr32(m_CfgReg, 0xC0);
        hw::Clr16(m_Cfg2Reg, 0x3);
        m_CleMask = 0x10;
        m_AleMask = 0x20;
        hw::Set16(m_NandModeReg, 0x100);
        m_PinFlags = 0xF0;
        m_OEWEFlags = 0;
        // The adapter wires these pins itself, so any other assignment in the device data ends in
        // error 32.
        if (we != kLegacyWE || oe != kLegacyOE || ale != kLegacyALE || cle != kLegacyCLE)
            Fail32(__LINE__, nullptr);
    } else {
        uint32_t pinSel = 0;
        if (oe == 5 || oe == 9) {
            m_OEWEFlags |= 1;
        } else if (oe == 187) {
            // OE has to be routed before WE. This write replaces the low twelve bits, while the WE
            // write replaces only the low ten and so keeps 0x800: pins 187 and 186 together leave
            // 0x900. In the opposite order the 0x100 of WE would be lost.
            hw::Wr16(m_PinRouteReg, uint16_t((hw::Rd16(m_PinRouteReg) & 0xF000) | 0x800));
            m_PinFlags |= 0x08000000;
            pinSel |= 0x00400000;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for OE pin");
        }
        if (we == 6 || we == 10) {
            m_OEWEFlags |= 2;
        } else if (we == 186) {
            hw::Wr16(m_PinRouteReg, uint16_t((hw::Rd16(m_PinRouteReg) & 0xFC00) | 0x100));
            m_PinFlags |= 0x04000000;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for WE pin");
        }

        // Without acceleration any pin from 160 to 191 can serve as ALE or CLE. The accelerated
        // FPGA accepts only the pins listed below; their masks equal what GetAdxRegValue would
        // give, but the state machine also needs them in m_PinFlags, and some need a selection
        // bit.
        if (!m_bSpeedUp) {
            m_AleMask = GetAdxRegValue(ale);
            if (m_AleMask == 0) ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            m_CleMask = GetAdxRegValue(cle);
            if (m_CleMask == 0) ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
        } else {
            switch (ale) {
                case 178: m_AleMask = 0x40000; m_PinFlags |= 0x40000; break;
                case 188: m_AleMask = 0x10000000; m_PinFlags |= 0x10000000; pinSel |= 0x02000000; break;
                case 190: m_AleMask = 0x40000000; m_PinFlags |= 0x40000000; pinSel |= 0x20000000; break;
                default: ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            }
            switch (cle) {
                case 177: m_CleMask = 0x20000; m_PinFlags |= 0x20000; break;
                case 189: m_CleMask = 0x20000000; m_PinFlags |= 0x20000000; pinSel |= 0x0C000000; break;
                default: ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
            }
        }
        if (pinSel) hw::Set32(m_SM_PINSEL_REG, pinSel);
        m_pFlashProgAPI->PinModeSet(int(ale), 1, 0);
        m_pFlashProgAPI->PinModeSet(int(cle), 1, 0);
        m_pFlashProgAPI->PinModeSet(int(ce), 1, 1);
        m_pFlashProgAPI->PinModeSet(int(we), 4, 1);
        m_pFlashProgAPI->PinModeSet(int(oe), 4, 1);
    }
    // Both latch lines start inactive, so the first data cycle is not taken as a command or an
    // address.
    hw::Clr32(m_CtrlReg, m_CleMask | m_AleMask);
}

// On a legacy adapter the chip enable is four bits of the control register. Level 0 clears only
// the bits of active sockets (active mask 0x5 clears bits 0 and 2), while level 1 sets all four.
// Other pins go to the host.
void NANDHardwareAPI::PinSet(uint32_t pin, int level) {
    if (m_bLegacyAdapter && pin == kLegacyCePin) {
        if (level == 0)
            hw::Clr32(m_CtrlReg, LM_Phapi::ActiveDUTMaskGet() & 0xFu);
        else if (level == 1)
            hw::Set32(m_CtrlReg, 0xFu);
        else
            ExceptionThrow(553, __LINE__, kFile, nullptr);
        return;
    }
    m_pFlashProgAPI->PinLevelSet(int(pin), level, 0, 0);
}

// Has an effect only on a legacy adapter. The 0x40 bit in m_CfgReg is set just for the one access,
// while the one in m_CtrlReg stays set on return.
void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive) {
    if (!m_bLegacyAdapter) return;
    hw::Set32(m_CtrlReg, 0x40);
    hw::Set32(m_CfgReg, 0x40);
    if (drive)
        hw::Wr16(m_DataReg, value);
    else
        (void)hw::Rd16(m_DataReg);
    hw::Clr32(m_CfgReg, 0x40);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
    if (!IsDUTSpecificCESupported()) Fail32(__LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    if (!on) {
        hw::Clr16(m_ModeReg, 0x4000);
        return;
    }
    // Each mode bit tested here stands for one group of four socket bits, with the same positions
    // as the shifts in ExtPinSet. A mode of 0x000C gives 0xF000F.
    const uint16_t mode = hw::Rd16(m_ModeReg);
    uint32_t mask = 0;
    if (mode & (1u << 2)) mask |= 0xF0000;
    if (mode & (1u << 3)) mask |= 0xF;
    if (mode & (1u << 4)) mask |= 0xF0;
    if (mode & (1u << 5)) mask |= 0xF00;
    if (mode & (1u << 6)) mask |= 0xF000;
    if (mode & (1u << 15)) mask |= 0xF00000;
    // The levels are written before the enable bit, so the selected groups are already at 1 when
    // the enable takes effect.
    hw::Wr32(m_ExtPinReg, mask);
    hw::Set16(m_ModeReg, 0x4000);
}

// Changes one pin on the chosen sockets and leaves the other sockets' bits alone. Pin 227 with
// sockets 0x5 touches bits 0x500. Pins 4 and 8 share one group, so they cannot be set
// independently.
void NANDHardwareAPI::ExtPinSet(uint32_t pin, int level, uint8_t sockets) {
    if (!IsDUTSpecificCESupported()) Fail32(__LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    int shift;
    switch (pin) {
        case 225: shift = 0; break;
        case 226: shift = 4; break;
        case 227: shift = 8; break;
        case 228: shift = 12; break;
        case 4:
        case 8: shift = 16; break;
        case 26: shift = 20; break;
        default: ExceptionThrow(39, __LINE__, kFile, nullptr);
    }
    const uint32_t bits = uint32_t(sockets & 0xF) << shift;
    if (level == 0)
        hw::Clr32(m_ExtPinReg, bits);
    else if (level == 1)
        hw::Set32(m_ExtPinReg, bits);
    else
        ExceptionThrow(39, __LINE__, kFile, nullptr);
}

// ---------------------------------------------------------------------------
// bus cycles

void NANDHardwareAPI::SetCLE(bool on) {
    if (on)
        hw::Set32(m_CtrlReg, m_CleMask);
    else
        hw::Clr32(m_CtrlReg, m_CleMask);
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on)
        hw::Set32(m_CtrlReg, m_AleMask);
    else
        hw::Clr32(m_CtrlReg, m_AleMask);
}

void NANDHardwareAPI::CmdCycle(uint8_t cmd) {
    SetCLE(true);
    hw::Wr16(m_DataReg, cmd);
    SetCLE(false);
}

void NANDHardwareAPI::AddrCycle(uint8_t addr) {
    SetALE(true);
    hw::Wr16(m_DataReg, addr);
    SetALE(false);
}

void NANDHardwareAPI::AddrWriteSet(const uint16_t bytes[4]) {
    // The per-socket bytes must be in place before the gang write, which is the single bus cycle
    // that carries them.
    for (int s = 0; s < 4; ++s) hw::Wr16(m_DutDataReg[s], bytes[s]);
    const uint16_t keep = hw::Rd16(m_DutSpecificReg);
    // Switches the gang write to the per-socket registers. The 0 written below merely triggers the
    // cycle, and the earlier setting is put back afterwards so that later writes send one value to
    // all sockets again if they did before.
    hw::Wr16(m_DutSpecificReg, 0xFFFF);
    SetALE(true);
    hw::Wr16(m_DataReg, 0);
    SetALE(false);
    hw::Wr16(m_DutSpecificReg, keep);
    for (int s = 0; s < 4; ++s) hw::Wr16(m_DutDataReg[s], 0);
}

// Page data go out through the bus's repeated-access paths: one bus cycle
// per byte (an 8-bit access to the data register is one data cycle) or per
// 16-bit word, in buffer order.
void NANDHardwareAPI::DataWriteBuff8(const uint8_t* buf, uint32_t n) {
    hw::BusGet()->Write8Rep(m_DataReg, buf, n);
}

// n counts 16-bit words, so buf must hold 2 * n bytes. They are converted in pieces of up to 256
// words to keep the stack buffer small: 1000 words go out as 256, 256, 256 and 232.
void NANDHardwareAPI::DataWriteBuff16(const uint8_t* buf, uint32_t n) {
    uint16_t chunk[256];
    hw::RegBus* bus = hw::BusGet();
    while (n) {
        const uint32_t k = n < 256 ? n : 256;
        for (uint32_t i = 0; i < k; ++i) chunk[i] = be::Get16(buf + 2 * i);
        bus->Write16Rep(m_DataReg, chunk, k);
        buf += 2 * k;
        n -= k;
    }
}

// ---------------------------------------------------------------------------
// compare reads

// Compare reads go out through the bus's write-then-read path: per byte or
// word one expected-data write and one compare read, in buffer order.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t n) {
    // A stop mask of 0 runs through all n bytes, and the OR of the reads keeps a socket's bit set
    // if it mismatched at any byte.
    return hw::BusGet()->WriteRead8Rep(m_ExpectReg, buf, m_DataReg, n, 0).any;
}

namespace {
// Big-endian words of buf, up to 256 at a time, for the 16-bit compare.
struct WordChunks {
    const uint8_t* buf;
    uint32_t left;
    uint16_t w[256];
    // Fills w but does not move on; the caller has to call Consume with the returned count once
    // the words are used, or the same chunk comes again.
    uint32_t Next() {
        const uint32_t k = left < 256 ? left : 256;
        for (uint32_t i = 0; i < k; ++i) w[i] = be::Get16(buf + 2 * i);
        return k;
    }
    void Consume(uint32_t k) {
        buf += 2 * k;
        left -= k;
    }
};
}  // namespace

// n counts words. The masks of the chunks are ORed together, so a mismatch in an early chunk is
// not lost.
uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* buf, uint32_t n) {
    hw::RegBus* bus = hw::BusGet();
    uint16_t acc = 0;
    WordChunks ch{buf, n, {}};
    while (ch.left) {
        const uint32_t k = ch.Next();
        acc = uint16_t(acc | bus->WriteRead16Rep(m_ExpectReg, ch.w, m_DataReg, k, 0).any);
        ch.Consume(k);
    }
    return acc;
}

namespace {
// One compare read with bit-error counting; bitsMask selects the bits that
// count (0xFF on an 8-bit bus).
template <class ReadReg>
void CountBits(uint16_t mism, uint16_t expect, uint16_t bitsMask, uint32_t index, int limit,
               int32_t c[4], uint32_t* out, ReadReg readBack) {
    // A socket already over the limit is skipped, so its out entry keeps the place where it first
    // failed. With limit 4 and 3 errors so far, expecting 0xA5 and reading 0xA6 adds 2; at index
    // 0x210 out becomes 0x05000210. The index must fit in 24 bits. Entries of sockets within the
    // limit are not written, so the caller has to preset them.
    for (int s = 0; s < 4; ++s) {
        if (!(mism & (1u << s)) || c[s] > limit) continue;
        const uint16_t got = readBack(s);
        c[s] += PopCount16(uint16_t((expect ^ got) & bitsMask));
        if (out && c[s] > limit) out[s] = index | (uint32_t(c[s]) << 24);
    }
}
}  // namespace

// A compare read with a mismatch stops the run: its bit errors are counted
// (the per-socket read-backs), then the run goes on with the next byte.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t n, int limit, uint32_t out[4]) {
    int32_t c[4] = {0, 0, 0, 0};
    auto rb = [this](int s) { return hw::Rd16(m_DutReadReg[s]); };
    hw::RegBus* bus = hw::BusGet();
    // Each run covers at least one byte, so the loop always advances. If the fourth byte
    // mismatches, done is 4, the expected value is buf[3] and the next run starts at buf[4].
    for (uint32_t i = 0; i < n;) {
        const hw::RegBus::PairReads p = bus->WriteRead8Rep(m_ExpectReg, buf + i, m_DataReg, n - i, 0xF);
        i += uint32_t(p.done);
        // Testing the last value instead of the position also counts a mismatch on the final byte,
        // where the run would have ended anyway.
        if (p.last & 0xF) CountBits(p.last, buf[i - 1], 0xFF, i - 1, limit, c, out, rb);
    }
    // The result comes from the counts and not from the raw mismatch masks, so a socket with
    // exactly limit errors still passes.
    uint16_t res = 0;
    for (int s = 0; s < 4; ++s)
        if (c[s] > limit) res = uint16_t(res | (1u << s));
    return res;
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* buf, uint32_t n, int limit, uint32_t out[4]) {
    int32_t c[4] = {0, 0, 0, 0};
    auto rb = [this](int s) { return hw::Rd16(m_DutReadReg[s]); };
    hw::RegBus* bus = hw::BusGet();
    WordChunks ch{buf, n, {}};
    // Words in the chunks already consumed. It makes the reported index count words from the start
    // of buf: a mismatch at the fifth word of the second chunk is reported as 256 + 4 = 260.
    uint32_t base = 0;
    while (ch.left) {
        const uint32_t k = ch.Next();
        for (uint32_t j = 0; j < k;) {
            const hw::RegBus::PairReads p = bus->WriteRead16Rep(m_ExpectReg, ch.w + j, m_DataReg, k - j, 0xF);
            j += uint32_t(p.done);
            // All 16 bits count here, so errors in both bytes of a word add up under a single
            // index.
            if (p.last & 0xF) CountBits(p.last, ch.w[j - 1], 0xFFFF, base + j - 1, limit, c, out, rb);
        }
        ch.Consume(k);
        base += k;
    }
    uint16_t res = 0;
    for (int s = 0; s < 4; ++s)
        if (c[s] > limit) res = uint16_t(res | (1u << s));
    return res;
}
