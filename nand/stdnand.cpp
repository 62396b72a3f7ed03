// StdNand: the object, its factories, construction and the per-job
// initialisation (settings, bus layer, scheme, Hyper-Rush decision).
#include "stdnand.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "os/ose.h"
#include "stdnand_internal.h"

using namespace stdnand;

namespace stdnand {
// Creates the NAND algorithm object in the arena and prepares it for a job. The CreateObj
// overloads pack their arguments into one Config for Build, whose constructor copies the geometry
// and pins and lets CtorInit derive the rest. Initialize then needs a registered host: it checks
// the definition, allocates the block tables, brings up the bus layer, constructs the bad-block
// scheme and reads the job's settings in that order, since later steps use earlier results.
// HyperRushDecision runs near the end and leaves its verdict in a flag shared by the whole module.
// Errors go through Fail, which reports to the host if there is one.
bool bDisable_HR = false;
uint16_t default_BBmark_16bitsmallpage[kDefaultTableEntries] = {2, 0, 0, 0, 0, 0, kMarkEnd};
int g_MarkPageCount = 0;
}  // namespace stdnand

namespace {
const char kSFVerifyAfterProg[] = "Verify After Programming";
const char kSFVerifyLevel[] = "Verify Level";
// The largest per-page bit-error allowance: the state machine counts bit
// errors per socket in 4-bit fields, so a socket must be able to exceed the
// allowance within 0..15.
constexpr uint32_t kMaxErrBitsPerPage = 14;

// Releases the arena block of an object whose construction did not finish.
class ArenaBlock {
public:
    // A failed allocation leaves the pointer null, which the caller has to test through get().
    explicit ArenaBlock(uint32_t size) : m_p(LM_Phapi::AlignedBufGet(size)) {}
    ~ArenaBlock() {
        if (m_p) LM_Phapi::AlignedBufFree(m_p);
    }
    ArenaBlock(const ArenaBlock&) = delete;
    ArenaBlock& operator=(const ArenaBlock&) = delete;
    void* get() const { return m_p; }
    // Hands the block over to the caller; the destructor then finds null and frees nothing.
    void* release() {
        void* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    void* m_p;
};
}  // namespace

// Puts the module-wide state back to its load values. HyperRushDecision only ever sets
// bDisable_HR, so without this call one job's verdict would carry over to the next object.
void StdNand::ResetModuleStatics() {
    bDisable_HR = false;
    static const uint16_t kLoad[kDefaultTableEntries] = {2, 0, 0, 0, 0, 0, kMarkEnd};
    std::memcpy(default_BBmark_16bitsmallpage, kLoad, sizeof kLoad);
    g_MarkPageCount = 0;
}

bool StdNand::HyperRushDisabled() { return bDisable_HR; }
const uint16_t* StdNand::DefaultSmallPageMarkTable() { return default_BBmark_16bitsmallpage; }

// The maker's legacy adapters (K217 among them) drive CE# and the NAND
// control lines through the FPGA's own register.
bool StdNand::IsLegacyAdapter(uint32_t adapter) { return adapter >= 200 && adapter <= 223; }

// ---------------------------------------------------------------------------
// errors and messages

void StdNand::Fail(uint32_t code, uint16_t line, const char* text) const {
    // With a host the error goes to the host's exception path; the plain error message is for the
    // time before one is registered.
    if (m_pFlashApi) m_pFlashApi->ExceptionThrow(code, line, kFile, text);
    ExcErrorMsg(code, line, kFile, text);
}

// The text is cut at 255 characters.
void StdNand::FailF(uint32_t code, uint16_t line, const char* fmt, ...) const {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    Fail(code, line, buf);
}

// Needs a registered host, unlike Fail, so it cannot be used during construction.
void StdNand::LogF(const char* fmt, ...) const {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    m_pFlashApi->EvtLogPost(buf);
}

// ---------------------------------------------------------------------------
// construction

StdNand* StdNand::Build(const Config& c) {
    // The guard owns the memory until the object is complete. Build returns null both when the
    // arena is full and when the constructor rejected the definition.
    ArenaBlock mem(sizeof(StdNand));
    if (!mem.get()) return nullptr;
    auto* obj = new (mem.get()) StdNand(c);
    if (obj->m_bCtorFailed) {
        // Only reachable before a host is registered: the error has been
        // printed, and no object may stand for a definition that does not fit.
        obj->~StdNand();
        // The guard still holds the block here, so it is freed on return, after the destructor has
        // run.
        return nullptr;
    }
    // From here on the object owns its arena block, and the guard must not free it.
    mem.release();
    return obj;
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* np,
                            bool use8BitMarks) {
    // Config is filled by position. The fourth entry stays null and the old record goes into the
    // fifth, which is how the constructor tells the two forms apart.
    Config c{parms, pins, sects, nullptr, np, nullptr, nullptr, 0, 0, 0, 0, 0, use8BitMarks};
    return Build(c);
}

// Takes neither sectors for one-time programming nor a die table. Initialize then makes up a
// single die that spans the device, and fails if more than one die is configured.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* np,
                            uint32_t dieAreaStart, uint32_t dieDataStart, uint32_t dieAreaEnd,
                            uint32_t dieDataEnd, uint32_t devAreaSize, bool use8BitMarks) {
    Config c{parms,        pins,         sects,      np,         nullptr,     nullptr,     nullptr,
             dieAreaStart, dieDataStart, dieAreaEnd, dieDataEnd, devAreaSize, use8BitMarks};
    return Build(c);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* np,
                            NAND_OTP_Info* otp, uint32_t dieAreaStart, uint32_t dieDataStart,
                            uint32_t dieAreaEnd, uint32_t dieDataEnd, uint32_t devAreaSize,
                            bool use8BitMarks) {
    Config c{parms,        pins,         sects,      np,         nullptr,     otp,         nullptr,
             dieAreaStart, dieDataStart, dieAreaEnd, dieDataEnd, devAreaSize, use8BitMarks};
    return Build(c);
}

// The parameter record is copied by the constructor, but the one-time-programmable and die tables
// are kept as pointers, so they must live as long as the object.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* np,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t dieAreaStart,
                            uint32_t dieDataStart, uint32_t dieAreaEnd, uint32_t dieDataEnd,
                            uint32_t devAreaSize, bool use8BitMarks) {
    Config c{parms,        pins,         sects,      np,         nullptr,     otp,         dies,
             dieAreaStart, dieDataStart, dieAreaEnd, dieDataEnd, devAreaSize, use8BitMarks};
    return Build(c);
}

StdNand::StdNand(const Config& c) : FlashAlg64(c.parms, c.pins, c.sects) {
    m_AlgoType = ALGO_STDNAND;
    m_ApiType = PROG_API_FLASH;
    if (c.np) {
        const StdNandParamsPins& p = *c.np;
        m_DevBlocks = p.NumBlocks;
        m_UserBlocks = p.NumUserBlocks;
        m_PagesPerBlock = p.PagesPerBlock;
        m_MaxBadBlocksDef = p.MaxBadBlocks;
        m_MainColumns = p.MainColumns;
        m_SpareColumns = p.SpareColumns;
        m_AleStyle = p.AleStyle;
        m_read_timeout = p.ReadTimeout;
        m_reset_timeout = p.ResetTimeout;
        m_pinWE = p.PinWE;
        m_pinOE = p.PinOE;
        m_pinALE = p.PinALE;
        m_pinCLE = p.PinCLE;
        m_pinCE = p.PinCE;
        m_pinSE = p.PinSE;
        m_BBTypeSettingName = p.BBTypeSettingName;
        m_BlockOffset = p.BlockOffset;
        m_WaitStates = p.WaitStates;
    } else {
        const StdNandParams& p = *c.npOld;
        m_DevBlocks = p.NumBlocks;
        m_UserBlocks = p.NumUserBlocks;
        m_PagesPerBlock = p.PagesPerBlock;
        m_MaxBadBlocksDef = p.MaxBadBlocks;
        m_MainColumns = p.MainColumns;
        m_SpareColumns = p.SpareColumns;
        m_AleStyle = p.AleStyle;
        m_read_timeout = p.ReadTimeout;
        m_reset_timeout = p.ResetTimeout;
        m_pinCE = 8;
    }
    // The working limit starts at the definition's value, which stays unchanged in
    // m_MaxBadBlocksDef.
    m_BlkBadMax = m_MaxBadBlocksDef;
    m_pOtpInfo = c.otp;
    m_pDieInfo = c.dies;
    m_DieAreaStart = c.dieAreaStart;
    m_DieDataStart = c.dieDataStart;
    m_DieAreaEnd = c.dieAreaEnd;
    m_DieDataEnd = c.dieDataEnd;
    m_DevAreaSize = c.devAreaSize;
    m_DataWidth = c.parms->DataWidth;
    m_VerifyStep = 1;
    m_bUse8BitBadBlockMarking = c.use8BitMarks;
    // Has to follow the copies above, because it computes the page size from the columns and the
    // data width, and comes before the pin checks, because it sets m_bLegacyAdapter.
    CtorInit();

    // The old record carries no control pins. They are known only for the legacy adapters, so any
    // other adapter is refused.
    if (!c.np) {
        if (m_bLegacyAdapter) {
            m_pinALE = 0xA5;
            m_pinCLE = 0xA4;
            m_pinSE = 0xA9;
            m_pinWE = 0xA6;
            m_pinOE = 0xA7;
        } else {
            LM_Phapi::ExceptionThrow(552, __LINE__, kFile,
                                     "Obsolete ctor used; please use Parameterset with Pins");
            // Reached if the throw returns; the flag makes Build destroy the object and return
            // null.
            m_bCtorFailed = true;
        }
    } else if (c.parms->AdapterNumber == kAdapterK217 && m_pinSE != 0xA9) {
        LM_Phapi::ExceptionThrow(552, __LINE__, kFile, "m_pinSE must be A9 on adapter K217");
        m_bCtorFailed = true;
    }
}

// Gives every derived member its start value and picks the column of the bad-block mark. It
// allocates nothing from the host, which may not be registered yet.
void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    m_AlgoType |= kInArena;
    m_BBHandlingType = 0;
    m_bFill00InitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_BBMarkStyle = 0;
    m_BBDetection = 0;
    m_PreProgDone = nullptr;
    m_ChipECC = 0xF0;
    m_bNoSafetyIDCheck = false;

    const uint32_t opt = m_pDevParms->BBMarkOption;
    // Bit 15 says that the definition names the mark column itself in the lower 15 bits: 0x8005
    // means column 5. Without it the column follows from the bus width and the mark style.
    if (opt & 0x8000) {
        m_BadBlkmarkOffset = opt & 0x7FFF;
        m_BBMarkCompMask = m_DataWidth == 8 ? 0xFF00 : 0x0000;
    } else if (m_DataWidth == 8) {
        m_BadBlkmarkOffset = 5;
        m_BBMarkCompMask = 0xFF00;
    } else if (m_bUse8BitBadBlockMarking) {
        m_BadBlkmarkOffset = 2;
        m_BBMarkCompMask = 0x0000;
    } else {
        m_BadBlkmarkOffset = 0;
        m_BBMarkCompMask = 0x0000;
    }
    // Initialize may replace the working column with the scheme's, so the definition's choice is
    // kept apart.
    m_BadBlkmarkOffsetDef = m_BadBlkmarkOffset;
    m_BBMarkMask = m_BBMarkCompMask;

    m_bResetBeforeProg = (m_pDevParms->NandOptions2 & 0x1) != 0;
    m_bResetBeforeRead = (m_pDevParms->NandOptions2 & 0x4) != 0;
    m_bLegacyAdapter = IsLegacyAdapter(m_pDevParms->AdapterNumber);

    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    m_ErrBitsPerPage = m_ErrBitsPerPage2 = 0;
    m_NumBlocksToMark = new int[4]();
    // The parentheses zero the four counts and the four pointers. The destructor deletes these two
    // arrays but not what the pointers lead to.
    m_BlocksToMark = new uint32_t*[4]();

    m_PageColumns = m_MainColumns + m_SpareColumns;
    // Columns are bus words, so 1024 + 32 columns of 16 bits are 2112 bytes. A width other than 8
    // or 16 is rejected later, in Initialize.
    m_PageBytes = m_PageColumns * (m_DataWidth / 8u);
    m_bReadDone = false;
    m_BadBlockInfoAtStart = nullptr;
    m_uSdelayBusyPoll = 0;
    m_NumExtraIDs = 0;
}

StdNand::~StdNand() {
    dbgprintf("StdNand dtor\n");
    // The scheme was placed after the bus layer: last in, first out.
    if (m_bb_mgr_p) m_bb_mgr_p->DeleteObj();
    m_bb_mgr_p = nullptr;
    if (m_NandApi_p) m_NandApi_p->DeleteObj();
    m_NandApi_p = nullptr;
    // These buffers come from the host's MemAlloc in Initialize, which does not get that far
    // without a host, so without one there is nothing to give back.
    if (m_pFlashApi) {
        m_pFlashApi->MemFree(m_PrimaryBadBlockInfo_p);
        m_pFlashApi->MemFree(m_SecondaryBadBlockInfo_p);
        m_pFlashApi->MemFree(m_MarkPageData);
        m_pFlashApi->MemFree(m_pPageFreeStatus);
        m_pFlashApi->MemFree(m_pBlockLastFreeSpaceBgnPage);
        m_pFlashApi->MemFree(m_PreProgDone);
    }
    m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = m_MarkPageData = nullptr;
    m_pPageFreeStatus = m_pBlockLastFreeSpaceBgnPage = m_PreProgDone = nullptr;
    delete[] m_BadBlockInfoAtStart;
    m_BadBlockInfoAtStart = nullptr;
    delete[] m_BlocksToMark;
    delete[] m_NumBlocksToMark;
    m_BlocksToMark = nullptr;
    m_NumBlocksToMark = nullptr;
}

// ---------------------------------------------------------------------------
// small operations of the host's tables

bool StdNand::IsSupported(ALG_SUPPORT_QUERY_E q, void** out) {
    // The output pointer is cleared for every query, including those answered with true. The
    // Hyper-Rush answer needs the bus layer and counts only after Initialize has made its
    // decision.
    if (out) *out = nullptr;
    if (q == ALG_SUPPORT_PAGING) return true;
    if (q == ALG_SUPPORT_HYPER_RUSH) {
        if (!m_NandApi_p) Fail(552, __LINE__, nullptr);
        return m_NandApi_p->IsHRSupported() && !bDisable_HR;
    }
    return false;
}

// Does nothing to the device's protection; it selects die 0 and reports 0. VerifySecProt and
// ReadSecProt work the same way.
int StdNand::Protect() {
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::VerifySecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

// True when the job must use plain bus cycles instead of the state machine. Bit 2 of DieOptions
// forces this and is tested first; otherwise the bus layer must exist, so call it after
// Initialize.
bool StdNand::StdPath() const {
    return (m_pDevParms->DieOptions & 0x4) != 0 || !m_NandApi_p->SpeedUpInstalled();
}

// Translates the definition into the record for SM_InitNandParameters. Page size is in bus words,
// not bytes, and the delay is copied as it stands, so m_uSdelayBusyPoll must be worked out first.
void StdNand::InitAPIParams(NAND_API_PARMS& p) const {
    std::memset(&p, 0, sizeof p);
    p.PageSize = m_PageColumns;
    // The style decides how many address cycles a page takes: style 0 sends 3, style 2 sends 4 and
    // style 3 sends 5.
    switch (m_AleStyle) {
        case 0: p.NumAddrBytes = 3; break;
        case 1: case 2: case 4: p.NumAddrBytes = 4; break;
        case 3: case 5: case 6: case 7: p.NumAddrBytes = 5; break;
        default: Fail(552, __LINE__, "m_AleStyle invalid");
    }
    p.DataWidth = m_DataWidth;
    p.WaitStates = m_WaitStates;
    p.TwoByteReadCmd = TwoCmdRead();
    p.uSdelayBusyPoll = m_uSdelayBusyPoll;
}

// ---------------------------------------------------------------------------
// Initialize

void StdNand::Initialize() {
    // May run again on the same object: tables, bus layer and scheme are created only if missing,
    // while the settings are read afresh each time.
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    FlashProgAPI* api = m_pFlashApi;
    if (!api) ExcErrorMsg(552, __LINE__, kFile, "no host interface");

    // The definition must describe a device this module can drive.
    if ((m_DataWidth != 8 && m_DataWidth != 16) || m_DevBlocks == 0 || m_PagesPerBlock == 0 ||
        m_PagesPerBlock > 0x1000 || m_MainColumns == 0 || m_SpareColumns == 0 ||
        m_UserBlocks == 0 || m_AleStyle > 7)
        Fail(552, __LINE__, "device definition does not fit the NAND algorithm");

    if (!m_Guard.Size(m_DevBlocks, m_PagesPerBlock)) Fail(553, __LINE__, "No enough memory for the layout guard");
    if (!m_PrimaryBadBlockInfo_p) {
        // One byte per block of the device, not just of the user area. It is zeroed only when
        // first allocated, so a repeated call keeps what was recorded.
        m_PrimaryBadBlockInfo_p = static_cast<uint8_t*>(api->MemAlloc(m_DevBlocks));
        if (!m_PrimaryBadBlockInfo_p) Fail(553, __LINE__, "No enough memory m_PrimaryBadBlockInfo_p");
        std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    }
    if (!m_SecondaryBadBlockInfo_p) {
        m_SecondaryBadBlockInfo_p = static_cast<uint8_t*>(api->MemAlloc(m_DevBlocks));
        if (!m_SecondaryBadBlockInfo_p) Fail(553, __LINE__, "No enough memory m_SecondaryBadBlockInfo_p");
        std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    }

    TwAlgorithm::Initialize();

    if (!m_NandApi_p) {
        m_NandApi_p = NANDHardwareAPI::CreateObj();
        if (!m_NandApi_p) Fail(552, __LINE__, "NandAPI initialize failed");
    }
    // Runs on each call, also when the bus layer object is already there.
    if (m_NandApi_p->Initialize(api, m_bLegacyAdapter) != 0) Fail(552, __LINE__, "NandAPI initialize failed");

    ReadMarkSettings();

    // Bits 8 to 11 select a delay that roughly doubles with each step: 0 gives none, 1 gives 50
    // microseconds, 3 gives 350 and 15 gives 1638350.
    const uint32_t n = (m_pDevParms->NandOptions2 >> 8) & 0xF;
    m_uSdelayBusyPoll = n ? 50u * ((1u << n) - 1u) : 0u;
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", int(m_uSdelayBusyPoll));

    if (m_NandApi_p->SpeedUpInstalled()) {
        NAND_API_PARMS p;
        InitAPIParams(p);
        // The defaults zero the mode and page size registers, so they have to come before the
        // parameters are written.
        m_NandApi_p->SetFPGADefaults();
        m_NandApi_p->SM_InitNandParameters(&p);
    }
    // The pins are needed on both kinds of board, so this stands outside the check for an
    // accelerated FPGA.
    m_NandApi_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);

    BadBlockMgr::GetAllBBSchemes();

    // The scheme is built once and kept. If Construct finds none, m_bInitialized stays false and
    // the check below ends the job.
    if (!m_bb_mgr_p) {
        BadBlockMgr::BB_SCHEME_PARAMS bp;
        std::memset(&bp, 0, sizeof bp);
        bp.dev_blocks = m_DevBlocks;
        bp.user_blocks = m_UserBlocks;
        bp.pages_per_block = m_PagesPerBlock;
        bp.blk_bad_max = m_BlkBadMax;
        bp.page_size = m_MainColumns;
        bp.spare_size = m_SpareColumns;
        bp.flash_api_p = api;
        bp.dev_width = m_DataWidth;
        bp.die_area_start = uint32_t(m_DieAreaStart);
        bp.die_data_start = uint32_t(m_DieDataStart);
        bp.die_area_end = uint32_t(m_DieAreaEnd);
        bp.die_data_end = uint32_t(m_DieDataEnd);
        bp.dev_area_size = uint32_t(m_DevAreaSize);
        m_bb_mgr_p = BadBlockMgr::Construct(&bp, m_BBTypeSettingName);
        if (m_bb_mgr_p) {
            m_SchemeMarkOffset = m_bb_mgr_p->GetBadBlockMarkOffset();
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            m_bInitialized = true;
        }
    }
    if (!m_bInitialized) Fail(553, __LINE__, "Initialization failed");
    // A scheme may name its own mark column, of which the low byte is used: 0x0105 gives column 5.
    // Zero means no wish, and the column from CtorInit stays.
    if (m_SchemeMarkOffset) m_BadBlkmarkOffset = m_SchemeMarkOffset & 0xFF;
    // The mark column is read from the spare area of every mark page.
    if (m_BadBlkmarkOffset >= m_SpareColumns)
        FailF(553, __LINE__, "Bad block mark column %u lies outside the %u spare columns",
              unsigned(m_BadBlkmarkOffset), unsigned(m_SpareColumns));
    if (m_bb_mgr_p->HasSpecialBBmark()) CheckMarkTable(m_bb_mgr_p->GetSpecialBBmark());

    uint32_t v = 0;
    // On unless the setting is present and zero; a missing setting keeps the check.
    m_bCheckBBMarkInData = true;
    if (Setting("Check BB Marker In DataFile", v) && v == 0) m_bCheckBBMarkInData = false;

    v = 0;
    m_ErrBitsPerPage = m_ErrBitsPerPage2 = 0;
    if (Setting("Error bits allowed in one page", v)) {
        LogF("Error bits allowed in one page=%d", int(v));
        if (v > kMaxErrBitsPerPage) Fail(553, __LINE__, "Error bits allowed in one page exceeds maximum of 16");
        m_ErrBitsPerPage = m_ErrBitsPerPage2 = v;
    }

    m_bForceOTPBlankCheck = false;
    if (Setting("Force OTP Blank Check", v) && v) {
        m_bForceOTPBlankCheck = true;
        dbgprintf("Force OTP Blank Check Enabled \n");
    }

    // Handling 1 applies when the setting is missing. An explicit 0 means no bad-block management
    // and lets EraseFullDevice erase bad blocks too.
    m_BBHandlingType = 1;
    if (Setting("Bad block handling type", v)) m_BBHandlingType = v;
    if (m_BBHandlingType == 0)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    m_bFill00InitialBB = false;
    if (Setting("Fill00 to Initial BB", v) && v) {
        // The fill writes to the device, so it is refused in any job other than a program job.
        if (api->JobTypeGet() != 1)
            Fail(553, __LINE__, "\"Fill00 to Initial BB\" can only be used in Program Job");
        m_bFill00InitialBB = true;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }

    // The four data registers have consecutive numbers in the host's table, 13 to 16.
    for (int s = 0; s < 4; ++s) m_DutReadReg[s] = api->HWRegAddrGet(13 + s);

    // Bit 6 of the status byte is the usual ready bit. If bit 23 of NandOptions is set, bits 20 to
    // 22 name another one: 0xD00000 holds 5 there and gives the mask 0x20.
    m_ReadyBitMask = 0x40;
    if (m_pDevParms->NandOptions & 0x800000) {
        m_ReadyBitMask = uint16_t(1u << ((m_pDevParms->NandOptions >> 20) & 7));
        dbgprintf("Ready Bit status is 0x%X\n", unsigned(m_ReadyBitMask));
    }

    m_bVerifyAfterProg = false;
    if (Setting(kSFVerifyAfterProg, v)) {
        LogF("%s=%d", kSFVerifyAfterProg, int(v));
        if (v == 0)
            m_bVerifyAfterProg = false;
        else if (v == 1)
            m_bVerifyAfterProg = true;
        else
            FailF(553, __LINE__, "Unexpected setting for %s", kSFVerifyAfterProg);
    }

    // The level is a percentage turned into a step of 100 / level, so 25 becomes 4. Only the four
    // listed levels are accepted.
    m_VerifyStep = 1;
    if (Setting(kSFVerifyLevel, v)) {
        LogF("%s=%d", kSFVerifyLevel, int(v));
        switch (v) {
            case 10: m_VerifyStep = 10; break;
            case 25: m_VerifyStep = 4; break;
            case 50: m_VerifyStep = 2; break;
            case 100: m_VerifyStep = 1; break;
            default: FailF(553, __LINE__, "Unexpected setting for %s", kSFVerifyLevel);
        }
    }

    // One page buffer for the life of the object: every job refills it.
    if (!m_MarkPageData) {
        // The size comes from the definition and does not change, so the buffer can be reused; its
        // contents are set back to 0xFF on each call.
        m_MarkPageData = static_cast<uint8_t*>(api->MemAlloc(m_PageBytes));
        if (!m_MarkPageData) Fail(553, __LINE__, "No enough memory m_MarkPageData");
    }
    std::memset(m_MarkPageData, 0xFF, m_PageBytes);

    // The assignment in the argument clears v before Setting may write to it, so a value left by
    // an earlier setting cannot count as this one.
    m_bSkipFreePages = Setting("Skip Free Pages", (v = 0)) && v != 0;
    m_bSkipLastFreeSpace = Setting("Skip Last Free Space", (v = 0)) && v != 0;
    m_FreeHighestBlock = 0;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        if (m_bSkipFreePages)
            dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
        if (m_bSkipLastFreeSpace)
            dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
        // One bit per user page, rounded up to whole bytes: 1024 blocks of 64 pages need 65536
        // bits, or 8192 bytes. The second table takes two bytes per user block.
        const uint32_t bits = m_UserBlocks * m_PagesPerBlock;
        if (!m_pPageFreeStatus) {
            m_pPageFreeStatus = static_cast<uint8_t*>(api->MemAlloc((bits + 7) / 8));
            if (!m_pPageFreeStatus) Fail(553, __LINE__, "No enough space for m_pPageFreeStatus");
        }
        if (!m_pBlockLastFreeSpaceBgnPage) {
            m_pBlockLastFreeSpaceBgnPage = static_cast<uint8_t*>(api->MemAlloc(m_UserBlocks * 2));
            if (!m_pBlockLastFreeSpaceBgnPage) Fail(553, __LINE__, "No enough space for m_pBlockLastFreeSpaceBgnPage");
        }
    }
    // A job starts without free-page marks of an earlier job's image.
    if (m_pPageFreeStatus) std::memset(m_pPageFreeStatus, 0, (m_UserBlocks * m_PagesPerBlock + 7) / 8);
    // Each two-byte entry becomes 0xFFFF, which cannot be a page index, because a block has at
    // most 0x1000 pages. This runs even with the options off, as the table may remain from an
    // earlier call.
    if (m_pBlockLastFreeSpaceBgnPage) std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, m_UserBlocks * 2);

    m_BBDetection = 0;
    m_BBMarkStyle = BadBlockMgr::BBMARK_DEFAULT;
    if (Setting("bad block detection", v)) m_BBDetection = v;
    // Normally marks are looked for in the default style. A nonzero setting takes the scheme's
    // style instead, for chips that were programmed before.
    if (m_BBDetection) {
        m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
        Log("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
        Log("Please NOT put on programmed chips and blank chips together!\n");
        switch (m_BBMarkStyle) {
            case BadBlockMgr::BBMARK_DEFAULT: Log("BBM Use BBMARK_DEFAULT BB mark style\n"); break;
            case BadBlockMgr::BBMARK_PAGECHECK: Log("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
            case BadBlockMgr::BBMARK_TABLE: Log("BBM Use BBMARK_TABLE BB mark style\n"); break;
            default: Fail(553, __LINE__, "Error: Unknown BB MARK STYLE");
        }
    }

    if (!m_pDieInfo) {
        if (NumDies() > 1) Fail(553, __LINE__, "Error: No die info while die numbers > 1");
        // The block range is inclusive, hence the minus one. m_pDieInfo then points into the
        // object itself, so a repeated call does not build the entry again.
        m_OwnDie = NandDieInfo{m_pDevParms->DeviceId, m_pinCE, 0, m_DevBlocks - 1, {0, 0, 0, 0}};
        m_pDieInfo = &m_OwnDie;
    }
    for (uint32_t d = 0; d < NumDies(); ++d) {
        const NandDieInfo& di = m_pDieInfo[d];
        // Both ends are inclusive: on a device of 2048 blocks the last valid LastBlock is 2047.
        if (di.FirstBlock > di.LastBlock || di.LastBlock >= m_DevBlocks)
            FailF(552, __LINE__, "die %u block range %u..%u outside the device", unsigned(d),
                  unsigned(di.FirstBlock), unsigned(di.LastBlock));
    }

    dbgprintf("bad block detection is #%d\n", int(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", int(NumDies()));
    if (m_pDevParms->DieOptions & 0x1000) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (m_pDevParms->DieOptions & 0x4) dbgprintf("Force QVII to use std mode\n");
    if (m_PageBytes % 4) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", int(m_PageBytes));
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die supportted!\n");

    const int pre = m_bb_mgr_p->GetNumBlocksPreProg();
    if (pre > 0) {
        // The table is replaced on every call, since its size depends on what the scheme reports
        // now. It starts zeroed, with no block marked as done.
        api->MemFree(m_PreProgDone);
        m_PreProgDone = static_cast<uint8_t*>(api->MemAlloc(uint32_t(pre) + 5));
        if (!m_PreProgDone) Fail(553, __LINE__, "No Enough Memory!");
        std::memset(m_PreProgDone, 0, uint32_t(pre) + 5);
        m_NumPreProg = pre;
        dbgprintf("#%d blocks needs to be pre-programmed!\n", pre);
    }

    // Block 5, page 3 is reported as 0x00005003. The page has 12 bits, which is why Initialize
    // refuses more than 0x1000 pages per block.
    Log("While an addressed error report, The address is formatted as:\n");
    Log("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

    m_bNoSafetyIDCheck = false;
    if (Setting("forcely close safety ID check", (v = 0)) && v) {
        m_bNoSafetyIDCheck = true;
        Log("safety ID check(what is designed to make sure the chip is properly working while detect BB) had been forcely closed, NOT recommend!\n");
    }

    // Only the value 1 turns this on; other nonzero values leave it off.
    m_bHardwareECC = Setting("Hardware ECC", (v = 0)) && v == 1;

    // Placed after the skip settings, the scheme and the die table, because the decision looks at
    // all of them.
    HyperRushDecision();

    m_NumExtraIDs = 0;
    if (Setting("extra ID: check extra IDs", (v = 0))) {
        // A count outside the range is ignored and leaves 0, so no IDs are checked.
        if (v >= 1 && v <= uint32_t(kMaxExtraIDs)) m_NumExtraIDs = v;
        char text[200];
        int len = std::snprintf(text, sizeof text, "check #%d extra IDs: ", int(m_NumExtraIDs));
        for (uint32_t i = 1; i <= m_NumExtraIDs; ++i) {
            // A missing value stays 0xFFFF. The setting names count from 1 while the array counts
            // from 0.
            m_ExtraIDs[i - 1] = 0xFFFF;
            char name[64];
            std::snprintf(name, sizeof name, "extra ID: %dth ID value", int(i));
            uint32_t id = 0;
            if (Setting(name, id)) m_ExtraIDs[i - 1] = uint16_t(id);
            // snprintf returns the length it wanted, not what fitted, so len can pass the buffer
            // size. Without this test the remaining size would underflow to a huge number.
            if (len < int(sizeof text))
                len += std::snprintf(text + len, sizeof text - size_t(len), "_0x%X", unsigned(m_ExtraIDs[i - 1]));
        }
        if (m_NumExtraIDs) Log(text);
    }
}

// Collects each reason against Hyper-Rush and logs it. The flag is only set here, never cleared,
// so a reason found in an earlier call still holds until ResetModuleStatics runs.
void StdNand::HyperRushDecision() {
    uint32_t v = 0;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        Log("Disable HR as Skip Free Pages enabled.\n");
        bDisable_HR = true;
    }
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    for (uint32_t b = 0; b < n; ++b) {
        // Only blocks selected for the job count. The host numbers them with m_BlockOffset added,
        // while the ECC query takes the plain index.
        if (!m_pFlashApi->SectorSelGet(1, uint32_t(b + m_BlockOffset))) continue;
        if (QueryExpOnChipECCState(int(b))) {
            Log("Disable HR as On-Chip ECC enabled.\n");
            bDisable_HR = true;
            // One selected block with on-chip ECC rules Hyper-Rush out for the whole job, so the
            // search can stop.
            break;
        }
    }
    if (NumDies() > 1) {
        Log("Disable HR as Multi-Dies not supported yet\n");
        bDisable_HR = true;
    }
    if (Setting("Disable Hyper-Rush", v) && v) {
        Log("Disable HR as special feature disabled it\n");
        bDisable_HR = true;
    }
    if (!bDisable_HR) {
        Log("WARNNING: Hyper-Rush can't fully support checking BB mark within data file\n");
        Log("Hyper-Rush can be disabled via speical feature [Disable Hyper-Rush]\n");
    }
}
