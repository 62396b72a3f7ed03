// Erase: the whole device block by block, or the blocks behind the scheme's
// logical blocks.
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

// Erases either every block of each die by its own number, or the blocks the scheme maps its
// logical blocks to; a die option or the scheme itself selects the second route. Both routes hand
// each block to EraseBlock, which sends the erase, tells m_Guard about it and polls the status.
// Devices with bit 0x8 of NandOptions2 are reset once at the end of the run, the others after each
// block.
int StdNand::Erase() {
    RequireInit(__LINE__);
    SwitchToDie(0, nullptr);
    if ((m_pDevParms->DieOptions & 0x1) || m_bb_mgr_p->NeedBBMStyleErase()) return EraseUsingBBM();
    return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
    dbgprintf("StdNand::EraseFullDevice()\n");
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    CeSet(1);
    int r = 0;
    for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t b = m_pDieInfo[d].FirstBlock; b <= m_pDieInfo[d].LastBlock && r == 0; ++b) {
            // Blocks beyond the scheme's program range are erased whatever
            // the host's range says.
            if (b < n && !m_pFlashApi->SectorSelGet(0, uint32_t(b + m_BlockOffset))) continue;
            if (m_pFlashApi->SysEvtChk()) {
                r = 1;
                break;
            }
            bool parked[4] = {false, false, false, false};
            bool anyParked = false;
            // With handling type 0 no socket is parked, and bad blocks are erased like the rest.
            if (m_BBHandlingType != 0) {
                for (int s = 0; s < 4; ++s)
                    if (IsBlockBad(uint32_t(s), b) && m_pFlashApi->SocketStateGet(uint16_t(4 - s)) == 1) {
                        // The host numbers sockets the other way round: s = 0 is its socket 4 and
                        // s = 3 its socket 1. Only sockets in state 1 are parked, so setting 1
                        // again after the erase restores exactly what was there.
                        m_pFlashApi->SocketStateSet(4, uint8_t(4 - s));
                        parked[s] = anyParked = true;
                    }
            }
            uint32_t dieBlocks[4];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            // No scheme mapping applies on this route, so m_Guard is told the same block number
            // for every socket.
            uint32_t phys[4] = {b, b, b, b};
            const int e = EraseBlock(b, dieBlocks, phys);
            // The parked sockets are still in the job.
            if (e && !anyParked) r = e;
            for (int s = 0; s < 4; ++s)
                if (parked[s]) m_pFlashApi->SocketStateSet(1, uint8_t(4 - s));
        }
    }
    if ((m_pDevParms->NandOptions2 & 0x8) && ResetDevice()) r = OP_ERASE_FAILED;
    SwitchToDie(0, nullptr);
    return r;
}

int StdNand::EraseUsingBBM() {
    dbgprintf("StdNand::EraseUsingBBM()\n");
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    CeSet(0);
    int r = 0;
    for (uint32_t l = 0; l < n && r == 0; ++l) {
        if (!m_pFlashApi->SectorSelGet(0, uint32_t(l + m_BlockOffset))) continue;
        if (m_pFlashApi->SysEvtChk()) {
            r = 1;
            break;
        }
        uint32_t phys[4], dieBlocks[4], dieIdx[4];
        BlockNumTranslate(l, phys, dieBlocks, dieIdx);
        // The guard lives for one pass of the loop, so it ends on the continue below as well as
        // after the last die.
        NoBlockGuard guard(*this, phys, dieBlocks);
        if (guard.AllMissing()) continue;
        for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
            if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
            if (EraseBlock(l, dieBlocks, phys)) r = OP_ERASE_FAILED;
        }
    }
    if ((m_pDevParms->NandOptions2 & 0x8) && ResetDevice()) r = OP_ERASE_FAILED;
    return r;
}

// Polls the status of an erase: ready, not write-protected and no fail bit;
// the sockets that do not show it within polls reads.
uint16_t StdNand::EraseStatusWait(uint32_t polls) {
    Cmd(kCmdStatus);
    ExpectSet(uint16_t(m_ReadyBitMask | 0x80));
    // Bits set in the mask are left out of the compare. With a ready bit of 0x40 the expected
    // status is 0xC0 and only bits 0xC1 count: 0xC0 passes, while 0x80 (busy) and 0xC1 (failed) do
    // not.
    CmpMaskSet(uint16_t(~(m_ReadyBitMask | 0x81)));
    const uint32_t active = ActiveMask();
    uint16_t m = 0;
    for (uint32_t i = 0; i < polls; ++i) {
        // A set fail bit keeps mismatching just as a busy device does, so a failed erase uses up
        // all the polls before its socket is reported.
        m = uint16_t(GangRead() & active);
        if (m == 0) break;
        hw::SoftPause(100);
    }
    return m;
}

int StdNand::EraseBlock(uint32_t block, uint32_t* dieBlocks, uint32_t* phys) {
    const uint32_t polls = m_pDevParms->EraseTimeout;
    CePulse();
    if (BlkAddSet(kCmdErase, false, block, dieBlocks, 0, m_read_timeout, true)) return OP_ERASE_FAILED;
    Cmd(kCmdEraseConfirm);
    hw::SoftPause(10);
    // The sockets that took the erase may be programmed again.
    if (phys) {
        const uint32_t active = SocketsOn();  // the host's view: no bus cycle
        for (int s = 0; s < 4; ++s)
            if (active & (1u << s)) m_Guard.Erased(s, phys[s]);
    }
    const uint16_t expect = uint16_t(m_ReadyBitMask | 0x80);
    const uint16_t m = EraseStatusWait(polls);
    if (m) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, DUT4=#%d\n",
                  int(block), int(dieBlocks[0]), int(dieBlocks[1]), int(dieBlocks[2]), int(dieBlocks[3]));
        // If MisCompare answers other than 0, the job goes on and this block counts as done,
        // although some sockets failed.
        if (MisCompare(DEV_OP_ERASE, uint8_t(m), block << 12, expect) == 0) return OP_ERASE_FAILED;
    }
    if (!(m_pDevParms->NandOptions2 & 0x8) && ResetDie()) return OP_ERASE_FAILED;
    return 0;
}
