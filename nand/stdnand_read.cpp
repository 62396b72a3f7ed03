// Read: the device in the socket the host reads from, page by page into one
// image window, on the processor-driven bus.
#include "BigEndian.h"
#include "LM_Phapi.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

int StdNand::Read(ImagePageInfo& ipi) {
    RequireInit(__LINE__);
    const uint32_t n = m_bb_mgr_p->NumBlocksReadGet();
    const uint64_t e = uint64_t(ipi.first_block) + ipi.num_blocks;
    const uint32_t end = e < n ? uint32_t(e) : n;
    dbgprintf("StdNand::Read()  blk %d to %d\n", int(ipi.first_block), int(end) - 1);
    m_bReadDone = true;
    SwitchToDie(0, nullptr);
    CeSet(0);
    uint16_t dut = 1;
    LM_Phapi::ActiveReadDUTGet(&dut);
    const int readSocket = (dut - 1) & 3;
    const uint32_t wordBytes = m_DataWidth / 8u;

    int r = 0;
    for (uint32_t b = ipi.first_block; b < end && r == 0; ++b) {
        if (m_pFlashApi->SysEvtChk()) {
            r = OP_STOPPED;
            break;
        }
        uint32_t phys[4], dieBlocks[4], dieIdx[4];
        BlockNumTranslate(b, phys, dieBlocks, dieIdx);
        // The socket read from has no block here: nothing to read.
        if (phys[readSocket] == kNoBlock) continue;
        for (int s = 0; s < 4; ++s)
            if (phys[s] == kNoBlock) dieBlocks[s] = 0;
        // Only the die holding the read socket's block can deliver its page.
        // Passing over a die that holds only other sockets' blocks would park
        // the read socket, and its data register would then overwrite the
        // page already read with values that are not the device's.
        for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
            if (d != dieIdx[readSocket]) continue;
            if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
            for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
                const uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
                uint8_t* dst = nullptr;
                m_bb_mgr_p->PageDataGetRead(b, p, dst, ipi);
                if (!dst) continue;
                // The page must land inside the window: a scheme may point
                // past its end (a page the image keeps outside the read
                // range), and the distance to the end is then negative.
                if (words > m_PageColumns || dst < ipi.beg_data_p || dst > ipi.end_data_p ||
                    uint64_t(ipi.end_data_p - dst) + 1 < uint64_t(words) * wordBytes)
                    FailF(40, __LINE__, "read page %u of block %u does not fit the window", unsigned(p),
                          unsigned(b));
                m_pFlashApi->ReadModeSet(1);
                if (TwoCmdRead()) {
                    if (BlkAddSet(kCmdRead, false, b, dieBlocks, p, m_read_timeout, false)) {
                        r = OP_READ_FAILED;
                        break;
                    }
                    Cmd(kCmdReadConfirm);
                    if (BusyWait(int(m_read_timeout), DEV_OP_OTHER, DeviceAddrCompute(b, p), true)) {
                        r = OP_READ_FAILED;
                        break;
                    }
                    Cmd(kCmdRead);
                    if (m_pDevParms->NandOptions & 0x10) Cmd(kCmdReadConfirm);
                    hw::SoftPause(10);
                } else if (BlkAddSet(kCmdRead, true, b, dieBlocks, p, m_read_timeout, false)) {
                    r = OP_READ_FAILED;
                    break;
                }
                m_pFlashApi->ReadModeSet(2);
                uint16_t chunk[256];
                for (uint32_t done = 0; done < words;) {
                    const uint32_t k = words - done < 256 ? words - done : 256;
                    hw::BusGet()->Read16Rep(m_NandApi_p->RawDataReg(), chunk, k);
                    for (uint32_t i = 0; i < k; ++i) {
                        if (wordBytes == 1)
                            dst[done + i] = uint8_t(chunk[i]);
                        else
                            be::Put16(dst + 2 * (done + i), chunk[i]);
                    }
                    done += k;
                }
            }
        }
    }
    if (r == 0 && m_pOtpInfo) r = ReadOTP(ipi);
    m_pFlashApi->ReadModeSet(1);
    if (ResetDevice()) r = OP_READ_FAILED;
    m_pFlashApi->ReadModeSet(2);
    if (r == 0) m_bb_mgr_p->NewImageDataNotify();
    return r;
}
