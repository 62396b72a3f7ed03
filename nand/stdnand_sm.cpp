// The state-machine program and verify passes of an accelerated FPGA, and
// the collection of the machine's results that the Hyper-Rush pass shares.
//
// The processor copies a page into one of the two page buffers and writes
// its address block while the machine still works on the previous page from
// the other buffer; the previous page's result is collected just before the
// next page is started.  Pages whose data differ per socket go through the
// processor's own bus cycles while the machine is idle.
#include "BigEndian.h"
#include "LM_Phapi.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

namespace {
uint32_t WindowEnd(uint32_t first, uint32_t count, uint32_t limit) {
    const uint64_t end = uint64_t(first) + count;
    return end < limit ? uint32_t(end) : limit;
}
}  // namespace

// ---------------------------------------------------------------------------
// The operation in hand and its result

void StdNand::MachineStarted(uint32_t block, uint32_t page, uint16_t expect) {
    m_bSmInFlight = true;
    m_SmBlock = block;
    m_SmPage = page;
    m_SmExpect = expect;
}

uint16_t StdNand::LastWord(const uint8_t* data, uint32_t words) const {
    if (!data || words == 0) return 0;
    return m_DataWidth == 8 ? data[words - 1] : be::Get16(data + 2 * (words - 1));
}

// One compare read of the status byte of the page just programmed: the
// sockets that are busy, report FAIL or are write protected.
int StdNand::StatusCompare(uint32_t b, uint32_t p) {
    ProgStatusExpect();
    Cmd(kCmdStatus);
    const uint8_t m = uint8_t(GangRead() & ActiveMask());
    if (!m) return 0;
    dbgprintf("Program fail, log_blk %d, page %d\n", int(b), int(p));
    return MisCompare(DEV_OP_PROGRAM, m, DeviceAddrCompute(b, p), uint16_t(m_ReadyBitMask | 0x80)) == 0
               ? OP_PROGRAM_FAILED
               : 0;
}

// The program the machine has in hand: its time-outs, then the device's own
// status (the machine waits for ready but does not judge the status byte),
// then, with interleaved verify, the compare it ran after the program.
int StdNand::MachineProgResult() {
    if (!m_bSmInFlight) return 0;
    m_bSmInFlight = false;
    const uint32_t b = m_SmBlock, p = m_SmPage;
    const NANDHardwareAPI::ProgResult res = m_NandApi_p->SM_ProgData_GetResultEx();
    const uint8_t late = uint8_t(res.status & ActiveMask());
    if (late) {
        dbgprintf("Program fail, log_blk %d, page %d\n", int(b), int(p));
        if (MisCompare(DEV_OP_PROGRAM, late, DeviceAddrCompute(b, p), uint16_t(m_ReadyBitMask | 0x80)) == 0)
            return OP_PROGRAM_FAILED;
    }
    const int st = StatusCompare(b, p);
    // The machine's own compares (interleaved verify) use the compare mask.
    CmpMaskSet(m_BBMarkCompMask);
    if (st) return OP_PROGRAM_FAILED;
    if (!m_bVerifyAfterProg) return 0;
    if (res.compQ > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", unsigned(res.compQ));
        ExcErrorMsg(32, __LINE__, kFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    // Sockets reported above are out; the others are judged by their bit errors.
    uint16_t m = uint16_t(res.compQ & ((ActiveMask() << 4) | ActiveMask()));
    if (!(m & 0xF)) return 0;
    for (auto& c : m_PageBitsCharged) c = 0;
    m = JudgeBitErrors(b, p, m, nullptr, res.bitErr);
    if (!(m & 0xF)) return 0;
    dbgprintf("Verify fail, blk %d, page %d\n", int(b), int(p));
    return MisCompare(DEV_OP_VERIFY, uint8_t(m & 0xF), DeviceAddrCompute(b, p), m_SmExpect) == 0
               ? OP_VERIFY_FAILED
               : 0;
}

// The compare the machine has in hand (verify pass): 0, or 11 when no
// socket is left.
int StdNand::MachineVerResult() {
    if (!m_bSmInFlight) return 0;
    m_bSmInFlight = false;
    // A socket that timed out ends the compare with a reset, which clears
    // the bit-error register: the others are judged by the counts taken
    // before it.
    uint32_t bitErr = 0;
    uint16_t m = uint16_t(m_NandApi_p->SM_VerData_GetResult(&bitErr) & ((ActiveMask() << 4) | ActiveMask()));
    if (!(m & 0xF)) return 0;
    for (auto& c : m_PageBitsCharged) c = 0;
    m = JudgeBitErrors(m_SmBlock, m_SmPage, m, nullptr, bitErr);
    if (!(m & 0xF)) return 0;
    dbgprintf("Verify fail, blk %d, page %d\n", int(m_SmBlock), int(m_SmPage));
    return MisCompare(DEV_OP_VERIFY, uint8_t(m & 0xF), DeviceAddrCompute(m_SmBlock, m_SmPage), m_SmExpect) == 0
               ? OP_VERIFY_FAILED
               : 0;
}

// A pass that ends early still lets the machine finish before anything
// else touches the bus or the page RAM; its result no longer matters.
void StdNand::MachineDrain() {
    if (!m_bSmInFlight) return;
    m_bSmInFlight = false;
    (void)m_NandApi_p->SM_VerData_GetResult();
}

void StdNand::LoadBlockAllowance(uint32_t b) {
    const uint32_t allowed = m_bb_mgr_p->ErrorBitsAllowedPerSector(int(b));
    m_ErrBitsPerPage = allowed < m_ErrBitsPerPage2 ? allowed : m_ErrBitsPerPage2;
    const uint32_t budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b));
    for (auto& left : m_ErrBitsLeftInBlock) left = budget;
}

// ---------------------------------------------------------------------------
// Processor-driven pages between machine pages

int StdNand::PageReadSetup(uint32_t b, const uint32_t* dieBlocks, uint32_t p) {
    if (!TwoCmdRead()) return BlkAddSet(kCmdRead, true, b, dieBlocks, p, m_read_timeout, false);
    if (BlkAddSet(kCmdRead, false, b, dieBlocks, p, m_read_timeout, false)) return 1;
    Cmd(kCmdReadConfirm);
    if (BusyWait(int(m_read_timeout), DEV_OP_OTHER, DeviceAddrCompute(b, p), true)) return 1;
    Cmd(kCmdRead);
    if (m_pDevParms->NandOptions & 0x10) Cmd(kCmdReadConfirm);
    hw::SoftPause(10);
    return 0;
}

// A page of per-socket data, programmed by the processor and collected at
// once: 0, or 6 when no socket is left.  With interleaved verify the page is
// read back and compared as the machine would have done.
int StdNand::ProgramPagePerSocket(uint32_t b, const uint32_t* dieBlocks, uint32_t p, uint8_t** data,
                                  uint32_t n, int input) {
    m_NandApi_p->SM_ResetSwitchMask();
    int r = 0;
    // The set-up and ready waits fail only when no socket is left.
    if (BlkAddSet(kCmdProgram, false, b, dieBlocks, p, m_pDevParms->ProgramTimeout, false)) {
        r = OP_PROGRAM_FAILED;
    } else {
        PageProgramSet(data, n);
        Cmd(kCmdProgConfirm);
        hw::SoftPause(10);
        if (BusyWait(int(m_pDevParms->ProgramTimeout), DEV_OP_PROGRAM, DeviceAddrCompute(b, p), true))
            r = OP_PROGRAM_FAILED;
        else
            r = StatusCompare(b, p);
        if (r == 0 && m_bVerifyAfterProg && input == 1) {
            if (PageReadSetup(b, dieBlocks, p))
                r = OP_PROGRAM_FAILED;
            else if (PageVerifySet(b, p, data, n))
                r = OP_VERIFY_FAILED;
        }
    }
    CmpMaskSet(m_BBMarkCompMask);
    m_NandApi_p->SM_SetSwitchMask(2, input);
    return r;
}

// ---------------------------------------------------------------------------
// Program

int StdNand::Program_SM(ImagePageInfo& ipi) {
    const uint32_t end = WindowEnd(ipi.first_block, ipi.num_blocks, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", int(ipi.first_block), int(end) - 1);
    if (ipi.first_block >= end) return 0;
    int r = ResetDevice() ? OP_PROGRAM_FAILED : 0;
    CeSet(0);
    if (r == 0 && m_pFlashApi->SysEvtChk()) r = OP_STOPPED;
    (void)GangRead();
    m_NandApi_p->SM_Clear();
    m_bSmInFlight = false;
    m_NandApi_p->SM_SetInterleavedVerify(m_bVerifyAfterProg);
    CmpMaskSet(m_BBMarkCompMask);

    for (uint32_t b = ipi.first_block; b < end && r == 0; ++b) {
        if (m_pFlashApi->SysEvtChk()) {
            r = OP_STOPPED;
            break;
        }
        if (!m_pFlashApi->SectorSelGet(1, uint32_t(b + m_BlockOffset))) continue;
        uint32_t phys[4], dieBlocks[4], dieIdx[4];
        BlockNumTranslate(b, phys, dieBlocks, dieIdx);
        GuardBlock(b, phys);
        NoBlockGuard guard(*this, phys, dieBlocks);
        if (guard.AllMissing()) continue;
        m_NandApi_p->SM_ResetSwitchMask();
        for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
            if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
            if (ProgramBlock_SM(ipi, b, dieBlocks)) r = OP_PROGRAM_FAILED;
        }
    }
    m_NandApi_p->SM_ResetSwitchMask();
    if (r == 0) r = ProgStatusCheck();
    if (ResetDevice()) r = OP_PROGRAM_FAILED;
    return r;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& ipi, uint32_t b, uint32_t* dieBlocks) {
    CheckBlockFreePages(ipi, b);
    if (m_bVerifyAfterProg) {
        // The machine compares every word it programmed; a block whose spare
        // area the device fills itself would never compare equal.
        if (QueryExpOnChipECCState(int(b)))
            Fail(553, __LINE__, "Verify After Programming not possible with on-chip ECC");
        LoadBlockAllowance(b);
    }
    m_NandApi_p->SM_SetSwitchMask(2, 1);
    bool buffer = false;
    int r = 0;
    for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
        if (SkipPageAsFree(b, p)) continue;
        const uint32_t n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        if (n > m_PageColumns)
            FailF(552, __LINE__, "%u words to program in a page of %u", unsigned(n), unsigned(m_PageColumns));
        DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
        const uint8_t live = uint8_t(CheckDutlife(mode, data) & 0xF);
        if (live == 0) continue;
        if (m_bCheckBBMarkInData && !m_bProgramDone && IsMarkPage(b, p))
            CheckImageBadBlkmark(n, data, mode, b, p, ImageMarkTable(n));

        const bool shared = mode == BadBlockMgr::DATA_MODE_SHARED;
        uint32_t addr[5] = {0, 0, 0, 0, 0};
        GenerateDevAddr(dieBlocks, p, addr);
        m_NandApi_p->SM_SetNandAddr(addr, buffer);
        // The copy overlaps the previous page's program in the other buffer.
        if (shared) m_NandApi_p->CopyData2BRAM(data[0], buffer, n * (m_DataWidth / 8u));
        if (m_bSmInFlight) r = GetProgResult(b, dieBlocks, p);
        if (r) break;
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            continue;
        }
        const int g = GuardPage(b, p);
        if (g <= 0) {
            if (live != 0xF) SetDutsState(0xFF);
            if (g < 0) {
                r = OP_PROGRAM_FAILED;
                break;
            }
            continue;
        }
        if (shared) {
            m_NandApi_p->SM_DataWriteBuff8(n, buffer);
            MachineStarted(b, p, LastWord(data[0], n));
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            r = ProgramPagePerSocket(b, dieBlocks, p, data, n, 1);
        }
        buffer = !buffer;
        if (live != 0xF) SetDutsState(0xFF);
    }
    if (r == 0 && m_bSmInFlight) r = GetProgResult(b, dieBlocks, m_SmPage);
    MachineDrain();
    m_NandApi_p->SM_ResetSwitchMask();
    return r;
}

// ---------------------------------------------------------------------------
// Verify

int StdNand::Verify_SM(ImagePageInfo& ipi) {
    const uint32_t pages = m_PagesPerBlock / m_VerifyStep;
    const int* op = m_pFlashApi->CurDevOpGet();
    const int cur = op ? *op : 0;
    const uint32_t n = cur == 13 ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const uint32_t end = WindowEnd(ipi.first_block, ipi.num_blocks, n);
    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", int(ipi.first_block), int(end) - 1);
    if (pages < m_PagesPerBlock)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", int(pages));
    if (ipi.first_block >= end) return 0;
    if (m_bVerifyAfterProg && cur == 10) {
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }
    const bool e = ResetDevice() != 0;
    const bool stop = m_pFlashApi->SysEvtChk();
    (void)GangRead();
    CeSet(0);
    m_NandApi_p->SM_Clear();
    m_bSmInFlight = false;
    // The machine's compare does no program: interleaved verify is left off.
    m_NandApi_p->SM_SetInterleavedVerify(false);
    m_NandApi_p->SM_SetSwitchMask(2, 1);
    CmpMaskSet(m_BBMarkCompMask);
    int r = stop ? OP_STOPPED : (e ? OP_VERIFY_FAILED : 0);

    for (uint32_t b = ipi.first_block; b < end && r == 0; ++b) {
        if (!m_pFlashApi->SectorSelGet(1, uint32_t(b + m_BlockOffset))) continue;
        if (m_pFlashApi->SysEvtChk()) {
            r = OP_STOPPED;
            break;
        }
        uint32_t phys[4], dieBlocks[4], dieIdx[4];
        BlockNumTranslate(b, phys, dieBlocks, dieIdx);
        NoBlockGuard guard(*this, phys, dieBlocks);
        if (guard.AllMissing()) continue;
        m_NandApi_p->SM_ResetSwitchMask();
        m_NandApi_p->SM_SetSwitchMask(2, 1);
        for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
            if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
            if (VerifyBlock_SM(ipi, b, dieBlocks)) r = OP_VERIFY_FAILED;
        }
    }
    m_NandApi_p->SM_ResetSwitchMask();
    if (ResetDevice()) r = OP_VERIFY_FAILED;
    return r;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& ipi, uint32_t b, uint32_t* dieBlocks) {
    LoadBlockAllowance(b);
    const uint32_t skip = QueryExpOnChipECCState(int(b)) ? m_SpareColumns : 0;
    const uint32_t pages = m_PagesPerBlock / m_VerifyStep;
    bool buffer = false;
    int r = 0;
    for (uint32_t p = 0; p < pages && r == 0; ++p) {
        const uint32_t n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        if (n > m_PageColumns)
            FailF(552, __LINE__, "%u words to verify in a page of %u", unsigned(n), unsigned(m_PageColumns));
        DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
        const uint8_t live = uint8_t(CheckDutlife(mode, data) & 0xF);
        if (live == 0) continue;
        const uint32_t words = n > skip ? n - skip : 0;
        const bool shared = mode == BadBlockMgr::DATA_MODE_SHARED;
        uint32_t addr[5] = {0, 0, 0, 0, 0};
        GenerateDevAddr(dieBlocks, p, addr);
        m_NandApi_p->SM_SetNandAddr(addr, buffer);
        if (shared) m_NandApi_p->CopyData2BRAM(data[0], buffer, n * (m_DataWidth / 8u));
        r = MachineVerResult();
        if (r) break;
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            continue;
        }
        if (shared) {
            m_NandApi_p->SM_DataCompareBuff8(words, buffer, true);
            MachineStarted(b, p, LastWord(data[0], words));
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            m_NandApi_p->SM_ResetSwitchMask();
            if (PageReadSetup(b, dieBlocks, p)) {
                r = OP_CMD_FAILED;
            } else {
                for (auto& c : m_PageBitsCharged) c = 0;
                r = PageVerifySet(b, p, data, words);
            }
            m_NandApi_p->SM_SetSwitchMask(2, 1);
        }
        buffer = !buffer;
        if (live != 0xF) SetDutsState(0xFF);
    }
    if (r == 0) r = MachineVerResult();
    MachineDrain();
    return r;
}
