// Program: the first-call preparations, the processor-driven pass over an
// image window, the page-status collection, the free-page analysis and the
// blocks a scheme programs before the image.
#include <cstring>

#include "BigEndian.h"
#include "HostMem.h"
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

int StdNand::Program(ImagePageInfo& ipi) {
    RequireInit(__LINE__);
    SwitchToDie(0, nullptr);
    const bool first = (m_FirstCallFlags & 1) != 0;
    // New marks are programmed once per power-up, even when the first call
    // ends early and the preparations run again.
    if (first && m_MarkBadResult == 0 && !m_bNewBadBlocksWritten) WriteNewBadBlocks();
    if (ResetDevice()) return OP_PROGRAM_FAILED;
    CeSet(0);
    if (first) {
        uint32_t fill = 0;
        Setting("Fill bad block with zero", fill);
        if (m_bb_mgr_p->FillBadBlocksWithZeros()) fill = 1;
        if (fill == 1) FillBadBlock();
        uint32_t type = 0;
        if (Setting("Bad block handling type", type) && type == 0x58) MarkBadBlock();
        const int r = PreProgVeriBlocks();
        if (r) return r;
    }

    int r;
    if (StdPath())
        r = Program_Std(ipi);
    else if (IsSupported(ALG_SUPPORT_HYPER_RUSH, nullptr) && ipi.page_mode == 4)
        r = PV_HR(ipi, DEV_OP_PROGRAM);
    else
        r = Program_SM(ipi);

    if (r == 0 && m_pOtpInfo) r = ProgramOTP(ipi);
    if (r == 0 && ResetDevice()) r = OP_PROGRAM_FAILED;
    m_FirstCallFlags &= uint8_t(~1u);
    return r;
}

int StdNand::Program_Std(ImagePageInfo& ipi) {
    dbgprintf("StdNand::Program() blk %d to %d\n", int(ipi.first_block),
              int(ipi.first_block + ipi.num_blocks - 1));
    const uint32_t end = WindowEnd(ipi.first_block, ipi.num_blocks, m_bb_mgr_p->NumBlocksProgGet());
    int r = ResetDevice() ? OP_PROGRAM_FAILED : 0;
    CeSet(0);
    m_bProgramDone = false;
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
        for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
            if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
            if (ProgramBlock_Std(ipi, b, dieBlocks)) r = OP_PROGRAM_FAILED;
        }
    }
    if (r == 0) r = ProgStatusCheck();
    if (ResetDevice()) r = OP_PROGRAM_FAILED;
    if (r == 0) m_bProgramDone = true;
    return r;
}

int StdNand::ProgramBlock_Std(ImagePageInfo& ipi, uint32_t b, uint32_t* dieBlocks) {
    CheckBlockFreePages(ipi, b);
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

        // The previous page's status is collected on the sockets that
        // programmed it, before this page narrows the selection.
        r = GetProgResult(b, dieBlocks, p);
        if (r) return r;
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            continue;
        }
        const int g = GuardPage(b, p);
        if (g <= 0) {
            if (live != 0xF) SetDutsState(0xFF);
            if (g < 0) return OP_PROGRAM_FAILED;
            continue;
        }
        if (BlkAddSet(kCmdProgram, false, b, dieBlocks, p, m_pDevParms->ProgramTimeout, false)) {
            if (live != 0xF) SetDutsState(0xFF);
            return OP_CMD_FAILED;
        }
        if (mode == BadBlockMgr::DATA_MODE_SHARED)
            PageProgramGang(data[0], n);
        else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET)
            PageProgramSet(data, n);
        Cmd(kCmdProgConfirm);
        hw::SoftPause(10);
        m_bProgInFlight = true;
        m_InFlightBlock = b;
        m_InFlightPage = p;
        if (m_pDevParms->NandOptions & 0x1000) r = GetProgResult(b, dieBlocks, p);
        if (live != 0xF) SetDutsState(0xFF);
    }
    return r;
}

void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) { WritePageData(data, words); }

void StdNand::PageProgramSet(uint8_t** data, uint32_t words) {
    const hw::BusAddr dutSel = m_NandApi_p->DutSpecificReg();
    for (uint32_t j = 0; j < words; ++j) {
        for (int s = 0; s < 4; ++s) {
            if (!data[s]) continue;
            const uint16_t v = m_DataWidth == 8 ? data[s][j] : be::Get16(data[s] + 2 * j);
            hw::Wr16(m_NandApi_p->DutDataReg(s), v);
        }
        const uint16_t keep = hw::Rd16(dutSel);
        hw::Wr16(dutSel, 0xFFFF);
        m_NandApi_p->DataWrite(0);
        hw::Wr16(dutSel, keep);
        for (int s = 0; s < 4; ++s) hw::Wr16(m_NandApi_p->DutDataReg(s), 0);
    }
}

void StdNand::ProgStatusExpect() {
    ExpectSet(uint16_t(m_ReadyBitMask | 0x80));
    CmpMaskSet(uint16_t(~(m_ReadyBitMask | 0x81)));
}

int StdNand::GetProgResult(uint32_t block, uint32_t*, uint32_t page) {
    // A page the state machine programs is collected from the machine; the
    // processor-driven pages (also those of the pre-programmed blocks on an
    // accelerated FPGA) from the device's status.
    if (m_bSmInFlight) return MachineProgResult();
    ProgStatusExpect();
    if (m_uSdelayBusyPoll) hw::SoftPause(10 * m_uSdelayBusyPoll);
    Cmd(kCmdStatus);
    const uint32_t polls = m_pDevParms->ProgramTimeout;
    // The failing page is the one whose status this is.
    const uint32_t fb = m_bProgInFlight ? m_InFlightBlock : block;
    const uint32_t fp = m_bProgInFlight ? m_InFlightPage : page;
    m_bProgInFlight = false;
    if (polls == 0) return 0;
    const uint32_t active = ActiveMask();
    uint16_t m = 0;
    for (uint32_t i = 0; i < polls; ++i) {
        m = uint16_t(GangRead() & active);
        if (m == 0) return 0;
        if (m_pDevParms->DieOptions & 0x2) Cmd(kCmdStatus);
        hw::SoftPause(10);
    }
    dbgprintf("Program fail, log_blk %d, page %d\n", int(fb), int(fp));
    return MisCompare(DEV_OP_PROGRAM, uint8_t(m), DeviceAddrCompute(fb, fp), uint16_t(m_ReadyBitMask | 0x80)) == 0
               ? OP_PROGRAM_FAILED
               : 0;
}

int StdNand::ProgStatusCheck() {
    Cmd(kCmdStatus);
    ProgStatusExpect();
    const uint32_t addr = m_bProgInFlight ? DeviceAddrCompute(m_InFlightBlock, m_InFlightPage) : 0;
    m_bProgInFlight = false;
    const uint32_t active = ActiveMask();
    uint16_t m = 0;
    for (uint32_t i = 0; i < m_pDevParms->ProgramTimeout; ++i) {
        m = uint16_t(GangRead() & active);
        if (m == 0) return 0;
        if (m_pDevParms->DieOptions & 0x2) Cmd(kCmdStatus);
        hw::SoftPause(10);
    }
    if (m && MisCompare(DEV_OP_PROGRAM, uint8_t(m), addr, uint16_t(m_ReadyBitMask | 0x80)) == 0)
        return OP_PROGRAM_FAILED;
    return 0;
}

// ---------------------------------------------------------------------------
// free pages

int StdNand::CheckBlockFreePages(ImagePageInfo& ipi, uint32_t b) {
    if (b < m_FreeHighestBlock) {
        ++m_FreeHighestBlock;
        return 1;
    }
    m_FreeHighestBlock = b;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    // The free-page records cover the user blocks only; others are never free.
    if (b >= m_UserBlocks || !m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage) return 1;
    for (uint32_t p = 0; p < m_PagesPerBlock; ++p) {
        const uint32_t n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
        if (mode == BadBlockMgr::DATA_MODE_SHARED && data[0])
            CheckPageFree(data[0], b, p, uint16_t(n > m_PageColumns ? m_PageColumns : n));
    }
    if (m_bSkipLastFreeSpace) {
        for (int p = int(m_PagesPerBlock) - 1; p >= 0; --p) {
            const uint32_t bit = b * m_PagesPerBlock + uint32_t(p);
            if (!(m_pPageFreeStatus[bit / 8] & (1u << (bit % 8)))) break;
            be::Put16(m_pBlockLastFreeSpaceBgnPage + 2 * b, uint16_t(p));
        }
    }
    return 1;
}

int StdNand::CheckPageFree(const uint8_t* data, uint32_t b, uint32_t p, uint16_t words) {
    const uint32_t bytes = uint32_t(words) * (m_DataWidth / 8u);
    for (uint32_t i = 0; i < bytes; ++i)
        if (data[i] != 0xFF) return 1;
    const uint32_t bit = b * m_PagesPerBlock + p;
    m_pPageFreeStatus[bit / 8] = uint8_t(m_pPageFreeStatus[bit / 8] | (1u << (bit % 8)));
    return 1;
}

bool StdNand::SkipPageAsFree(uint32_t b, uint32_t p) const {
    if (b >= m_UserBlocks || !m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage) return false;
    const uint32_t bit = b * m_PagesPerBlock + p;
    if (m_bSkipFreePages) return (m_pPageFreeStatus[bit / 8] >> (bit % 8)) & 1;
    if (m_bSkipLastFreeSpace) return p >= be::Get16(m_pBlockLastFreeSpaceBgnPage + 2 * b);
    return false;
}

// ---------------------------------------------------------------------------
// blocks programmed before the image

uint64_t StdNand::PreProgImageOffset(uint32_t j) const {
    // A block's place in the image is given by the layout of the image file;
    // a DEVSECTORS entry is taken only where it describes that very block
    // (the record may describe only a few sectors).
    const uint64_t layout = uint64_t(j) * m_PagesPerBlock * m_PageBytes;
    const uint64_t wordBytes = m_DataWidth / 8u;
    if (m_pDevSectors && j < m_NumDevSectors) {
        const DEVSECTOR& s = m_pDevSectors[j];
        if (uint64_t(s.First) * wordBytes == layout && s.Last >= s.First &&
            (uint64_t(s.Last) - s.First + 1) * wordBytes == uint64_t(m_PagesPerBlock) * m_PageBytes)
            return uint64_t(s.First) * wordBytes;
    }
    return layout;
}

void StdNand::MakeOwnWindow(ImagePageInfo& w, uint8_t* buf, uint32_t size) const {
    std::memset(&w, 0, sizeof w);
    w.beg_data_p = buf;
    w.end_data_p = buf + size - 1;
    w.num_blocks = 1;
    w.host14 = 0;
    w.host15 = 1;
    w.host16 = 1;
    w.host18 = 1;
    w.host1A = 0;
    w.beg_addr64_hi = 0xFFFFFFFFu;
    w.beg_addr64_lo = 0xFFFFFFFFu;
}

int StdNand::PreProgVeriBlocks() {
    const int k = m_bb_mgr_p->GetNumBlocksPreProg();
    if (k <= 0) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    if (k > m_NumPreProg || !m_PreProgDone)
        FailF(552, __LINE__, "%d blocks to pre-program, %d announced", k, m_NumPreProg);
    SwitchToDie(0, nullptr);
    const uint32_t blockBytes = m_PagesPerBlock * m_PageBytes;
    HostBuf buf(m_pFlashApi, blockBytes);
    if (!buf) Fail(553, __LINE__, "No Enough Memory!");
    ImagePageInfo w;
    MakeOwnWindow(w, buf.get(), blockBytes);

    int r = 0;
    for (int i = 0; i < k && r == 0; ++i) {
        uint32_t phys[4] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock};
        const int jj = m_bb_mgr_p->GetPreProgBlock(uint32_t(i), phys);
        if (jj < 0) continue;  // no block for this index
        uint32_t j = uint32_t(jj);
        if (j < m_UserBlocks) {
            if (!m_pFlashApi->SectorSelGet(1, j)) continue;
            const uint64_t ofs = PreProgImageOffset(j);
            if (ofs > 0xFFFFFFFFu) Fail(552, __LINE__, "ImageBufGet Failed");
            void* p = buf.get();
            const uint32_t got = m_pFlashApi->ImageDataGet(uint32_t(ofs), &p, blockBytes);
            if (got < blockBytes) Fail(552, __LINE__, "ImageBufGet Failed");
            if (p != buf.get()) std::memcpy(buf.get(), p, blockBytes);
            m_pFlashApi->SectorSelSet(1, j, false);
            m_PreProgDone[i] = 1;
        } else {
            j = m_DevBlocks - 1;
            buf.Fill(0xFF);
        }
        if (m_pFlashApi->SysEvtChk()) {
            r = OP_STOPPED;
            break;
        }
        const uint64_t pos = uint64_t(j) * blockBytes;
        w.first_block = j;
        w.beg_addr = uint32_t(pos);
        w.beg_addr_hi = uint32_t(pos >> 32);
        uint32_t dieBlocks[4], dieIdx[4];
        for (int s = 0; s < 4; ++s)
            if (phys[s] != kNoBlock && phys[s] >= m_DevBlocks)
                FailF(40, __LINE__, "pre-programmed block %u beyond the device", unsigned(phys[s]));
        BlockNumTranslate(kNoBlock, phys, dieBlocks, dieIdx);
        // An image block is owned by its own number; a block the scheme
        // generates beyond the image by its place in the scheme's list.
        GuardBlock(uint32_t(jj) < m_UserBlocks ? uint32_t(jj) : LayoutGuard::kPreProgBase + uint32_t(i), phys);
        NoBlockGuard guard(*this, phys, dieBlocks);
        if (guard.AllMissing()) continue;
        for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
            if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
            // The block's last page is collected before its verify reads,
            // so that a program failure there is reported as one, at its page.
            if (ProgramBlock_Std(w, j, dieBlocks) || ProgStatusCheck()) {
                r = OP_PROGRAM_FAILED;
                break;
            }
            if (VerifyBlock_Std(w, j, dieBlocks)) r = OP_VERIFY_FAILED;
        }
    }
    buf.Free();
    if (r) return r;
    r = ProgStatusCheck();
    if (r) return r;
    SwitchToDie(0, nullptr);
    if (ResetDevice()) return OP_PROGRAM_FAILED;
    CeSet(0);
    return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore() {
    const int k = m_bb_mgr_p->GetNumBlocksPreProg();
    for (int i = 0; i < k && i < m_NumPreProg && m_PreProgDone; ++i) {
        uint32_t phys[4] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock};
        const int j = m_bb_mgr_p->GetPreProgBlock(uint32_t(i), phys);
        if (j >= 0 && uint32_t(j) < m_UserBlocks && m_PreProgDone[i]) {
            m_pFlashApi->SectorSelSet(1, uint32_t(j), true);
            m_PreProgDone[i] = 0;
        }
    }
}
