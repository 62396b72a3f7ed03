// NAND bus layer, accelerated FPGA: the program/compare state machine, the
// page RAM, the Hyper-Rush image-stream loader and the self tests run when
// such an FPGA is found.
#include <cstdio>
#include <cstdlib>

#include "BigEndian.h"
#include "HostMem.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "os/ose.h"

namespace {
// Programs and compares NAND pages by letting a state machine in the FPGA run the bus, while the
// CPU fills page RAM and polls for the outcome. SM_InitNandParameters sets width and address
// cycles first, since later starts rely on the mask and buffer offsets it stores. A page then goes
// through CopyData2BRAM and SM_SetNandAddr, a start call that returns at once, and a GetResult
// call that waits and resets the machine if it hangs. The Hyper-Rush half drives a loader with its
// own control register, whose page count, half, wrap and mux bits are changed by
// read-modify-write. The self tests overwrite registers and page RAM, so they belong before any
// job data is loaded.
const char kFile[] = "NANDAPI";

// The CPM timer ticks far faster than any register access; the bound only
// keeps a board whose timer stands still from hanging the job.
constexpr uint32_t kTimerPolls = 100000;
// These bounds count register reads, not time, so how long a timeout takes depends on the speed of
// the bus.
constexpr uint32_t kProgPolls = 1000000;
constexpr uint32_t kCmpPolls = 100000;
constexpr uint32_t kLoaderPolls = 750000;

// The register test's patterns move on by one with each iteration and are
// kept from one test to the next.
uint16_t g_RegPatterns[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                              0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
}  // namespace

// Older boards without Hyper-Rush keep both buffers in one RAM, 0x1000 bytes apart, which is just
// the size PageBufBytes reports for them. The two methods must change together, or the length
// check in CopyData2BRAM no longer keeps the buffers apart.
hw::BusAddr NANDHardwareAPI::PageBufAddr(bool buffer1) const {
    if (!buffer1) return m_FPGA_BRAM_p;
    if (m_FpgaRevision >= 4 || m_HRRevision != 0) return m_FPGA_BRAM3_p;
    return m_FPGA_BRAM_p + 0x1000;
}

// Packs the bus settings into the mode register and keeps the width-dependent values for later
// starts. With 5 address cycles, two-byte reads, 8-bit data and 3 wait states the word is 5 + 0x10
// + 0x300 + 0x3000 = 0x3315. Both registers are read back, so a board that does not take the
// values fails here and not in the middle of a page.
void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* p) {
    m_DataMask = 0;
    uint32_t mode = (p->NumAddrBytes & 7) | (p->TwoByteReadCmd ? 0x10 : 0);
    m_DataWidth = uint8_t(p->DataWidth);
    if (p->DataWidth == 8) {
        mode |= 0x300;
        m_DataMask = 0xFF;
        m_Buf1Start = m_FpgaRevision >= 4 ? 0x4000 : 0x1000;
        // The second buffer's Hyper-Rush offset is counted in bus words: 0x2400 on an 8-bit bus
        // and 0x1200 on a 16-bit bus are the same byte position.
        m_Buf1ByteOfs = 0x2400;
    } else if (p->DataWidth == 16) {
        mode |= 0x400;
        m_DataMask = 0xFFFF;
        m_Buf1Start = m_FpgaRevision >= 4 ? 0x1000 : 0x800;
        m_Buf1ByteOfs = 0x1200;
    } else {
        Fail32(__LINE__, "unsupported data width");
    }
    mode |= (p->WaitStates << 12) & 0x7000;

    // A write to the page RAM in between makes sure the value read back is
    // the register's and not what is left on the bus.
    hw::Wr32(m_SM_MODE_REG, mode);
    hw::Wr32(m_FPGA_BRAM_p, 0);
    const uint32_t modeBack = hw::Rd32(m_SM_MODE_REG);
    if (modeBack != mode) Fail32(__LINE__, "SM_COUNT_REG verify fail");

    const uint32_t size = p->PageSize & 0xFFFF;
    hw::Wr32(m_SM_START_ADDR_REG, size);
    hw::Wr32(m_FPGA_BRAM_p, 0);
    const uint32_t sizeBack = hw::Rd32(m_SM_START_ADDR_REG);
    if (sizeBack != size) Fail32(__LINE__, "m_SM_START_ADDR_REG verify fail");

    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              int(sizeBack & 0xFFFF), int(modeBack & 7), int((modeBack >> 4) & 1),
              int((modeBack >> 12) & 7));

    // The register takes clocks at 48 MHz, so a delay of 50 microseconds is written as 2400. Other
    // FPGA versions or revisions get no delay, only a warning if one was asked for.
    if ((m_FpgaVersion == 0xF110 || m_FpgaVersion == 0xF111) && m_FpgaRevision >= 6) {
        hw::Wr32(m_SM_BUSYWAIT_REG, p->uSdelayBusyPoll * 48);
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", int(hw::Rd32(m_SM_BUSYWAIT_REG)));
    } else if (p->uSdelayBusyPoll != 0) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  int(p->uSdelayBusyPoll));
    }
}

// Holds the reset bit for at least one timer tick, then releases it and checks that control,
// compare and bit-error registers all read zero. Writing 0 to the whole control register also
// drops the data input selection, so SM_SetSwitchMask has to come after this call.
void NANDHardwareAPI::SM_Clear() {
    hw::Set32(m_SM_CTRL_REG, kSmReset);
    const uint16_t t0 = hw::Rd16(kCpmTimer1);
    for (uint32_t i = 0; i < kTimerPolls; ++i) {
        // Unsigned 16-bit difference: a wrap from 0xFFFF to 0 counts as one.
        if (uint16_t(hw::Rd16(kCpmTimer1) - t0) >= 1) break;
    }
    hw::Wr32(m_SM_CTRL_REG, 0);
    hw::Wr32(m_SM_START_ADDR_REG, 0);
    const uint32_t ctrl = hw::Rd32(m_SM_CTRL_REG);
    if (ctrl & kSmBusy) Fail32(__LINE__, "Clear: SM busy fail");
    if (ctrl != 0) Fail32(__LINE__, "Clear: SM reset failed");
    if (hw::Rd32(m_SM_COMP_Q_REG) != 0) Fail32(__LINE__, "Clear: Compare result reset failed");
    if (hw::Rd32(m_SM_BITERR_REG) != 0) Fail32(__LINE__, "Clear: BitError result reset failed");
}

// Returns the state machine's registers to zero and proves it by reading them back. The mode and
// page size go too, so SM_InitNandParameters must run afterwards, never before.
void NANDHardwareAPI::SetFPGADefaults() {
    hw::Wr32(m_SM_MODE_REG, 0);
    hw::Wr32(m_SM_START_ADDR_REG, 0);
    hw::Wr32(m_SM_DATAMASK_REG, 0);
    hw::Wr32(m_SM_PINFLAGS_REG, 0);
    hw::Wr32(m_SM_OEWE_REG, 0);
    hw::Wr32(m_SM_START_ADDR_REG, 0);
    hw::Wr32(m_SM_PINSEL_REG, 0);
    SM_Clear();
    if (m_bSpeedUp && m_FpgaRevision >= 5) ExtPinEnable(false);
    if (hw::Rd32(m_SM_MODE_REG) || hw::Rd32(m_SM_START_ADDR_REG) || hw::Rd32(m_SM_DATAMASK_REG) ||
        hw::Rd32(m_SM_PINFLAGS_REG) || hw::Rd32(m_SM_OEWE_REG) || hw::Rd32(m_SM_PINSEL_REG))
        Fail32(__LINE__, "SetFPGADefaults: Register reset fail");
}

// Each buffer has its own block of five address words, 0x20 bytes apart, so the address of one
// page can be written without touching that of the other.
void NANDHardwareAPI::SM_SetNandAddr(const uint32_t addr[5], bool buffer1) {
    const hw::BusAddr blk = m_FPGA_BRAM2_p + (buffer1 ? 0x20 : 0);
    for (int i = 0; i < 5; ++i) hw::Wr32(blk + 4u * uint32_t(i), addr[i]);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    if (on)
        hw::Set32(m_SM_MODE_REG, 0x20);
    else
        hw::Clr32(m_SM_MODE_REG, 0x20);
}

// Loads the data mask and pin flags kept in the object and selects the data source.
// SM_ResetSwitchMask is the counterpart that zeroes them all; the mux accepts just 0 and 2, the
// input just 0 and 1.
void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input) {
    hw::Wr32(m_SM_DATAMASK_REG, m_DataMask);
    hw::Wr32(m_SM_PINFLAGS_REG, m_PinFlags);
    hw::Wr32(m_SM_OEWE_REG, m_OEWEFlags);
    HR_DataInputSel(input);
    HR_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    hw::Wr32(m_SM_DATAMASK_REG, 0);
    hw::Wr32(m_SM_PINFLAGS_REG, 0);
    hw::Wr32(m_SM_OEWE_REG, 0);
    HR_DataInputSel(0);
    HR_SetBRAM_Mux(0);
}

// Whole 32-bit words, big-endian; a last partial word is padded with 0xFF
// (erased) bytes rather than read beyond the source.
void NANDHardwareAPI::CopyData2BRAM(const uint8_t* src, bool buffer1, uint32_t nBytes) {
    // A page beyond its buffer would run into the other buffer (or past the
    // page RAM) while the machine works on it.
    if (nBytes > PageBufBytes()) Fail32(__LINE__, "assert failed: nBytes <= page buffer size");
    const hw::BusAddr dst = PageBufAddr(buffer1);
    // Rounded up to whole words: 6 bytes give 2 words, the second made of src[4], src[5] and two
    // 0xFF bytes.
    const uint32_t words = (nBytes + 3) / 4;
    for (uint32_t w = 0; w < words; ++w) {
        uint8_t b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (uint32_t k = 0; k < 4 && 4 * w + k < nBytes; ++k) b[k] = src[4 * w + k];
        hw::Wr32(dst + 4 * w, be::Get32(b));
    }
}

// Puts the word count in the low 16 bits and, for the second buffer, a select flag and its start
// in the upper half. For 2112 words and a start of 0x4000 this gives 0x60000840. A count of
// 0x10000 or more would lose its upper bits.
void NANDHardwareAPI::SmStartSetup(uint32_t nWords, bool buffer1) {
    uint32_t v = nWords & 0xFFFF;
    if (buffer1) v |= 0x20000000u | (m_Buf1Start << 16);
    hw::Wr32(m_SM_START_ADDR_REG, v);
    if (m_HRRevision != 0) hw::Wr32(m_SM_BRAM_OFS_REG, buffer1 ? m_Buf1ByteOfs : 0);
}

// Only starts the machine. The page RAM has to be filled and the NAND address set before, and the
// outcome is fetched with SM_ProgData_GetResult.
void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t nWords, bool buffer1) {
    SmStartSetup(nWords, buffer1);
    hw::Set32(m_SM_CTRL_REG, kSmStartProg);
}

// The return value is always 0 and says nothing about the data; mismatches come from
// SM_VerData_GetResult. The last argument picks one of two compare start bits.
int NANDHardwareAPI::SM_DataCompareBuff8(uint32_t nWords, bool buffer1, bool firstKind) {
    SmStartSetup(nWords, buffer1);
    hw::Set32(m_SM_CTRL_REG, firstKind ? kSmStartCmp : kSmStartCmp2);
    return 0;
}

uint8_t NANDHardwareAPI::SM_ProgData_GetResult() { return SM_ProgData_GetResultEx().status; }

// Polls until the low byte of the control register is zero, which means done and leaves status 0.
// Otherwise status is a failure mask, and the machine is reset so that the next start finds it
// idle.
NANDHardwareAPI::ProgResult NANDHardwareAPI::SM_ProgData_GetResultEx() {
    ProgResult res{0, 0, 0};
    uint32_t st = hw::Rd32(m_SM_CTRL_REG);
    for (uint32_t i = 0; i < kProgPolls && (st & 0xFF); ++i) st = hw::Rd32(m_SM_CTRL_REG);
    // Read before the reset below, because a reset clears both result registers, as SM_Clear
    // checks.
    res.compQ = hw::Rd32(m_SM_COMP_Q_REG);
    res.bitErr = hw::Rd32(m_SM_BITERR_REG);
    if (!(st & 0xFF)) return res;
    uint32_t result;
    if (st & kSmBusy) {
        dbgprintf("ProgData_GetResult: SM timeout\n");
        result = 0xFF;
    } else if (st & 0xF0) {
        // The four timeout bits are copied into both halves of the status byte: 0x50 in the
        // control register gives mask 5 and status 0x55.
        const uint32_t m = (st & 0xF0) >> 4;
        dbgprintf("ProgData_GetResult: DUT timeout, mask 0x%X\n", unsigned(m));
        result = m | (m << 4);
    } else {
        dbgprintf("ProgData_GetResult: unexpected failure \n");
        result = 0xFF;
    }
    hw::Set32(m_SM_CTRL_REG, kSmReset);
    hw::Clr32(m_SM_CTRL_REG, kSmReset);
    res.status = uint8_t(result);
    return res;
}

// The limit for one buffer, not for the whole page RAM. Hyper-Rush boards split their RAM into two
// equal halves.
uint32_t NANDHardwareAPI::PageBufBytes() const {
    if (m_HRRevision != 0) return HR_PAGE_RAM_SIZE / 2;
    return m_FpgaRevision >= 4 ? 0x4000 : 0x1000;
}

uint8_t NANDHardwareAPI::SM_VerData_GetResult() { return SM_VerData_GetResult(nullptr); }

// Waits for a compare and returns a byte in which 0 means no mismatch and no timeout. Timeout bits
// and compare bits are ORed together, so a caller cannot tell them apart from the result alone.
uint8_t NANDHardwareAPI::SM_VerData_GetResult(uint32_t* bitErrAtStop) {
    uint32_t st = hw::Rd32(m_SM_CTRL_REG);
    for (uint32_t i = 0; i < kCmpPolls && (st & 0xFF); ++i) st = hw::Rd32(m_SM_CTRL_REG);
    // Taken before any reset so that the caller gets the error count as it stood when the machine
    // stopped.
    if (bitErrAtStop) *bitErrAtStop = hw::Rd32(m_SM_BITERR_REG);
    uint32_t result;
    if (!(st & 0xFF)) {
        result = hw::Rd32(m_SM_COMP_Q_REG);
    } else {
        if (st & kSmBusy) {
            dbgprintf("VerData_GetResult: SM timeout\n");
            result = 0xFF;
        } else if (st & 0xF0) {
            const uint32_t m = (st & 0xF0) >> 4;
            dbgprintf("VerData_GetResult: DUT timeout, mask 0x%X\n", unsigned(m));
            result = m | (m << 4);
        } else {
            dbgprintf("VerData_GetResult: unexpected failure \n");
            result = 0xFF;
        }
        // The compare bits found so far are added before the reset clears them. Timeout mask 2
        // gives 0x22, and a compare result of 0x04 makes it 0x26.
        result |= hw::Rd32(m_SM_COMP_Q_REG);
        hw::Set32(m_SM_CTRL_REG, kSmReset);
        hw::Clr32(m_SM_CTRL_REG, kSmReset);
    }
    result |= hw::Rd32(m_SM_COMP_Q_REG);
    // Only eight result bits are valid; more would be cut off by the cast below and could turn a
    // failure into 0.
    if (result > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", unsigned(result));
        Fail32(__LINE__, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return uint8_t(result);
}

// ---------------------------------------------------------------------------
// Hyper-Rush image stream

void NANDHardwareAPI::HR_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t nWords, uint32_t bramByteAddr,
                                 bool firstKind, bool setLength, bool useStart) {
    // The length, address and offset registers are about to be rewritten, which must not happen
    // under a running operation.
    if (hw::Rd32(m_SM_CTRL_REG) & kSmBusy) Fail32(__LINE__, "HR_StartOp: SM is busy!");
    if (setLength) {
        // nWords counts bus words while the loader's length is in bytes, so 1056 words on a 16-bit
        // bus become 2112.
        const uint32_t len = m_DataWidth == 16 ? nWords * 2 : nWords;
        hw::Wr32(m_MS_LEN_REG, len);
        hw::Wr32(m_MS_LEN2_REG, len);
    }
    hw::Wr32(m_SM_START_ADDR_REG, (nWords & 0xFFFF) | (useStart ? 0x20000000u : 0));
    // The page RAM is used as a ring, so an address past its end wraps to the start. On a 16-bit
    // bus the offset is then halved into bus words, and 0x2400 becomes 0x1200.
    uint32_t ofs = bramByteAddr % HR_PAGE_RAM_SIZE;
    if (m_DataWidth == 16) ofs /= 2;
    hw::Wr32(m_SM_BRAM_OFS_REG, ofs);
    // Any operation other than program, blank check or verify loads the registers but sets no
    // start bit.
    if (op == AlgorithmTypes::DEV_OP_PROGRAM)
        hw::Set32(m_SM_CTRL_REG, kSmStartProg);
    else if (op == AlgorithmTypes::DEV_OP_BLANKCHECK || op == AlgorithmTypes::DEV_OP_VERIFY)
        hw::Set32(m_SM_CTRL_REG, firstKind ? kSmStartCmp : kSmStartCmp2);
}

// Waits for the loader to finish, within a bound. The error bits are looked at only once busy has
// dropped; all failures carry code 553.
void NANDHardwareAPI::SD_MassStorageWaitDone() {
    uint32_t st = hw::Rd32(m_MS_CTRL_REG);
    for (uint32_t i = 0; i < kLoaderPolls && (st & kMsBusy); ++i) st = hw::Rd32(m_MS_CTRL_REG);
    if (st & kMsBusy) ExceptionThrow(553, __LINE__, kFile, nullptr);
    if (st & 0x800) ExceptionThrow(553, __LINE__, kFile, nullptr);
    if (st & 0x1000) ExceptionThrow(553, __LINE__, kFile, nullptr);
    if (st & 0x2000) ExceptionThrow(553, __LINE__, kFile, nullptr);
}

// Sets the loader's page RAM address while it is idle, then watches that it neither starts nor
// moves the address. The register holds twice the address and its low three bits are ignored on
// reading, so addr must be a multiple of 4: 0x1200 reads back as 0x2400, but 2 would never match.
void NANDHardwareAPI::HR_MassStorageSetBRAMAddr(uint32_t addr) {
    if (hw::Rd32(m_MS_CTRL_REG) & kMsBusy) ExceptionThrow(553, __LINE__, kFile, "SM_BUSY\n");
    hw::Wr32(m_BramAddrReg, addr * 2);
    char msg[32];
    for (int i = 0; i < 10; ++i) {
        if (hw::Rd32(m_MS_CTRL_REG) & kMsBusy) {
            std::snprintf(msg, sizeof msg, "SM_BUSY: i=%03d\n", i);
            ExceptionThrow(553, __LINE__, kFile, msg);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        if ((hw::Rd32(m_BramAddrReg) & ~7u) != addr * 2) {
            std::snprintf(msg, sizeof msg, "i=%03d\n", i);
            ExceptionThrow(553, __LINE__, kFile, msg);
        }
    }
}

// Copies from the page RAM to host memory in big-endian words, the same byte order CopyData2BRAM
// writes. Length and address must be multiples of 4, and a range that crosses the end of the RAM
// continues at its start.
void NANDHardwareAPI::HR_CopyBRAMBuffer(uint8_t* dst, uint32_t nBytes, uint32_t byteAddr, bool setLength) {
    if (nBytes % 4) Fail32(__LINE__, "assert failed: (nBytes%4)==0");
    if (byteAddr % 4) Fail32(__LINE__, "assert failed: (byte_addr%4)==0");
    if (setLength) {
        hw::Wr32(m_MS_LEN_REG, nBytes);
        hw::Wr32(m_MS_LEN2_REG, nBytes);
    }
    uint32_t a = byteAddr % HR_PAGE_RAM_SIZE;
    for (uint32_t i = 0; i < nBytes; i += 4) {
        be::Put32(dst + i, hw::Rd32(kHrPageRamCpu + a));
        a = (a + 4) % HR_PAGE_RAM_SIZE;
    }
}

void NANDHardwareAPI::SD_MassStorageLoad(int n) {
    const uint32_t st = hw::Rd32(m_MS_CTRL_REG);
    if (st & kMsBusy) ExceptionThrow(553, __LINE__, kFile, nullptr);
    // The page count is stored less one in six bits, so 1 to 64 fit: 16 is written as 0x0F000000.
    // A count of 0 would wrap to 0x3F, the same as 64.
    const uint32_t v = (st & ~0x3F000000u) | ((uint32_t(n - 1) & 0x3F) << 24) | kMsStart;
    hw::Wr32(m_MS_CTRL_REG, v);
}

// Chooses the buffer half and starts, keeping the page count set earlier. The argument must really
// be a bool: a plain 0 or 1 picks the int overload, which takes it as a page count.
void NANDHardwareAPI::SD_MassStorageLoad(bool half) {
    uint32_t v = hw::Rd32(m_MS_CTRL_REG);
    v = half ? (v | kMsHalf) : (v & ~kMsHalf);
    hw::Wr32(m_MS_CTRL_REG, v | kMsStart);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int n) {
    const uint32_t v = (hw::Rd32(m_MS_CTRL_REG) & ~0x3F000000u) | ((uint32_t(n - 1) & 0x3F) << 24);
    hw::Wr32(m_MS_CTRL_REG, v);
}

// An unknown selection fails before the register is written, so the old setting stays.
void NANDHardwareAPI::HR_SetBRAM_Mux(int m) {
    uint32_t v = hw::Rd32(m_MS_CTRL_REG) & ~0xC0000000u;
    if (m == 2)
        v |= 0x80000000u;
    else if (m != 0)
        Fail32(__LINE__, "assert failed: false");
    hw::Wr32(m_MS_CTRL_REG, v);
}

void NANDHardwareAPI::HR_DataInputSel(int i) {
    if (i == 0)
        hw::Clr32(m_SM_CTRL_REG, kSmDataInput);
    else if (i == 1)
        hw::Set32(m_SM_CTRL_REG, kSmDataInput);
    else
        Fail32(__LINE__, "assert failed: false");
}

void NANDHardwareAPI::HR_MassStorageSetAddrWrapMode(int on) {
    if (on)
        hw::Set32(m_MS_CTRL_REG, kMsWrap);
    else
        hw::Clr32(m_MS_CTRL_REG, kMsWrap);
}

// Reads the same half bit that SD_MassStorageLoad(bool) sets.
int NANDHardwareAPI::HR_MassStorageGetCurrentBRAMBuffer() {
    return (hw::Rd32(m_MS_CTRL_REG) & kMsHalf) ? 1 : 0;
}

// Leaves the loader without address wrap, with the switches at zero and a count of 16 pages.
void NANDHardwareAPI::HR_Reset() {
    HR_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}

// ---------------------------------------------------------------------------
// self tests of an accelerated FPGA

void NANDHardwareAPI::FPGARegisterTest() {
    dbgprintf("FPGARegisterTest\n");
    const hw::BusAddr regs[7] = {m_ExpectReg,     m_DutDataReg[0], m_DutDataReg[1], m_DutDataReg[2],
                                 m_DutDataReg[3], m_DutSpecificReg, m_Cfg2Reg};
    uint16_t saved[7];
    for (int r = 0; r < 7; ++r) saved[r] = hw::Rd16(regs[r]);

    int code = 0;
    for (int it = 0; it < 1000; ++it) {
        for (int k = 0; k < 4; ++k) {
            // All seven registers are written before the first is read, so a write that lands in a
            // neighbour shows up. The index reaches at most 3 + 6 = 9, inside the table.
            for (int r = 0; r < 7; ++r) hw::Wr16(regs[r], g_RegPatterns[k + r]);
            for (int r = 0; r < 7; ++r) {
                uint16_t got = hw::Rd16(regs[r]);
                uint16_t want = g_RegPatterns[k + r];
                // Only the low byte of the last register is compared.
                if (r == 6) {
                    got &= 0xFF;
                    want &= 0xFF;
                }
                // A later mismatch replaces an earlier one, so the code names the last failing
                // register, counted from 1.
                if (got != want) code = r + 1;
            }
        }
        for (auto& p : g_RegPatterns) ++p;
    }
    // The old contents go back before a failure is raised.
    for (int r = 0; r < 7; ++r) hw::Wr16(regs[r], saved[r]);
    if (code) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "FPGARegisterTest failed - code %d\n", code);
        Fail32(__LINE__, msg);
    }
    FPGATest_BRAM();
}

// Tests the page RAM first with values derived from the address, then with changing data from a
// host buffer, and stops at the first error. Without a host buffer only the first part runs. The
// RAM contents are lost and end as zeros.
void NANDHardwareAPI::FPGATest_BRAM() {
    dbgprintf("FPGATest_BRAM\n");
    const bool hr = m_HRRevision != 0;
    const bool third = !hr && m_FpgaRevision >= 4;
    // The Hyper-Rush data test covers 4608 words; the buffer covers them all.
    const uint32_t bufWords = hr ? 4608 : 4096;
    static const uint32_t kPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                         0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
    HostBuf buf(m_pFlashProgAPI, bufWords * 4);
    auto word = [&](uint32_t k) { return be::Get32(buf.get() + 4 * k); };
    if (buf)
        for (uint32_t k = 0; k < bufWords; ++k) be::Put32(buf.get() + 4 * k, kPattern[k % 8]);

    int code = 0;
    for (uint32_t i = 0; i < 1000 && !code; ++i) {
        if (!hr) {
            for (uint32_t k = 0; k < 2048; ++k) hw::Wr32(m_FPGA_BRAM_p + 4 * k, k * i);
            // The other RAM gets different values, so two RAMs answering to the same address are
            // noticed: at k = 5 and i = 3 one holds 15 and the other 20.
            if (third)
                for (uint32_t k = 0; k < 2048; ++k) hw::Wr32(m_FPGA_BRAM3_p + 4 * k, k * (i + 1));
            for (uint32_t k = 0; k < 2048 && !code; ++k)
                if (hw::Rd32(m_FPGA_BRAM_p + 4 * k) != k * i) code = 1;
            if (third)
                for (uint32_t k = 0; k < 2048 && !code; ++k)
                    if (hw::Rd32(m_FPGA_BRAM3_p + 4 * k) != k * (i + 1)) code = 2;
        } else {
            for (uint32_t k = 0; k < 4608; ++k) hw::Wr32(m_FPGA_BRAM_p + 4 * k, k * i);
            // Code 2 means the third RAM on boards without Hyper-Rush, but the page RAM on boards
            // with it.
            for (uint32_t k = 0; k < 4608 && !code; ++k)
                if (hw::Rd32(m_FPGA_BRAM_p + 4 * k) != k * i) code = 2;
        }
    }

    if (!buf) dbgprintf("FPGATest_BRAM: no host memory, data test left out\n");
    for (int j = 0; j < 100 && !code && buf; ++j) {
        if (!hr) {
            for (uint32_t k = 0; k < 2048; ++k) hw::Wr32(m_FPGA_BRAM_p + 4 * k, word(k));
            for (uint32_t k = 0; k < 16; ++k) hw::Wr32(m_FPGA_BRAM2_p + 4 * k, word(k));
            if (third)
                for (uint32_t k = 0; k < 2048; ++k) hw::Wr32(m_FPGA_BRAM3_p + 4 * k, word(2048 + k));
            for (uint32_t k = 0; k < 2048 && !code; ++k)
                if (hw::Rd32(m_FPGA_BRAM_p + 4 * k) != word(k)) code = 50;
            for (uint32_t k = 0; k < 16 && !code; ++k)
                if (hw::Rd32(m_FPGA_BRAM2_p + 4 * k) != word(k)) code = 51;
            if (third)
                for (uint32_t k = 0; k < 2048 && !code; ++k)
                    if (hw::Rd32(m_FPGA_BRAM3_p + 4 * k) != word(2048 + k)) code = 52;
        } else {
            for (uint32_t k = 0; k < 4608; ++k) hw::Wr32(m_FPGA_BRAM_p + 4 * k, word(k));
            for (uint32_t k = 0; k < 4608 && !code; ++k)
                if (hw::Rd32(m_FPGA_BRAM_p + 4 * k) != word(k)) code = 3;
        }
        // Every word moves on by a random amount, so the next round does not pass on values left
        // over from this one.
        for (uint32_t k = 0; k < bufWords; ++k)
            be::Put32(buf.get() + 4 * k, word(k) + uint32_t(std::rand()));
    }

    // The zeroing and the release of the host buffer come before the error is raised, so they
    // happen on failure as well.
    const uint32_t area = hr ? 4608 : 2048;
    for (uint32_t k = 0; k < area; ++k) hw::Wr32(m_FPGA_BRAM_p + 4 * k, 0);
    for (uint32_t k = 0; k < 16; ++k) hw::Wr32(m_FPGA_BRAM2_p + 4 * k, 0);
    if (third)
        for (uint32_t k = 0; k < 2048; ++k) hw::Wr32(m_FPGA_BRAM3_p + 4 * k, 0);
    buf.Free();
    if (code) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "Reset to solve: BRAM failed - code %d", code);
        Fail32(__LINE__, msg);
    }
}
