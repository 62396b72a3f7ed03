// The standard NAND algorithm: every host operation for NAND devices over
// the four sockets, on the bus layer NANDHardwareAPI, with the image laid out
// by the bad-block scheme the job chooses.
//
// Sources, by subject: stdnand.cpp (object, initialisation), stdnand_marks.cpp
// (mark tables and checks), stdnand_scan.cpp (power-up, scan, power-down),
// stdnand_prim.cpp (sockets, dies, addresses), stdnand_id.cpp (identity),
// stdnand_erase.cpp, stdnand_badblk.cpp (new bad blocks, fills),
// stdnand_program.cpp, stdnand_verify.cpp, stdnand_read.cpp,
// stdnand_blank.cpp, stdnand_sm.cpp (state-machine program and verify),
// stdnand_hr.cpp (Hyper-Rush stream), stdnand_otp.cpp (OTP area).
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"
#include "FlashAlg64.h"
#include "LayoutGuard.h"
#include "NANDAPI.h"
#include "NandParams.h"

class StdNand : public FlashAlg64 {
public:
    using DATA_MODE_E = BadBlockMgr::DATA_MODE_E;

    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;  // scheme map: no block on this socket
    static constexpr int kMaxDies = 16;
    static constexpr int kMaxExtraIDs = 10;

    // --- factories: the object is built in the LM_Phapi arena ------------------
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* np,
                              bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                              StdNandParamsPins* np, uint32_t dieAreaStart, uint32_t dieDataStart,
                              uint32_t dieAreaEnd, uint32_t dieDataEnd, uint32_t devAreaSize,
                              bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                              StdNandParamsPins* np, NAND_OTP_Info* otp, uint32_t dieAreaStart,
                              uint32_t dieDataStart, uint32_t dieAreaEnd, uint32_t dieDataEnd,
                              uint32_t devAreaSize, bool use8BitMarks);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                              StdNandParamsPins* np, NAND_OTP_Info* otp, NandDieInfo* dies,
                              uint32_t dieAreaStart, uint32_t dieDataStart, uint32_t dieAreaEnd,
                              uint32_t dieDataEnd, uint32_t devAreaSize, bool use8BitMarks);

    // Entries of the DEVSECTORS record; without it no entry is ever read.
    void DevSectorCountSet(uint32_t n) { m_NumDevSectors = n; }

    ~StdNand() override;

    // --- host operations (TwAlgorithm / FlashAlg view) ----------------------------
    void Initialize() override;
    ALGO_TYPE_E AlgoTypeGet() override { return ALGO_TYPE_E(m_AlgoType & 0xFFFF); }
    int PowerUp() override;
    int PowerDown() override;
    bool IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;

    // --- host operations (AlgImagePaging view) --------------------------------------
    using FlashAlg::EraseBlock;
    int Program(ImagePageInfo& ipi) override;
    int Verify(ImagePageInfo& ipi) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& ipi) override;
    bool IsSupported(ALG_SUPPORT_QUERY_E q, void** out) override;
    int ReadSecProt() override;

    // --- StdNand's own operations, in table order ----------------------------------
    virtual void SetUpPrePowerUp();
    virtual void SetUpPostPowerUp();
    virtual int ProgStatusCheck();
    virtual int GetProgResult(uint32_t block, uint32_t* addresses, uint32_t page);
    virtual int EraseBlock(uint32_t block, uint32_t* dieBlocks, uint32_t* phys);
    virtual int ProgramBlock_Std(ImagePageInfo& ipi, uint32_t block, uint32_t* dieBlocks);
    virtual int ProgramBlock_SM(ImagePageInfo& ipi, uint32_t block, uint32_t* dieBlocks);
    virtual int VerifyBlock_Std(ImagePageInfo& ipi, uint32_t block, uint32_t* dieBlocks);
    virtual int VerifyBlock_SM(ImagePageInfo& ipi, uint32_t block, uint32_t* dieBlocks);
    virtual int PreProgVeriBlocks();
    virtual void PreProgVeriBlocksFlagRestore();
    virtual int BlankCheckOTP();
    virtual int ProgramOTP(ImagePageInfo& ipi);
    virtual int VerifyOTP(ImagePageInfo& ipi);
    virtual int ReadOTP(ImagePageInfo& ipi);
    virtual int BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t* dieBlock, uint32_t* dieIdx);
    virtual int MisCompare(DEV_OP_E op, uint8_t mask, uint32_t addr, uint16_t data);
    virtual int CheckDieExist(uint32_t die, const uint32_t* dieIdx);
    virtual int SwitchToDie(uint32_t die, const uint32_t* dieIdx);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int index);

    // --- primitives (public for the scheme-independent tests) ------------------------
    static uint32_t DeviceAddrCompute(uint32_t block, uint32_t page) { return (block << 12) | page; }
    int SetDutsState(uint32_t mask);
    int BlkAddSet(uint8_t cmd, bool reissue, uint32_t block, const uint32_t* dieBlocks, uint32_t page,
                  uint32_t polls, bool rowOnly = false);
    int BlkAddSetLogical(uint8_t cmd, bool reissue, uint32_t logical, uint32_t page, uint32_t polls,
                         bool rowOnly = false);
    int BusyWait(int polls, DEV_OP_E op, uint32_t addr, bool report);
    int ResetDevice();
    int ResetDie();
    bool IDCheckLoop(int count);
    int BadBlockMemUpdate(uint8_t* info);
    void DisableAllDutsExcept(int s, bool parked[4]);
    void EnableDutsExcept(int s, const bool parked[4]);
    int PageProgramDut(int s, uint32_t block, const uint32_t* dieBlocks, uint32_t page,
                       const uint8_t* data, uint32_t words);
    uint8_t CheckDutlife(DATA_MODE_E mode, uint8_t** data);
    uint8_t DisturbBlockSockets(uint32_t block, ImagePageInfo& window);
    bool IsBlockBad(uint32_t s, uint32_t block);
    uint16_t SpecialBBmarkCompare(const uint16_t* table);
    void CheckImageBadBlkmark(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t block,
                              uint32_t page, const uint16_t* table);
    void GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t out[5]);
    uint8_t QueryExpOnChipECCState(int block);
    uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t mask, const int* counts);
    void GetDutsValue(uint16_t out[4]);

    // --- what tests and the host may look at -----------------------------------------
    BadBlockMgr* Scheme() const { return m_bb_mgr_p; }
    NANDHardwareAPI* Bus() const { return m_NandApi_p; }
    const uint8_t* PrimaryBadBlockInfo() const { return m_PrimaryBadBlockInfo_p; }
    uint32_t BadBlkmarkOffset() const { return m_BadBlkmarkOffset; }
    uint16_t BBMarkMask() const { return m_BBMarkMask; }
    uint16_t BBMarkCompMask() const { return m_BBMarkCompMask; }
    uint32_t BlkBadMax() const { return m_BlkBadMax; }
    uint8_t VerifyStep() const { return m_VerifyStep; }
    uint32_t NumExtraIDs() const { return m_NumExtraIDs; }
    uint16_t ExtraID(int i) const { return m_ExtraIDs[i]; }
    uint16_t ReadyBitMask() const { return m_ReadyBitMask; }
    uint32_t SdelayBusyPoll() const { return m_uSdelayBusyPoll; }
    uint32_t ErrBitsPerPage() const { return m_ErrBitsPerPage2; }
    uint32_t ParkedDuts() const { return m_ParkedDuts; }
    int MarkBadResult() const { return m_MarkBadResult; }
    static bool HyperRushDisabled();
    static const uint16_t* DefaultSmallPageMarkTable();
    // A fresh module life (the module statics back to their load values).
    static void ResetModuleStatics();

    // The device definition of the legacy adapters and of adapter K217.
    static bool IsLegacyAdapter(uint32_t adapter);
    static constexpr uint32_t kAdapterK217 = 217;
    static constexpr uint32_t kAdapterKeepsEnablePin = 590;

private:
    struct Config {
        DEVPARMS* parms;
        DEVPINS* pins;
        DEVSECTORS* sects;
        const StdNandParamsPins* np;  // null for the older form
        const StdNandParams* npOld;
        NAND_OTP_Info* otp;
        NandDieInfo* dies;
        uint64_t dieAreaStart, dieDataStart, dieAreaEnd, dieDataEnd, devAreaSize;
        bool use8BitMarks;
    };
    explicit StdNand(const Config& c);
    static StdNand* Build(const Config& c);
    void CtorInit();

    // Errors: the host's ExceptionThrow with the file "stdnand"; never return.
    [[noreturn]] void Fail(uint32_t code, uint16_t line, const char* text) const;
    [[noreturn]] void FailF(uint32_t code, uint16_t line, const char* fmt, ...) const
        __attribute__((format(printf, 4, 5)));
    void Log(const char* text) const { m_pFlashApi->EvtLogPost(text); }
    void LogF(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    bool Setting(const char* name, uint32_t& value) const {
        return m_pFlashApi->SFValueGet(name, &value);
    }

    // Operations need a job: Initialize must have built the scheme.
    void RequireInit(uint16_t line) const {
        if (!m_bInitialized) Fail(553, line, "Initialization failed");
    }
    // Initialisation pieces.
    void InitAPIParams(NAND_API_PARMS& p) const;
    void ReadMarkSettings();
    void CheckMarkTable(const uint16_t* table) const;
    void HyperRushDecision();

    // Bus helpers.
    void Cmd(uint8_t c) { m_NandApi_p->CmdCycle(c); }
    void CePulse();
    void CeSet(int level) { m_NandApi_p->PinSet(m_pinCE, level); }
    void ExpectSet(uint16_t v) { hw::Wr16(m_pExpDataReg, v); }
    void CmpMaskSet(uint16_t v) { hw::Wr16(m_pCmpMaskReg, v); }
    uint16_t CmpMaskGet() { return hw::Rd16(m_pCmpMaskReg); }
    uint16_t GangRead() { return m_NandApi_p->DataRead(); }
    void SendAddressCycles(const uint32_t* dieBlocks, uint32_t page, bool rowOnly, uint32_t column = 0);
    bool TwoCmdRead() const { return (m_pDevParms->NandOptions & 0x11) != 0; }
    bool StdPath() const;
    uint32_t NumDies() const { return ((m_pDevParms->DieOptions >> 8) & 0xF) + 1; }
    void WritePageData(const uint8_t* data, uint32_t words);
    void ProgStatusExpect();
    uint32_t ActiveMask() const;

    // Scan pieces.
    void IdCommand();
    void LogSockets(const char* head, uint32_t mask);
    bool SafetyIdCheck(uint32_t block, bool& stop);
    int DefaultScan(uint8_t* info, bool flag8);
    int TableStyleScan();
    int PageCheckStyleScan();
    int StyledPageRead(uint32_t block, const uint32_t* dieBlocks, uint32_t page, bool table);
    const uint16_t* ScanMarkTable() const;

    // Bad-block writes.
    void AddNewBadBlocksToTable(uint8_t* info);
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();

    // Erase.
    int EraseFullDevice();
    uint16_t EraseStatusWait(uint32_t polls);
    int EraseUsingBBM();

    // Program / verify / blank passes.
    int Program_Std(ImagePageInfo& ipi);
    int Program_SM(ImagePageInfo& ipi);
    int Verify_Std(ImagePageInfo& ipi);
    int Verify_SM(ImagePageInfo& ipi);
    int PV_HR(ImagePageInfo& ipi, DEV_OP_E op);
    struct HrFill;
    int HR_Seek(uint64_t position, HrFill& f);
    void HrRefill(HrFill& f);
    void HrNeed(HrFill& f, uint64_t upto);
    void HrDrainPages(HrFill& f, uint32_t pages, uint8_t* scratch);
    void CreatePseudoImagePageInfo(ImagePageInfo& w, uint8_t* buf, uint32_t block, uint32_t page);
    void CheckPseudoImagePageInfo(const ImagePageInfo& w) const;
    int BlankCheck_Std();
    int BlankCheck_SM();
    int CheckBlockFreePages(ImagePageInfo& ipi, uint32_t block);
    bool SkipPageAsFree(uint32_t block, uint32_t page) const;
    int CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint16_t words);
    void PageProgramGang(const uint8_t* data, uint32_t words);
    void PageProgramSet(uint8_t** data, uint32_t words);
    int PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* data, uint32_t words);
    int PageVerifySet(uint32_t block, uint32_t page, uint8_t** data, uint32_t words);
    const uint16_t* ImageMarkTable(uint32_t words) const;

    // Accelerated paths: the operation the state machine has in hand, its
    // collection, and the processor-driven pages in between.
    void MachineStarted(uint32_t block, uint32_t page, uint16_t expect);
    int MachineProgResult();
    int MachineVerResult();
    void MachineDrain();
    int StatusCompare(uint32_t block, uint32_t page);
    int PageReadSetup(uint32_t block, const uint32_t* dieBlocks, uint32_t page);
    int ProgramPagePerSocket(uint32_t block, const uint32_t* dieBlocks, uint32_t page, uint8_t** data,
                             uint32_t words, int input);
    uint16_t LastWord(const uint8_t* data, uint32_t words) const;
    void LoadBlockAllowance(uint32_t block);
    uint16_t JudgeBitErrors(uint32_t block, uint32_t page, uint16_t mask, const int* counts, uint32_t bitErr);

    // One-time-programmable area.
    enum class OtpOp { Program, Verify, Read, Blank };
    bool OtpSectorSpan(uint32_t sector, uint64_t& startWords, uint64_t& sizeWords) const;
    int OtpPass(OtpOp op, ImagePageInfo* ipi);
    int OtpEntry(OtpOp op, ImagePageInfo* ipi, uint32_t index);
    bool IsMarkPage(uint32_t block, uint32_t page);
    uint64_t PreProgImageOffset(uint32_t block) const;
    void MakeOwnWindow(ImagePageInfo& w, uint8_t* buf, uint32_t size) const;

    // The layout guard: the owner and the physical blocks of the block in
    // hand, and the check before each page is programmed (1: program it on
    // the sockets still active, 0: no socket programs it, -1: no socket is
    // left in the job).
    void GuardBlock(uint32_t owner, const uint32_t* phys);
    int GuardPage(uint32_t block, uint32_t page);
    uint32_t SocketsOn() const;
    void GuardOwnerName(uint32_t owner, char* out, size_t size) const;

    // Sockets without a physical block for the block in hand (scheme map
    // entry all ones) stay parked while that block is worked on.
    class NoBlockGuard {
    public:
        NoBlockGuard(StdNand& n, uint32_t* phys, uint32_t* dieBlocks);
        ~NoBlockGuard();
        NoBlockGuard(const NoBlockGuard&) = delete;
        NoBlockGuard& operator=(const NoBlockGuard&) = delete;
        uint8_t Missing() const { return m_missing; }
        bool AllMissing() const;

    private:
        StdNand& m_n;
        uint8_t m_missing;
    };

    // --- members -------------------------------------------------------------------
    BadBlockMgr* m_bb_mgr_p = nullptr;
    NANDHardwareAPI* m_NandApi_p = nullptr;
    uint32_t m_AleStyle = 0;
    uint32_t m_DevBlocks = 0;
    uint32_t m_UserBlocks = 0;
    uint32_t m_BlkBadMax = 0;
    uint32_t m_MaxBadBlocksDef = 0;  // the definition's value, before the setting
    uint64_t m_DieAreaStart = 0, m_DieDataStart = 0, m_DevAreaSize = 0, m_DieAreaEnd = 0,
             m_DieDataEnd = 0;
    uint64_t m_BlockOffset = 0;
    uint64_t m_HRLastWindowPos = ~0ull;
    NAND_OTP_Info* m_pOtpInfo = nullptr;
    uint32_t m_PagesPerBlock = 0, m_MainColumns = 0, m_SpareColumns = 0;
    uint32_t m_PageColumns = 0;
    uint32_t m_PageBytes = 0;
    uint32_t m_read_timeout = 0, m_reset_timeout = 0;
    uint32_t m_WaitStates = 0;
    uint32_t m_ErrBitsPerPage = 0, m_ErrBitsPerPage2 = 0;
    uint32_t m_ErrBitsLeftInBlock[4] = {~0u, ~0u, ~0u, ~0u};
    uint32_t m_pinCE = 0, m_pinWE = 0, m_pinOE = 0, m_pinALE = 0, m_pinCLE = 0, m_pinSE = 0;
    const char* m_BBTypeSettingName = nullptr;
    uint16_t m_BBMarkCompMask = 0;
    uint16_t m_ReadyBitMask = 0x40;
    uint8_t m_DataWidth = 8;
    uint32_t m_BadBlkmarkOffset = 0;
    uint32_t m_BadBlkmarkOffsetDef = 0;  // from the device definition
    uint16_t m_BBMarkMask = 0;
    uint8_t m_VerifyStep = 1;
    bool m_bUse8BitBadBlockMarking = false;
    bool m_bLegacyAdapter = false;
    bool m_bCheckBBMarkInData = true;
    bool m_bInitialized = false;
    bool m_bVerifyAfterProg = false;
    bool m_bResetBeforeProg = false, m_bResetBeforeRead = false;
    bool m_bForceOTPBlankCheck = false;
    bool m_bReadDone = false;
    bool m_bProgramDone = false;
    uint8_t* m_PrimaryBadBlockInfo_p = nullptr;
    uint8_t* m_SecondaryBadBlockInfo_p = nullptr;
    hw::BusAddr m_DutReadReg[4] = {};
    int m_MarkBadResult = 2;
    int* m_NumBlocksToMark = nullptr;
    uint32_t** m_BlocksToMark = nullptr;
    uint8_t* m_MarkPageData = nullptr;
    int m_NumMarkPages = 0;
    uint8_t* m_BadBlockInfoAtStart = nullptr;
    uint32_t m_ParkedDuts = 0;
    NandDieInfo* m_pDieInfo = nullptr;
    NandDieInfo m_OwnDie = {};
    uint8_t m_FirstCallFlags = 0;
    uint32_t m_BBHandlingType = 1;
    bool m_bFill00InitialBB = false;
    uint8_t* m_pPageFreeStatus = nullptr;
    uint8_t* m_pBlockLastFreeSpaceBgnPage = nullptr;
    bool m_bSkipFreePages = false, m_bSkipLastFreeSpace = false;
    uint32_t m_uSdelayBusyPoll = 0;
    int m_BBMarkStyle = 0;
    uint32_t m_BBDetection = 0;
    uint8_t* m_PreProgDone = nullptr;
    int m_NumPreProg = 0;
    uint8_t m_ChipECC = 0xF0;
    bool m_bHardwareECC = false;
    bool m_bNoSafetyIDCheck = false;
    uint32_t m_NumExtraIDs = 0;
    uint16_t m_ExtraIDs[kMaxExtraIDs] = {};

    // Kept beside the record members.
    uint32_t m_NumDevSectors = 0;
    uint32_t m_SchemeMarkOffset = 0;      // the scheme's mark column, asked once
    bool m_bCtorFailed = false;
    bool m_bNewBadBlocksWritten = false;  // WriteNewBadBlocks ran since power-up
    uint32_t m_FreeHighestBlock = 0;      // free-page analysis: highest block handled this job
    uint8_t m_NoBlockMask = 0;            // sockets without a block for the block in hand
    bool m_bProgInFlight = false;         // a page program awaits its status
    uint32_t m_InFlightBlock = 0, m_InFlightPage = 0;
    uint32_t m_PageBitsCharged[4] = {};   // bit errors of the page in hand already charged
    bool m_bSmInFlight = false;           // the state machine works on a page whose result is due
    uint32_t m_SmBlock = 0, m_SmPage = 0;
    uint16_t m_SmExpect = 0;              // what a verify report of that page names as expected data
    LayoutGuard m_Guard;                  // what each socket's blocks hold since power-up
    uint32_t m_GuardOwner = LayoutGuard::kNone;
    uint32_t m_GuardPhys[4] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock};
};
