// The NAND bus layer over the programmer's FPGA.
//
// One FPGA drives one NAND bus that reaches up to four sockets at once.  A
// write to the gang data register is one bus cycle on every enabled socket; a
// read of it is one read cycle whose result is compared socket by socket with
// the expected-data register under the compare mask, and what comes back is
// the mask of mismatching sockets (bit s = socket index s).  Per-socket data
// registers let one cycle carry a different byte to each socket.  On an
// accelerated FPGA the layer also runs the FPGA's program/compare state
// machine on page data held in the FPGA's page RAM.
//
// Every register access goes through the register layer (hw/RegIo.h).
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "NandParams.h"
#include "ProgAPI.h"
#include "hw/RegIo.h"

// Bit of an FPGA address line in the NAND control register; 0 for pins that
// are no address line.
uint32_t GetAdxRegValue(uint32_t pin);

class NANDHardwareAPI {
public:
    static constexpr uint32_t HR_PAGE_RAM_SIZE = 0x4800;
    static constexpr hw::BusAddr kHrPageRamCpu = 0xFA824000;
    static constexpr hw::BusAddr kMsCtrlReg = 0xFA800218;
    static constexpr hw::BusAddr kMsLenReg = 0xFA800228;
    static constexpr hw::BusAddr kMsLen2Reg = 0xFA800240;
    static constexpr hw::BusAddr kCpmTimer1 = 0xFA20099C;

    // Loader control bits.
    static constexpr uint32_t kMsBusy = 0x400;
    static constexpr uint32_t kMsHalf = 0x4000;
    static constexpr uint32_t kMsStart = 0x20000;
    static constexpr uint32_t kMsWrap = 0x800000;

    // State-machine control bits.
    static constexpr uint32_t kSmBusy = 0x1;
    static constexpr uint32_t kSmStartProg = 0x100;
    static constexpr uint32_t kSmStartCmp = 0x200;
    static constexpr uint32_t kSmStartCmp2 = 0x400;
    static constexpr uint32_t kSmReset = 0x10000;
    static constexpr uint32_t kSmDataInput = 0x20000;

    // --- lifecycle -------------------------------------------------------
    static NANDHardwareAPI* CreateObj();
    void DeleteObj();
    NANDHardwareAPI();
    virtual ~NANDHardwareAPI();

    // 0 done, 1 no host object.
    int Initialize(FlashProgAPI* host, bool legacyAdapter);
    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    bool IsHRSupported() const { return m_HRRevision >= 2; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FpgaRevision >= 5; }
    void RestoreHWDefaults();
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text);

    // --- pins --------------------------------------------------------------
    void InitPins(uint32_t ce, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle);
    void PinSet(uint32_t pin, int level);
    void SetDataPins(uint16_t value, bool drive);
    void ExtPinEnable(bool on);
    void ExtPinSet(uint32_t pin, int level, uint8_t sockets);

    // --- bus cycles ----------------------------------------------------------
    void SetCLE(bool on);
    void SetALE(bool on);
    void CmdCycle(uint8_t cmd);        // CLE, the command on all sockets, CLE off
    void AddrCycle(uint8_t addr);      // ALE, one byte for all sockets, ALE off
    void AddrWriteSet(const uint16_t bytes[4]);  // one address cycle, byte s for socket s
    void DataWrite(uint16_t v) { hw::Wr16(m_DataReg, v); }
    uint16_t DataRead() { return hw::Rd16(m_DataReg); }
    uint16_t RawRead() { return hw::Rd16(m_RawDataReg); }
    void DataWriteBuff8(const uint8_t* buf, uint32_t n);
    // 16-bit page data: each bus word is taken high byte first from buf.
    void DataWriteBuff16(const uint8_t* buf, uint32_t n);

    // --- compare reads ---------------------------------------------------------
    uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t n);
    uint16_t DataCompareBuff16(const uint8_t* buf, uint32_t n);
    // With bit-error counting: a socket fails once its count exceeds limit;
    // out[s] (when given) is the index and count at which it first did.
    uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t n, int limit, uint32_t out[4]);
    uint16_t DataCompareBuff16(const uint8_t* buf, uint32_t n, int limit, uint32_t out[4]);

    // --- state machine, page RAM, image stream ------------------------------
    void SM_InitNandParameters(const NAND_API_PARMS* p);
    void SetFPGADefaults();
    void SM_Clear();
    void SM_SetNandAddr(const uint32_t addr[5], bool buffer1);
    void SM_SetInterleavedVerify(bool on);
    void SM_SetSwitchMask(int mux, int input);
    void SM_ResetSwitchMask();
    void CopyData2BRAM(const uint8_t* src, bool buffer1, uint32_t nBytes);
    void SM_DataWriteBuff8(uint32_t nWords, bool buffer1);
    int SM_DataCompareBuff8(uint32_t nWords, bool buffer1, bool firstKind);
    uint8_t SM_ProgData_GetResult();
    uint8_t SM_VerData_GetResult();
    // The same, with the bit-error register as it stood when the machine
    // stopped: the reset that ends a time-out clears it, and the sockets
    // that did compare are still judged by their counts.
    uint8_t SM_VerData_GetResult(uint32_t* bitErrAtStop);
    // A program's result together with the compare and bit-error registers
    // as they stood when the machine stopped: an interleaved verify leaves
    // its mismatches there, and the reset that follows a failing socket
    // would otherwise clear them for the sockets that did not fail.
    struct ProgResult {
        uint8_t status;   // as SM_ProgData_GetResult
        uint32_t compQ;   // m_SM_COMP_Q_REG
        uint32_t bitErr;  // m_SM_BITERR_REG
    };
    ProgResult SM_ProgData_GetResultEx();
    // Bytes one page buffer of the page RAM holds.
    uint32_t PageBufBytes() const;

    void HR_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t nWords, uint32_t bramByteAddr,
                    bool firstKind, bool setLength, bool useStart);
    void SD_MassStorageWaitDone();
    void HR_MassStorageSetBRAMAddr(uint32_t addr);
    void HR_CopyBRAMBuffer(uint8_t* dst, uint32_t nBytes, uint32_t byteAddr, bool setLength);
    void SD_MassStorageLoad(int n);
    void SD_MassStorageLoad(bool half);
    void SD_MassStorageSetNumPages(int n);
    void HR_SetBRAM_Mux(int m);
    void HR_DataInputSel(int i);
    void HR_MassStorageSetAddrWrapMode(int on);
    int HR_MassStorageGetCurrentBRAMBuffer();
    void HR_Reset();

    void FPGARegisterTest();
    void FPGATest_BRAM();

    // --- what StdNand reads of the layer --------------------------------------
    uint16_t FpgaVersion() const { return m_FpgaVersion; }
    uint8_t FpgaRevision() const { return m_FpgaRevision; }
    uint8_t HRRevision() const { return m_HRRevision; }
    hw::BusAddr DutDataReg(int s) const { return m_DutDataReg[s]; }
    hw::BusAddr DutReadReg(int s) const { return m_DutReadReg[s]; }
    hw::BusAddr DutSpecificReg() const { return m_DutSpecificReg; }
    hw::BusAddr NandModeReg() const { return m_NandModeReg; }
    hw::BusAddr ExpectReg() const { return m_ExpectReg; }
    hw::BusAddr DataReg() const { return m_DataReg; }
    hw::BusAddr RawDataReg() const { return m_RawDataReg; }
    hw::BusAddr BitErrReg() const { return m_SM_BITERR_REG; }
    uint32_t AleMask() const { return m_AleMask; }
    uint32_t CleMask() const { return m_CleMask; }
    uint32_t PinFlags() const { return m_PinFlags; }
    uint32_t OEWEFlags() const { return m_OEWEFlags; }
    hw::BusAddr PageRam() const { return m_FPGA_BRAM_p; }
    hw::BusAddr PageRam1() const { return m_FPGA_BRAM3_p; }
    uint32_t Buf1Start() const { return m_Buf1Start; }
    uint32_t DataMask() const { return m_DataMask; }

private:
    void Fail32(uint16_t line, const char* text);  // error 32 through ExcErrorMsg
    hw::BusAddr PageBufAddr(bool buffer1) const;
    void SmStartSetup(uint32_t nWords, bool buffer1);

    hw::BusAddr m_RawDataReg = 0;
    hw::BusAddr m_DataReg = 0;
    hw::BusAddr m_ExpectReg = 0;
    hw::BusAddr m_CtrlReg = 0;          // 32-bit
    hw::BusAddr m_DutDataReg[4] = {};
    hw::BusAddr m_DutReadReg[4] = {};
    hw::BusAddr m_DutSpecificReg = 0;
    hw::BusAddr m_NandModeReg = 0;
    hw::BusAddr m_PinRouteReg = 0;
    hw::BusAddr m_CfgReg = 0;           // 32-bit
    hw::BusAddr m_Cfg2Reg = 0;
    hw::BusAddr m_ModeReg = 0;
    hw::BusAddr m_ExtPinReg = 0;        // 32-bit
    hw::BusAddr m_FPGA_BRAM_p = 0;
    hw::BusAddr m_FPGA_BRAM2_p = 0;
    hw::BusAddr m_FPGA_BRAM3_p = 0;
    hw::BusAddr m_SM_CTRL_REG = 0;
    hw::BusAddr m_SM_MODE_REG = 0;
    hw::BusAddr m_SM_START_ADDR_REG = 0;
    hw::BusAddr m_SM_DATAMASK_REG = 0;
    hw::BusAddr m_SM_PINFLAGS_REG = 0;
    hw::BusAddr m_SM_OEWE_REG = 0;
    hw::BusAddr m_SM_PINSEL_REG = 0;
    hw::BusAddr m_SM_COMP_Q_REG = 0;
    hw::BusAddr m_SM_BITERR_REG = 0;
    hw::BusAddr m_SM_BUSYWAIT_REG = 0;
    hw::BusAddr m_MS_CTRL_REG = 0;
    hw::BusAddr m_MS_LEN_REG = 0;
    hw::BusAddr m_MS_LEN2_REG = 0;
    hw::BusAddr m_BramAddrReg = 0;
    hw::BusAddr m_SM_BRAM_OFS_REG = 0;
    uint32_t m_Buf1ByteOfs = 0;
    uint32_t m_DataMask = 0;
    uint32_t m_PinFlags = 0;
    uint32_t m_OEWEFlags = 0;
    uint32_t m_AleMask = 0;
    uint32_t m_CleMask = 0;
    uint32_t m_Buf1Start = 0;
    FlashProgAPI* m_pFlashProgAPI = nullptr;
    uint32_t m_pinCE = 0, m_pinWE = 0, m_pinOE = 0, m_pinALE = 0, m_pinCLE = 0;
    uint16_t m_FpgaVersion = 12;
    uint8_t m_FpgaRevision = 0;
    uint8_t m_HRRevision = 0;
    uint8_t m_DataWidth = 8;
    bool m_bLegacyAdapter = false;
    bool m_bSpeedUp = false;
};
