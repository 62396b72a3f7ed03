// The one-time-programmable area of devices that have one: the image
// carries each OTP sector as an ordinary sector of the device's sector
// layout, and the definition's OTP record names the sector, the device
// block, page and column where it lives and the commands that reach it.
// The operations run after the main pass of Program, Verify, Read and
// BlankCheck has ended well.
#include "BigEndian.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

namespace {
// The sector-group list of a 64-bit definition ends with an empty group;
// the bound only keeps a definition without one from running away.
constexpr int kMaxSectorGroups = 256;
}  // namespace

int StdNand::ProgramOTP(ImagePageInfo& ipi) { return OtpPass(OtpOp::Program, &ipi); }
int StdNand::VerifyOTP(ImagePageInfo& ipi) { return OtpPass(OtpOp::Verify, &ipi); }
int StdNand::ReadOTP(ImagePageInfo& ipi) { return OtpPass(OtpOp::Read, &ipi); }
int StdNand::BlankCheckOTP() { return OtpPass(OtpOp::Blank, nullptr); }

// Start and size of a sector of the device's layout, in bus words.
bool StdNand::OtpSectorSpan(uint32_t sector, uint64_t& start, uint64_t& size) const {
    if (m_pDevSectors) {
        if (sector >= m_NumDevSectors) return false;
        const DEVSECTOR& s = m_pDevSectors[sector];
        if (s.Last < s.First) return false;
        start = s.First;
        size = uint64_t(s.Last) - s.First + 1;
        return true;
    }
    const DEVSECTORGROUP* g = m_pDevSectorGroups;
    if (!g) return false;
    uint64_t base = 0;
    uint64_t first = 0;
    for (int i = 0; i < kMaxSectorGroups && g[i].NumSectors && g[i].SectorSize; ++i) {
        if (sector < first + g[i].NumSectors) {
            start = base + (sector - first) * uint64_t(g[i].SectorSize);
            size = g[i].SectorSize;
            return true;
        }
        base += uint64_t(g[i].SectorSize) * g[i].NumSectors;
        first += g[i].NumSectors;
    }
    return false;
}

int StdNand::OtpPass(OtpOp op, ImagePageInfo* ipi) {
    const NAND_OTP_Info* otp = m_pOtpInfo;
    if (!otp || otp->NumOtpSectors == 0) return 0;
    if (!otp->Entries) Fail(552, __LINE__, "OTP record without entries");
    if (otp->NumEntryCmds > sizeof otp->EntryCmds) Fail(552, __LINE__, "OTP record with too many entry commands");
    if (op == OtpOp::Blank) dbgprintf("StdNand::BlankCheckOTP()\n");
    int r = 0;
    for (uint32_t i = 0; i < otp->NumOtpSectors && r == 0; ++i) r = OtpEntry(op, ipi, i);
    if (op == OtpOp::Blank) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return r;
}

int StdNand::OtpEntry(OtpOp op, ImagePageInfo* ipi, uint32_t i) {
    const NAND_OTP_Info& otp = *m_pOtpInfo;
    const NAND_OTP_Entry& e = otp.Entries[i];
    const bool selected = m_pFlashApi->SectorSelGet(1, uint32_t(e.SectorNumber + m_BlockOffset));
    if (op == OtpOp::Blank) {
        if (!selected && !m_bForceOTPBlankCheck) return 0;
    } else {
        const uint64_t winEnd = uint64_t(ipi->first_block) + ipi->num_blocks;
        if (e.SectorNumber < ipi->first_block || e.SectorNumber >= winEnd || !selected) return 0;
    }
    int failRes = OP_BLANK_FAILED;
    switch (op) {
        case OtpOp::Program:
            dbgprintf("StdNand::ProgramOTP() sector #%d\n", int(i));
            failRes = OP_PROGRAM_FAILED;
            break;
        case OtpOp::Verify:
            dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", int(i));
            failRes = OP_VERIFY_FAILED;
            break;
        case OtpOp::Read:
            dbgprintf("StdNand::ReadOTP() sector #%d\n", int(i));
            failRes = OP_READ_FAILED;
            break;
        case OtpOp::Blank: break;
    }

    // The sector must be a piece of its page, and of the window it is taken
    // from or put into.
    uint64_t start = 0, size = 0;
    if (!OtpSectorSpan(e.SectorNumber, start, size))
        FailF(552, __LINE__, "OTP sector %u is not in the device's sector layout", unsigned(e.SectorNumber));
    if (e.Block >= m_DevBlocks || e.Column >= m_PageColumns || size > m_PageColumns - e.Column)
        FailF(552, __LINE__, "OTP sector %u does not fit block %u page %u column %u", unsigned(i),
              unsigned(e.Block), unsigned(e.Page), unsigned(e.Column));
    const uint32_t words = uint32_t(size);
    const uint32_t wordBytes = m_DataWidth / 8u;
    uint8_t* win = nullptr;
    if (ipi) {
        uint64_t first = 0, firstSize = 0;
        const uint64_t winBytes = ipi->beg_data_p && ipi->end_data_p >= ipi->beg_data_p
                                      ? uint64_t(ipi->end_data_p - ipi->beg_data_p) + 1
                                      : 0;
        if (!OtpSectorSpan(ipi->first_block, first, firstSize) || start < first ||
            (start - first) * wordBytes + uint64_t(words) * wordBytes > winBytes)
            FailF(40, __LINE__, "OTP sector %u does not fit the window", unsigned(i));
        win = ipi->beg_data_p + (start - first) * wordBytes;
    }

    uint32_t dieBlocks[4], dieIdx[4];
    BlockNumTranslate(e.Block, nullptr, dieBlocks, dieIdx);
    const uint32_t base = (DeviceAddrCompute(dieBlocks[0], e.Page)) + e.Column;
    for (uint32_t d = 0; d < NumDies(); ++d) {
        if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
        CeSet(0);
        if (ResetDie()) return failRes;
        if (op == OtpOp::Read && i == 0) m_pFlashApi->DelayUS(50000);
        CeSet(0);
        for (uint32_t k = 0; k < otp.NumEntryCmds; ++k) Cmd(otp.EntryCmds[k]);
        Cmd(op == OtpOp::Program ? kCmdProgram : kCmdRead);
        if (m_pDevParms->NandOptions & 0x10000) CePulse();
        SendAddressCycles(dieBlocks, e.Page & 0xFFFF, false, e.Column);
        if (op == OtpOp::Program) {
            WritePageData(win, words);
            if (otp.OtpFlags & 0x2) Cmd(otp.ProgConfirmCmd);
        } else if (otp.OtpFlags & 0x1) {
            Cmd(otp.ConfirmCmd);
        }
        CeSet(0);
        m_pFlashApi->DelayMS(5);

        if (op == OtpOp::Program) {
            // The wait is the device's time to program; its status then says
            // whether the OTP page took the data.
            ProgStatusExpect();
            Cmd(kCmdStatus);
            const uint32_t active = ActiveMask();
            uint16_t m = 0;
            for (uint32_t k = 0; k < m_pDevParms->ProgramTimeout; ++k) {
                m = uint16_t(GangRead() & active);
                if (!m) break;
                if (m_pDevParms->DieOptions & 0x2) Cmd(kCmdStatus);
                hw::SoftPause(10);
            }
            if (m && MisCompare(DEV_OP_PROGRAM, uint8_t(m), base, uint16_t(m_ReadyBitMask | 0x80)) == 0)
                return failRes;
        } else if (op == OtpOp::Read) {
            uint16_t chunk[256];
            for (uint32_t done = 0; done < words;) {
                const uint32_t k = words - done < 256 ? words - done : 256;
                hw::BusGet()->Read16Rep(m_NandApi_p->RawDataReg(), chunk, k);
                for (uint32_t j = 0; j < k; ++j) {
                    if (wordBytes == 1)
                        win[done + j] = uint8_t(chunk[j]);
                    else
                        be::Put16(win + 2 * (done + j), chunk[j]);
                }
                done += k;
            }
        } else {
            CmpMaskSet(m_BBMarkCompMask);
            const bool verify = op == OtpOp::Verify;
            if (!verify) ExpectSet(0xFFFF);
            for (uint32_t k = 0; k < words; ++k) {
                const uint16_t expect =
                    verify ? (wordBytes == 1 ? win[k] : be::Get16(win + 2 * k)) : uint16_t(0xFFFF);
                if (verify) ExpectSet(expect);
                const uint8_t m = uint8_t(GangRead() & ActiveMask());
                if (!m) continue;
                if (MisCompare(verify ? DEV_OP_VERIFY : DEV_OP_BLANKCHECK, m, base + k, expect) == 0)
                    return failRes;
            }
        }
    }
    return 0;
}
