// Power-up, the bad-block scan with its notification of the scheme, and the
// power-down re-scan that finds blocks whose bad-block state changed.
#include <cstdio>
#include <cstring>

#include "HostMem.h"
#include "LM_Phapi.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

// ---------------------------------------------------------------------------
// power-up

int StdNand::PowerUp() {
    RequireInit(__LINE__);
    dbgprintf("StdNand::PowerUp\n");
    SetUpPrePowerUp();
    if (m_pDevParms->DieOptions & 0x80000000u) {
        m_pFlashApi->SupplyBSet(m_pDevParms->SupplyB, false);
        m_pFlashApi->SupplyASet(m_pDevParms->SupplyA, false);
    } else {
        m_pFlashApi->SupplyASet(m_pDevParms->SupplyA, false);
        m_pFlashApi->SupplyBSet(m_pDevParms->SupplyB, false);
    }
    m_pFlashApi->SupplyParamSet(m_pDevParms->SupplyParam, true);
    SetUpPostPowerUp();
    m_HRLastWindowPos = ~0ull;
    return 0;
}

void StdNand::SetUpPrePowerUp() {
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_ParkedDuts = 0;
    m_FirstCallFlags = 0xFF;
    m_ChipECC = 0xF0;
    for (auto& b : m_ErrBitsLeftInBlock) b = ~0u;
    m_bNewBadBlocksWritten = false;
    m_bProgInFlight = false;
    m_Guard.Clear();
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

    if (m_NandApi_p->SpeedUpInstalled()) {
        NAND_API_PARMS p;
        InitAPIParams(p);
        m_NandApi_p->SetFPGADefaults();
        m_NandApi_p->SM_InitNandParameters(&p);
    }
    m_NandApi_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
    if (m_pFlashApi->PinValid(int(m_pinSE))) m_NandApi_p->PinSet(m_pinSE, 0);
    m_NandApi_p->PinSet(kPinWP, 0);
    if (m_pDevParms->AdapterNumber != kAdapterKeepsEnablePin) m_NandApi_p->PinSet(kPinAdapterEnable, 0);
    CeSet(1);
}

void StdNand::SetUpPostPowerUp() {
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    hw::SoftPause(10000);
    SwitchToDie(0, nullptr);
    m_NandApi_p->PinSet(kPinWP, 1);
    if (m_pDevParms->AdapterNumber != kAdapterKeepsEnablePin) m_NandApi_p->PinSet(kPinAdapterEnable, 0);
    CeSet(1);
    m_pFlashApi->PinDriversEnable(true);
    m_pFlashApi->DelayMS(10);

    if (ResetDevice()) Fail(553, __LINE__, "Unknown error calling ResetDie");
    if (!m_bNoSafetyIDCheck) IDCheckLoop(256);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p)) Fail(553, __LINE__, "Unknown error calling BadBlockMemUpdate");

    m_MarkBadResult = m_bb_mgr_p->GetBlocksToMarkBad(m_NumBlocksToMark, m_BlocksToMark, m_MarkPageData,
                                                     &m_NumMarkPages);
    if (m_MarkBadResult != 2) {
        // The scheme's lists are walked again at the first program window and
        // at power-down: they must describe blocks and pages of this device.
        for (int s = 0; s < 4; ++s) {
            const int n = m_NumBlocksToMark[s];
            if (n < 0 || uint32_t(n) > m_DevBlocks || (n > 0 && !m_BlocksToMark[s]))
                FailF(553, __LINE__, "Blocks to mark bad on socket %d: invalid list", 4 - s);
            for (int i = 0; i < n; ++i)
                if (m_BlocksToMark[s][i] >= m_DevBlocks)
                    FailF(553, __LINE__, "Block to mark bad %u beyond the device", unsigned(m_BlocksToMark[s][i]));
        }
        if (m_NumMarkPages < 0 || uint32_t(m_NumMarkPages) > m_PagesPerBlock)
            FailF(553, __LINE__, "Pages to mark in a new bad block: %d", m_NumMarkPages);
        if (m_BadBlockInfoAtStart) Fail(553, __LINE__, "Memory Leak Detected");
        m_BadBlockInfoAtStart = new uint8_t[m_DevBlocks];
        std::memcpy(m_BadBlockInfoAtStart, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }

    m_bb_mgr_p->NewDevicesNotify();
    for (uint32_t b = 0; b < m_DevBlocks; ++b)
        if (m_PrimaryBadBlockInfo_p[b] && m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b) != 0)
            Fail(553, __LINE__, "Unknown error calling ReportBadBlock");
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        Fail(553, __LINE__, "unexpected number or position of bad blocks see eventlog");
    if (ResetDevice()) Fail(553, __LINE__, "Unknown error calling ResetDie");
    PreProgVeriBlocksFlagRestore();
}

// ---------------------------------------------------------------------------
// the scan

bool StdNand::SafetyIdCheck(uint32_t block, bool& stop) {
    IdCommand();
    CmpMaskSet(m_BBMarkCompMask);
    uint16_t expect = m_pDevParms->MakerId;
    ExpectSet(expect);
    uint16_t m = uint16_t(GangRead() & 0xF);
    if (m == 0) {
        expect = m_pDevParms->DeviceId;
        ExpectSet(expect);
        m = uint16_t(GangRead() & 0xF);
    }
    if (m) {
        char head[96];
        std::snprintf(head, sizeof head, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                      int(block));
        LogSockets(head, m);
        if (MisCompare(DEV_OP_IDCHECK, uint8_t(m), 0, expect) == 0) stop = true;
    }
    return m == 0;
}

int StdNand::StyledPageRead(uint32_t block, const uint32_t* dieBlocks, uint32_t page, bool table) {
    if (TwoCmdRead()) {
        if (BlkAddSet(kCmdRead, false, block, dieBlocks, page, m_read_timeout, false)) {
            dbgprintf(table ? "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n"
                            : "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n");
            return 1;
        }
        Cmd(kCmdReadConfirm);
        if (BusyWait(int(m_read_timeout), DEV_OP_OTHER, DeviceAddrCompute(block, page), true)) {
            dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
            return 1;
        }
        Cmd(kCmdRead);
        hw::SoftPause(10);
        return 0;
    }
    if (BlkAddSet(kCmdRead, true, block, dieBlocks, page, m_read_timeout, false)) {
        dbgprintf(table ? "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n"
                        : "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n");
        return 1;
    }
    return 0;
}

int StdNand::TableStyleScan() {
    HostBuf bufs[4] = {{m_pFlashApi, m_PageColumns * 2}, {m_pFlashApi, m_PageColumns * 2},
                       {m_pFlashApi, m_PageColumns * 2}, {m_pFlashApi, m_PageColumns * 2}};
    for (auto& b : bufs)
        if (!b) Fail(553, __LINE__, "No enough memory allocated\n");
    uint16_t* pages[4];
    for (int s = 0; s < 4; ++s) pages[s] = reinterpret_cast<uint16_t*>(bufs[s].get());

    const uint64_t maxPages = uint64_t(m_PagesPerBlock) * m_DevBlocks;
    for (int i = 0; i < m_bb_mgr_p->BB_TableGetNumPages() && uint64_t(i) < maxPages; ++i) {
        int block = 0, page = 0;
        m_bb_mgr_p->BB_TableQueryPage(i, block, page);
        if (block < 0 || uint32_t(block) >= m_DevBlocks || page < 0 || uint32_t(page) >= m_PagesPerBlock)
            FailF(40, __LINE__, "table page %d at block %d page %d is not on the device", i, block, page);
        uint32_t dieBlocks[4], dieIdx[4];
        BlockNumTranslate(uint32_t(block), nullptr, dieBlocks, dieIdx);
        SwitchToDie(dieIdx[0], nullptr);
        if (!m_bNoSafetyIDCheck) {
            bool stop = false;
            SafetyIdCheck(uint32_t(block), stop);
            if (stop) break;
        }
        SwitchToDie(dieIdx[0], nullptr);
        if (StyledPageRead(uint32_t(block), dieBlocks, uint32_t(page), true)) break;
        for (uint32_t w = 0; w < m_PageColumns; ++w) {
            m_NandApi_p->SetDataPins(0xFFFF, true);
            (void)GangRead();
            for (int s = 0; s < 4; ++s) pages[s][w] = hw::Rd16(m_DutReadReg[s]);
        }
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, pages) == 0) break;
    }
    return 0;
}

int StdNand::PageCheckStyleScan() {
    HostBuf expect(m_pFlashApi, m_PageColumns * 2);
    if (!expect) Fail(553, __LINE__, "NO enough memory for pcompdata\n");
    HostBuf mask(m_pFlashApi, m_PageColumns * 2);
    if (!mask) Fail(553, __LINE__, "NO enough memory for pcompmask\n");
    HostBuf result(m_pFlashApi, m_PageColumns * 2);
    if (!result) Fail(553, __LINE__, "NO enough memory for pcompresult\n");
    auto* e = reinterpret_cast<uint16_t*>(expect.get());
    auto* k = reinterpret_cast<uint16_t*>(mask.get());
    auto* r = reinterpret_cast<uint16_t*>(result.get());

    // A device that needs its identity command twice is not asked for its
    // identity in the block after one whose pages showed a mark, as in the
    // default scan.
    bool skipIdCheck = false;
    for (uint32_t d = 0; d < NumDies(); ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t b = m_pDieInfo[d].FirstBlock; b <= m_pDieInfo[d].LastBlock; ++b) {
            if (m_pDevParms->NandOptions & 0x20000) CePulse();
            if (!m_bNoSafetyIDCheck && !skipIdCheck) {
                bool stop = false;
                SafetyIdCheck(b, stop);
                if (stop) return 0;
            }
            skipIdCheck = false;
            uint32_t dieBlocks[4];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            const int pages = m_bb_mgr_p->BB_MarkGetNumPages(int(b));
            for (int idx = 0; idx < pages && uint32_t(idx) < m_PagesPerBlock; ++idx) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(idx, int(b), page, e, k);
                if (page < 0 || uint32_t(page) >= m_PagesPerBlock)
                    FailF(40, __LINE__, "mark page %d of block %u is not in the block", page, unsigned(b));
                if (StyledPageRead(b, dieBlocks, uint32_t(page), false)) break;
                for (uint32_t w = 0; w < m_PageColumns; ++w) {
                    CmpMaskSet(k[w]);
                    ExpectSet(e[w]);
                    m_NandApi_p->SetDataPins(0xFFFF, true);
                    r[w] = GangRead();
                }
                const int res = m_bb_mgr_p->BB_MarkAnalyzePageResult(idx, int(b), r);
                if ((res & 0xFF) && (m_pDevParms->DieOptions & 0x2)) skipIdCheck = true;
                if ((uint32_t(res) >> 8) & 0xFF & ActiveMask()) return 0;
            }
        }
    }
    return 0;
}

int StdNand::DefaultScan(uint8_t* info, bool flag8) {
    CeSet(0);
    const uint16_t* table = ScanMarkTable();
    const uint32_t baseColumn = (table ? 0 : m_BadBlkmarkOffset) + (TwoCmdRead() ? m_MainColumns : 0);
    // With flag 8 clear the one-byte mark of a 16-bit device is compared on
    // bits 15..8, with it set on bits 7..0 (see the image check).
    uint16_t markMask = m_BBMarkMask;
    if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) markMask = flag8 ? 0xFF00 : 0x00FF;
    HostBuf zeros(m_pFlashApi, m_bFill00InitialBB ? m_PageBytes : 0);
    if (m_bFill00InitialBB) {
        if (!zeros) Fail(553, __LINE__, "No Enough Memory!");
        zeros.Fill(0x00);
    }

    bool skipIdCheck = false;
    for (uint32_t d = 0; d < NumDies(); ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t b = m_pDieInfo[d].FirstBlock; b <= m_pDieInfo[d].LastBlock; ++b) {
            if (!m_bNoSafetyIDCheck && !skipIdCheck) {
                bool stop = false;
                SafetyIdCheck(b, stop);
                if (stop) return 1;
            }
            skipIdCheck = false;
            uint8_t bad = 0;
            uint32_t dieBlocks[4];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            const int markPages = GetBBMarkPages(int(b));
            for (int j = 0; j < markPages; ++j) {
                const uint32_t page = uint32_t(GetRealBBMarkPage(int(b), j));
                const uint32_t report = (DeviceAddrCompute(dieBlocks[0], page)) + baseColumn;
                if (m_pDevParms->NandOptions2 & 0x40) {
                    CePulse();
                    Cmd(kCmdReset);
                    if (BusyWait(int(m_reset_timeout), DEV_OP_OTHER, 0, true)) return 1;
                }
                Cmd(TwoCmdRead() ? kCmdRead : kCmdReadSpare);
                if (m_pDevParms->NandOptions & 0x10000) CePulse();
                SendAddressCycles(dieBlocks, page, false, baseColumn);
                if (TwoCmdRead()) Cmd(kCmdReadConfirm);
                // No socket left: nothing more can be learnt from the devices.
                if (BusyWait(int(m_read_timeout), DEV_OP_OTHER, report, true)) return 1;
                hw::SoftPause(10);
                if (TwoCmdRead()) {
                    Cmd(kCmdRead);
                    if (m_pDevParms->NandOptions & 0x10) Cmd(kCmdReadConfirm);
                } else {
                    Cmd(kCmdReadSpare);
                }
                CmpMaskSet(markMask);
                ExpectSet(0xFFFF);
                m_NandApi_p->SetDataPins(0xFFFF, true);
                const uint16_t m = table ? SpecialBBmarkCompare(table) : uint16_t(GangRead() & 0xF);
                bad = uint8_t(bad | m);
                CmpMaskSet(m_BBMarkCompMask);
                if (m) {
                    if (m_pDevParms->DieOptions & 0x2) skipIdCheck = true;
                    for (int s = 0; s < 4; ++s) {
                        if (!(m & (1u << s))) continue;
                        uint16_t v = hw::Rd16(m_DutReadReg[s]);
                        if (m_DataWidth == 8) v &= 0xFF;
                        if (v)
                            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n",
                                      unsigned(v), int(b), int(page), s + 1);
                    }
                }
            }
            if (m_bFill00InitialBB && bad) {
                for (int s = 0; s < 4; ++s) {
                    if (!(bad & (1u << s))) continue;
                    for (int j = 0; j < markPages; ++j) {
                        // The mark read (0x50) left a one-command device's
                        // area pointer on the spare area; a program set up
                        // from there would start the zeros at the spare
                        // column and overrun the page.  0x00 points it back
                        // at the main area first.
                        if (!TwoCmdRead()) Cmd(kCmdRead);
                        PageProgramDut(s, b, dieBlocks, uint32_t(GetRealBBMarkPage(int(b), j)), zeros.get(),
                                       m_PageColumns);
                    }
                }
            }
            info[b] = bad;
        }
        SetDutsState(0xFF);
    }
    return 0;
}

int StdNand::BadBlockMemUpdate(uint8_t* info) {
    const bool flag8 = m_pFlashApi->JobInfoFlagGet(8);
    m_pFlashApi->BBScanModeSet(0);
    auto finish = [&](int result) {
        CmpMaskSet(m_BBMarkCompMask);
        m_pFlashApi->BBScanModeSet(1);
        return result;
    };
    hw::SoftPause(5000);
    if (ResetDevice()) return finish(1);
    m_ChipECC = 0;
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool runDefault = true;
    if (m_BBDetection && m_BBMarkStyle != BadBlockMgr::BBMARK_DEFAULT) {
        CeSet(0);
        if (m_BBMarkStyle == BadBlockMgr::BBMARK_TABLE)
            TableStyleScan();
        else
            PageCheckStyleScan();
        if (ActiveMask() == 0) {
            dbgprintf("No active sockets left!\n");
            return finish(1);
        }
        if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
            dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
            for (uint32_t b = 0; b < m_DevBlocks; ++b) info[b] &= 0x0F;
            runDefault = false;
        } else if (m_BBDetection > 1) {
            Log("Use BBMARK_DEFAULT BB mark style As error met\n");
            if (ResetDevice()) return finish(1);
        } else {
            Log("BB mark style As error met\n");
            MisCompare(DEV_OP_BBMARK_STYLE, uint8_t(ActiveMask()), 0, 0);
            return finish(1);
        }
    }
    int result = 0;
    if (runDefault && DefaultScan(info, flag8)) return finish(1);
    if (ResetDevice()) result = 1;
    return finish(result);
}

// ---------------------------------------------------------------------------
// power-down

int StdNand::PowerDown() {
    RequireInit(__LINE__);
    dbgprintf("StdNand::PowerDown()\n");
    SwitchToDie(0, nullptr);
    ResetDevice();

    if (m_bCheckBBMarkInData && !m_pFlashApi->SysEvtChk() && BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        // Blocks the scheme wanted marked but that were never written carry
        // no mark the re-scan could find: they count as found.  Marks that
        // were written must be found on the devices.
        if (m_MarkBadResult != 2 && (!m_bNewBadBlocksWritten || m_bReadDone))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        m_bReadDone = false;
        const uint32_t active = ActiveMask();
        uint32_t changed = 0;
        for (uint32_t b = 0; b < m_DevBlocks; ++b) {
            const uint32_t d = uint32_t(m_SecondaryBadBlockInfo_p[b] ^ m_PrimaryBadBlockInfo_p[b]) & active;
            if (d) {
                LogF("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", int(b),
                     unsigned(m_PrimaryBadBlockInfo_p[b]), unsigned(m_SecondaryBadBlockInfo_p[b]));
                changed |= d;
            }
        }
        if (changed) MisCompare(DEV_OP_OTHER, uint8_t(changed), 0, 0);
    }

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_BadBlockInfoAtStart;
    m_BadBlockInfoAtStart = nullptr;
    std::memset(m_MarkPageData, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NumBlocksToMark, m_BlocksToMark);
    m_MarkBadResult = 2;

    CeSet(1);
    m_NandApi_p->PinSet(kPinWP, 0);
    hw::SoftPause(1000);
    m_pFlashApi->PinDriversEnable(false);
    m_pFlashApi->SupplyASet(0, false);
    m_pFlashApi->SupplyParamSet(0, false);
    m_pFlashApi->SupplyBSet(0, true);
    if (m_NandApi_p->SpeedUpInstalled()) m_NandApi_p->HR_Reset();
    return 0;
}
