// Writes to bad blocks: marks in the blocks a scheme declares bad, zero
// fills of known bad blocks, and the customer mark pattern of every page of
// the known bad blocks.  Each programs one socket at a time, so the other
// sockets, where the same block may be good, are never touched.
#include <initializer_list>

#include "HostMem.h"
#include "LM_Phapi.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

void StdNand::AddNewBadBlocksToTable(uint8_t* info) {
    const uint32_t active = ActiveMask();
    for (int s = 0; s < 4; ++s) {
        if (!(active & (1u << s))) continue;
        for (int i = 0; i < m_NumBlocksToMark[s]; ++i) {
            const uint32_t b = m_BlocksToMark[s][i];
            if (b < m_DevBlocks) info[b] = uint8_t(info[b] | (1u << s));
        }
    }
}

void StdNand::WriteNewBadBlocks() {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice()) Fail(553, __LINE__, "Unknown error calling ResetDie");
    const uint32_t active = ActiveMask();
    for (int s = 0; s < 4; ++s) {
        if (!(active & (1u << s))) continue;
        for (int i = 0; i < m_NumBlocksToMark[s]; ++i) {
            const uint32_t b = m_BlocksToMark[s][i];
            if (b >= m_DevBlocks) continue;
            if (m_BadBlockInfoAtStart && (m_BadBlockInfoAtStart[b] & (1u << s))) continue;
            dbgprintf("DUT%d-%d, ", s, int(b));
            uint32_t dieBlocks[4], dieIdx[4];
            BlockNumTranslate(b, nullptr, dieBlocks, dieIdx);
            for (uint32_t d = 0; d < NumDies(); ++d) {
                if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
                for (int p = 0; p < m_NumMarkPages; ++p) {
                    bool parked[4];
                    CeSet(1);
                    DisableAllDutsExcept(s, parked);
                    CeSet(0);
                    if (BlkAddSet(kCmdProgram, false, b, dieBlocks, uint32_t(p), m_pDevParms->ProgramTimeout,
                                  false) == 0) {
                        WritePageData(m_MarkPageData, m_PageColumns);
                        Cmd(kCmdProgConfirm);
                        hw::SoftPause(10);
                        BusyWait(int(m_pDevParms->ProgramTimeout), DEV_OP_PROGRAM,
                                 DeviceAddrCompute(b, uint32_t(p)), true);
                    }
                    CeSet(1);
                    EnableDutsExcept(s, parked);
                    CeSet(0);
                }
            }
        }
    }
    dbgprintf("\n");
    m_bNewBadBlocksWritten = true;
    if (ResetDevice()) Fail(553, __LINE__, "Unknown error calling ResetDie");
}

void StdNand::FillBadBlock() {
    HostBuf zeros(m_pFlashApi, m_PageBytes);
    if (!zeros) Fail(553, __LINE__, "No Enough Memory!");
    zeros.Fill(0x00);
    const bool eraseFirst = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros();
    for (uint32_t d = 0; d < NumDies(); ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t b = m_pDieInfo[d].FirstBlock; b <= m_pDieInfo[d].LastBlock; ++b) {
            const uint8_t badOn = uint8_t(m_PrimaryBadBlockInfo_p[b] & 0xF);
            if (!badOn) continue;
            uint32_t dieBlocks[4];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            if (eraseFirst) {
                // Only the sockets where the block is bad are erased: on the
                // others the same block may hold good data.
                if (SetDutsState(badOn)) {
                    if (BlkAddSet(kCmdErase, false, b, dieBlocks, 0, m_read_timeout, true) == 0) {
                        Cmd(kCmdEraseConfirm);
                        hw::SoftPause(100);
                        // The block is bad: its erase status is not judged,
                        // only waited for as long as an erase may take.
                        EraseStatusWait(m_pDevParms->EraseTimeout);
                    }
                }
                SetDutsState(0xFF);
            }
            for (int s = 0; s < 4; ++s) {
                if (!IsBlockBad(uint32_t(s), b)) continue;
                for (uint32_t page = 0; page < 2 && page < m_PagesPerBlock; ++page) {
                    PageProgramDut(s, b, dieBlocks, page, zeros.get(), m_PageColumns);
                    CePulse();
                }
            }
        }
    }
}

void StdNand::MarkBadBlock() {
    // The pattern's last byte must lie inside the page buffer.
    if (m_MainColumns != 2048 || m_PageBytes <= 2101)
        Fail(552, __LINE__, "MarkBadBlock() can only run with large page device!");
    HostBuf page(m_pFlashApi, m_PageBytes);
    if (!page) Fail(553, __LINE__, "No Enough Memory!");
    page.Fill(0xFF);
    // Byte 5 of each 16-byte quarter of the 64-byte spare area.
    for (uint32_t ofs : {2053u, 2069u, 2085u, 2101u}) page.get()[ofs] = 0x00;
    for (uint32_t d = 0; d < NumDies(); ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t b = m_pDieInfo[d].FirstBlock; b <= m_pDieInfo[d].LastBlock; ++b) {
            if (!(m_PrimaryBadBlockInfo_p[b] & 0xF)) continue;
            uint32_t dieBlocks[4];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            for (int s = 0; s < 4; ++s) {
                if (!IsBlockBad(uint32_t(s), b)) continue;
                for (uint32_t p = 0; p < m_PagesPerBlock; ++p)
                    PageProgramDut(s, b, dieBlocks, p, page.get(), m_PageColumns);
                CeSet(0);
            }
        }
    }
    page.Free();
    ResetDevice();
    CeSet(0);
}
