// Blank check: every page of every selected block reads erased on every
// socket, on the processor-driven bus or on the state machine.
#include "HostMem.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

// Finds any bit that does not read as erased, by one of two routes with the same outline: walk the
// scheme's blocks, pass over those the host did not select, stop on a host event and compare the
// pages under m_BBMarkCompMask. A mismatch goes to MisCompare as a mask of sockets, and only its
// answer 0 ends the run as failed. In disturb mode the scheme's data first narrows the sockets for
// each block, and the full set is put back before the next one. The OTP check and the closing
// reset here run only while the result is still 0.
int StdNand::BlankCheck() {
    RequireInit(__LINE__);
    SwitchToDie(0, nullptr);
    int r = StdPath() ? BlankCheck_Std() : BlankCheck_SM();
    if (r == 0 && m_pOtpInfo) r = BlankCheckOTP();
    if (r == 0 && ResetDevice()) r = OP_BLANK_FAILED;
    return r;
}

// Disturb mode: the scheme's page data of the block's first page says which
// sockets take part; the others are parked for the block.  Answers the
// sockets taking part, 0 when none does and the block is skipped.
uint8_t StdNand::DisturbBlockSockets(uint32_t b, ImagePageInfo& w) {
    // The first factor is widened so that the whole product is 64 bits. With 64 pages of 2112
    // bytes, block 40000 starts at 5,406,720,000, which is past 32 bits: beg_addr_hi becomes 1 and
    // beg_addr 1,111,752,704.
    const uint64_t pos = uint64_t(b) * m_PagesPerBlock * m_PageBytes;
    w.first_block = b;
    w.beg_addr = uint32_t(pos);
    w.beg_addr_hi = uint32_t(pos >> 32);
    DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(b, 0, mode, data, w);
    const uint8_t live = uint8_t(CheckDutlife(mode, data) & 0xF);
    // Sockets change state only for a partial mask; 0 and 0xF leave them alone. If the narrowing
    // fails, all are put back here, because the callers skip a block answered with 0 before they
    // reach their own restore.
    if (live != 0 && live != 0xF && !SetDutsState(live)) {
        SetDutsState(0xFF);
        return 0;
    }
    return live;
}

int StdNand::BlankCheck_Std() {
    dbgprintf("StdNand::BlankCheck_Std()\n");
    const bool disturb = m_bb_mgr_p->BBMDisturbBlankCheck();
    // The scheme is asked for page 0 of each block: two pages are all it
    // may be handed, and the window says so.
    HostBuf dbuf(m_pFlashApi, disturb ? 2 * m_PageBytes : 0);
    if (disturb && !dbuf) Fail(553, __LINE__, "No Enough Memory!");
    ImagePageInfo w;
    if (disturb) MakeOwnWindow(w, dbuf.get(), 2 * m_PageBytes);

    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    SwitchToDie(0, nullptr);
    const uint32_t words = m_MainColumns + m_SpareColumns;
    CeSet(0);
    int r = 0;
    for (uint32_t b = 0; b < n && r == 0; ++b) {
        if (!m_pFlashApi->SectorSelGet(1, uint32_t(b + m_BlockOffset))) continue;
        if (m_pFlashApi->SysEvtChk()) {
            r = OP_STOPPED;
            break;
        }
        const uint8_t live = disturb ? DisturbBlockSockets(b, w) : uint8_t(0xF);
        if (live == 0) continue;
        uint32_t phys[4], dieBlocks[4], dieIdx[4];
        BlockNumTranslate(b, phys, dieBlocks, dieIdx);
        {
            // The inner braces end the guard's life before the disturb mode restore below, so the
            // two are undone in the reverse order of their setup.
            NoBlockGuard guard(*this, phys, dieBlocks);
            if (!guard.AllMissing()) {
                for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
                    if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
                    for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
                        if (TwoCmdRead()) {
                            if (BlkAddSet(kCmdRead, false, b, dieBlocks, p, m_read_timeout, false)) {
                                r = OP_BLANK_FAILED;
                                break;
                            }
                            Cmd(kCmdReadConfirm);
                            if (BusyWait(int(m_read_timeout), DEV_OP_OTHER, DeviceAddrCompute(b, p), true)) {
                                r = OP_BLANK_FAILED;
                                break;
                            }
                            // A bare read command, without an address, returns a NAND device that
                            // was last asked for its status to data output. The page data could
                            // not be read otherwise.
                            Cmd(kCmdRead);
                            hw::SoftPause(10);
                        } else if (BlkAddSet(kCmdRead, true, b, dieBlocks, p, m_read_timeout, false)) {
                            r = OP_BLANK_FAILED;
                            break;
                        }
                        CmpMaskSet(m_BBMarkCompMask);
                        ExpectSet(0xFFFF);
                        // The compare reads go out in chunks; a socket reported
                        // within a chunk leaves the rest of it.
                        uint16_t chunk[256];
                        // Each word read carries one mismatch bit per socket, and active drops the
                        // bits of sockets that are not taking part. It is read again after each
                        // report, since MisCompare may have changed the set.
                        uint32_t active = ActiveMask();
                        for (uint32_t done = 0; done < words && r == 0;) {
                            // The last chunk is cut to what is left: 2112 words go out as eight
                            // chunks of 256 and one of 64.
                            const uint32_t k = words - done < 256 ? words - done : 256;
                            hw::BusGet()->Read16Rep(m_NandApi_p->DataReg(), chunk, k);
                            for (uint32_t i = 0; i < k; ++i) {
                                const uint16_t m = uint16_t(chunk[i] & active);
                                if (!m) continue;
                                // done + i is the column inside the page: word 10 of the third
                                // chunk is 512 + 10 = 522. An answer other than 0 lets the same
                                // page go on for the remaining sockets.
                                if (MisCompare(DEV_OP_BLANKCHECK, uint8_t(m), DeviceAddrCompute(b, p) + done + i,
                                               0xFFFF) == 0) {
                                    r = OP_BLANK_FAILED;
                                    // This leaves only the chunk. The loops around it stop because
                                    // each of them tests r, so the socket restore and the final
                                    // reset still run.
                                    break;
                                }
                                active = ActiveMask();
                            }
                            done += k;
                        }
                    }
                }
            }
        }
        if (live != 0xF) SetDutsState(0xFF);
    }
    // A failed reset replaces any earlier result, OP_STOPPED included.
    if (ResetDevice()) r = OP_BLANK_FAILED;
    return r;
}

int StdNand::BlankCheck_SM() {
    dbgprintf("StdNand::BlankCheck_SM()\n");
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    const bool disturb = m_bb_mgr_p->BBMDisturbBlankCheck();
    HostBuf dbuf(m_pFlashApi, disturb ? 2 * m_PageBytes : 0);
    if (disturb && !dbuf) Fail(553, __LINE__, "No Enough Memory!");
    ImagePageInfo w;
    if (disturb) MakeOwnWindow(w, dbuf.get(), 2 * m_PageBytes);
    // m_VerifyStep must not be 0. A block of 128 pages gives 128 rounds of the page loop with a
    // step of 1 and 64 with a step of 2.
    const uint32_t pages = m_PagesPerBlock / m_VerifyStep;
    if (pages < m_PagesPerBlock)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", int(pages));

    // The stop request is tested first, so a stopped job does not reset the device. Returning here
    // is harmless to the switch mask, which has not been set yet.
    int r = m_pFlashApi->SysEvtChk() ? OP_STOPPED : (ResetDevice() ? OP_BLANK_FAILED : 0);
    if (r) return r;

    auto prepare = [&]() {
        (void)GangRead();
        CeSet(0);
        m_NandApi_p->SM_Clear();
        m_NandApi_p->SM_SetSwitchMask(2, 1);
        CmpMaskSet(m_BBMarkCompMask);
    };
    // The setup runs before the pattern is copied and again after it, so the block loop starts
    // from a cleared machine and the right masks whatever the copy left behind.
    prepare();
    {
        HostBuf ff(m_pFlashApi, m_PageBytes + 10);
        if (!ff) Fail(553, __LINE__, "No Enough Memory!");
        ff.Fill(0xFF);
        // The all-ones page is loaded once and serves as the reference for every compare; the
        // block loop loads no data. Only m_PageBytes of the slightly larger buffer are copied.
        m_NandApi_p->CopyData2BRAM(ff.get(), false, m_PageBytes);
    }
    prepare();

    const uint32_t words = m_PageColumns;
    for (uint32_t b = 0; b < n && r == 0; ++b) {
        if (!m_pFlashApi->SectorSelGet(1, uint32_t(b + m_BlockOffset))) continue;
        if (m_pFlashApi->SysEvtChk()) {
            r = OP_STOPPED;
            break;
        }
        const uint8_t live = disturb ? DisturbBlockSockets(b, w) : uint8_t(0xF);
        if (live == 0) continue;
        uint32_t phys[4], dieBlocks[4], dieIdx[4];
        BlockNumTranslate(b, phys, dieBlocks, dieIdx);
        {
            NoBlockGuard guard(*this, phys, dieBlocks);
            if (!guard.AllMissing()) {
                for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
                    if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
                    for (uint32_t p = 0; p < pages; ++p) {
                        uint32_t addr[5];
                        GenerateDevAddr(dieBlocks, p, addr);
                        m_NandApi_p->SM_SetNandAddr(addr, false);
                        m_NandApi_p->SM_DataCompareBuff8(words, false, true);
                        // The machine gives one result for the whole page, with a bit per socket:
                        // 0x5 means that sockets 0 and 2 differ. The column is not known, so the
                        // report carries the address of the page's start, unlike the word-by-word
                        // route.
                        const uint8_t m = uint8_t(m_NandApi_p->SM_VerData_GetResult() & 0xF);
                        if (!m) continue;
                        dbgprintf("BlankCheck fail, blk %d, page %d\n", int(b), int(p));
                        if (MisCompare(DEV_OP_BLANKCHECK, m, DeviceAddrCompute(b, p), 0xFFFF) == 0) {
                            r = OP_BLANK_FAILED;
                            break;
                        }
                    }
                }
            }
        }
        if (live != 0xF) SetDutsState(0xFF);
    }
    // The block loop is left only by break or by its condition, never by return, so the switch
    // mask is taken back after a failure or a stop as well.
    m_NandApi_p->SM_ResetSwitchMask();
    if (ResetDevice()) r = OP_BLANK_FAILED;
    return r;
}
