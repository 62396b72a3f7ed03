// Verify: the processor-driven pass, the page compares and the bit-error
// allowances that every verify path shares.
#include "BigEndian.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

namespace {
int PopCount16(uint16_t v) {
    int n = 0;
    while (v) {
        v = uint16_t(v & (v - 1));
        ++n;
    }
    return n;
}
}  // namespace

uint8_t StdNand::QueryExpOnChipECCState(int block) {
    uint8_t v = uint8_t(m_bb_mgr_p->QueryExpOnChipECCState(block) ? 1 : 0);
    if (m_bHardwareECC) v = uint8_t(v | 0xF);
    return v;
}

int StdNand::Verify(ImagePageInfo& ipi) {
    RequireInit(__LINE__);
    SwitchToDie(0, nullptr);
    int r;
    if (StdPath())
        r = Verify_Std(ipi);
    else if (IsSupported(ALG_SUPPORT_HYPER_RUSH, nullptr) && ipi.page_mode == 4)
        r = PV_HR(ipi, DEV_OP_VERIFY);
    else
        r = Verify_SM(ipi);
    if (r == 0) {
        if (m_pOtpInfo) {
            r = VerifyOTP(ipi);
            if (r) return r;
        }
        if (ResetDevice()) r = OP_VERIFY_FAILED;
    }
    return r;
}

int StdNand::Verify_Std(ImagePageInfo& ipi) {
    dbgprintf("StdNand::Verify() blk %d to %d\n", int(ipi.first_block), int(ipi.first_block + ipi.num_blocks - 1));
    const int* op = m_pFlashApi->CurDevOpGet();
    const uint32_t n = (op && *op == 13) ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const uint64_t e = uint64_t(ipi.first_block) + ipi.num_blocks;
    const uint32_t end = e < n ? uint32_t(e) : n;
    CeSet(0);
    int r = 0;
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
        for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
            if (!CheckDieExist(d, dieIdx) || !SwitchToDie(d, dieIdx)) continue;
            if (VerifyBlock_Std(ipi, b, dieBlocks)) r = OP_VERIFY_FAILED;
        }
    }
    if (ResetDevice()) r = OP_VERIFY_FAILED;
    return r;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& ipi, uint32_t b, uint32_t* dieBlocks) {
    const uint32_t allowed = m_bb_mgr_p->ErrorBitsAllowedPerSector(int(b));
    m_ErrBitsPerPage = allowed < m_ErrBitsPerPage2 ? allowed : m_ErrBitsPerPage2;
    if (m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b)) < 0x0FFFFFFF) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        Fail(552, __LINE__, "TotallyErrorBitsAllowedInBlock not supported on QVI");
    }
    const uint32_t skip = QueryExpOnChipECCState(int(b)) ? m_SpareColumns : 0;
    int r = 0;
    for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
        const uint32_t n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        if (n > m_PageColumns)
            FailF(552, __LINE__, "%u words to verify in a page of %u", unsigned(n), unsigned(m_PageColumns));
        DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
        const uint8_t live = uint8_t(CheckDutlife(mode, data) & 0xF);
        if (live == 0) continue;
        if (live != 0xF && !SetDutsState(live)) {
            SetDutsState(0xFF);
            continue;
        }
        int setup = 0;
        if (TwoCmdRead()) {
            auto readSetup = [&]() {
                if (BlkAddSet(kCmdRead, false, b, dieBlocks, p, m_read_timeout, false)) return 1;
                Cmd(kCmdReadConfirm);
                return 0;
            };
            if (m_pDevParms->DieOptions & 0x40000000u) {
                hw::IrqGuard irq;
                setup = readSetup();
            } else {
                setup = readSetup();
            }
            if (!setup && BusyWait(int(m_read_timeout), DEV_OP_OTHER, DeviceAddrCompute(b, p), true)) setup = 1;
            if (!setup) {
                Cmd(kCmdRead);
                if (m_pDevParms->NandOptions & 0x10) Cmd(kCmdReadConfirm);
                hw::SoftPause(10);
            }
        } else {
            setup = BlkAddSet(kCmdRead, true, b, dieBlocks, p, m_read_timeout, false);
        }
        if (setup) {
            if (live != 0xF) SetDutsState(0xFF);
            return OP_CMD_FAILED;
        }
        const uint32_t words = n > skip ? n - skip : 0;
        for (auto& c : m_PageBitsCharged) c = 0;
        if (mode == BadBlockMgr::DATA_MODE_SHARED)
            r = PageVerifyGang(b, p, data[0], words);
        else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET)
            r = PageVerifySet(b, p, data, words);
        if (live != 0xF) SetDutsState(0xFF);
    }
    if (r == 0 && (m_pDevParms->NandOptions2 & 0x10)) {
        if (ResetDie()) return OP_VERIFY_FAILED;
        // The reset leaves CE# high; on a single die no die switch would
        // lower it again for the next block.
        CeSet(0);
    }
    return r;
}

int StdNand::PageVerifyGang(uint32_t b, uint32_t p, const uint8_t* data, uint32_t n) {
    CmpMaskSet(m_BBMarkCompMask);
    uint32_t out[4] = {0, 0, 0, 0};
    uint16_t mask;
    if (m_ErrBitsPerPage) {
        const int limit = int(m_ErrBitsPerPage);
        mask = m_DataWidth == 8 ? m_NandApi_p->DataCompareBuff8(data, n, limit, out)
                                : m_NandApi_p->DataCompareBuff16(data, n, limit, out);
        int counts[4];
        for (int s = 0; s < 4; ++s) counts[s] = int(out[s] >> 24);
        ProcessVerifyBitFail(b, p, 0, counts);
    } else {
        mask = m_DataWidth == 8 ? m_NandApi_p->DataCompareBuff8(data, n) : m_NandApi_p->DataCompareBuff16(data, n);
    }
    mask = uint16_t(mask & ActiveMask());
    if (!mask) return 0;
    const int left = MisCompare(DEV_OP_VERIFY, uint8_t(mask), DeviceAddrCompute(b, p), hw::Rd16(m_pExpDataReg));
    if (m_ErrBitsPerPage)
        for (int s = 0; s < 4; ++s)
            if (mask & (1u << s))
                LogF("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", s,
                     int(out[s] >> 24), int(out[s] & 0xFFFFFF), int(b), int(p));
    return left ? 0 : OP_VERIFY_FAILED;
}

int StdNand::PageVerifySet(uint32_t b, uint32_t p, uint8_t** data, uint32_t n) {
    // The read set-up's ready wait leaves the status mask in the register.
    CmpMaskSet(m_BBMarkCompMask);
    int c[4] = {0, 0, 0, 0};
    const hw::BusAddr modeReg = m_NandApi_p->NandModeReg();
    const uint16_t bitsMask = m_DataWidth == 8 ? 0xFF : 0xFFFF;
    for (uint32_t j = 0; j < n; ++j) {
        uint16_t expect[4] = {0, 0, 0, 0};
        for (int s = 0; s < 4; ++s) {
            if (!data[s]) continue;
            expect[s] = m_DataWidth == 8 ? data[s][j] : be::Get16(data[s] + 2 * j);
            hw::Wr16(m_NandApi_p->DutDataReg(s), expect[s]);
        }
        const uint16_t keepMode = hw::Rd16(modeReg);
        hw::Wr16(modeReg, uint16_t(keepMode | 0x8));
        const uint16_t mask = uint16_t(GangRead() & ActiveMask());
        hw::Wr16(modeReg, keepMode);
        for (int s = 0; s < 4; ++s) hw::Wr16(m_NandApi_p->DutDataReg(s), 0);
        if (!mask) continue;
        for (int s = 0; s < 4; ++s) {
            if (!(mask & (1u << s)) || c[s] > int(m_ErrBitsPerPage)) continue;
            const uint16_t got = hw::Rd16(m_DutReadReg[s]);
            c[s] += PopCount16(uint16_t((expect[s] ^ got) & bitsMask));
        }
        // A socket reported at an earlier word has left the job: its running
        // count must not report it again, at the wrong word, whenever
        // another socket mismatches later in the page.
        const uint32_t inJob = ActiveMask();
        int judged[4];
        for (int s = 0; s < 4; ++s) judged[s] = (inJob & (1u << s)) ? c[s] : 0;
        const uint16_t f = uint16_t(ProcessVerifyBitFail(b, p, 0, judged) & 0xF);
        if (!f) continue;
        if (m_ErrBitsPerPage)
            for (int s = 0; s < 4; ++s)
                if (f & (1u << s))
                    LogF("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", s, c[s],
                         int(j), int(b), int(p));
        if (MisCompare(DEV_OP_VERIFY, uint8_t(f), DeviceAddrCompute(b, p) + j, 0) == 0) return OP_VERIFY_FAILED;
    }
    return 0;
}

// The byte (or word) each socket delivered last.
void StdNand::GetDutsValue(uint16_t out[4]) {
    for (int s = 0; s < 4; ++s) {
        if (!m_DutReadReg[s]) m_DutReadReg[s] = m_pFlashApi->HWRegAddrGet(13 + s);
        out[s] = hw::Rd16(m_DutReadReg[s]);
    }
}

uint16_t StdNand::ProcessVerifyBitFail(uint32_t b, uint32_t p, uint16_t mask, const int* counts) {
    return JudgeBitErrors(b, p, mask, counts, counts ? 0 : hw::Rd32(m_NandApi_p->BitErrReg()));
}

// The machine paths hand in the bit-error register as it stood when the
// machine stopped (a reset after a failing socket clears the register).
uint16_t StdNand::JudgeBitErrors(uint32_t b, uint32_t p, uint16_t mask, const int* counts, uint32_t v) {
    uint16_t result;
    int n[4] = {0, 0, 0, 0};
    bool judge[4] = {false, false, false, false};
    if (counts) {
        result = 0;
        for (int s = 0; s < 4; ++s)
            if (counts[s] > 0) {
                judge[s] = true;
                n[s] = counts[s];
            }
    } else {
        if (v == 0) return mask;
        result = mask;
        for (int s = 0; s < 4; ++s)
            if ((mask & (1u << s)) && !(mask & (1u << (s + 4)))) {
                judge[s] = true;
                n[s] = int((v >> (4 * s)) & 0xF);
            }
    }
    for (int s = 0; s < 4; ++s) {
        if (!judge[s]) continue;
        // Running counts of one page are charged to the block's budget only
        // by what they grew since the last judgement.
        const uint32_t total = uint32_t(n[s]);
        const uint32_t delta = total > m_PageBitsCharged[s] ? total - m_PageBitsCharged[s] : 0;
        if (counts) m_PageBitsCharged[s] = total > m_PageBitsCharged[s] ? total : m_PageBitsCharged[s];
        const int skt = 4 - s;
        if (total <= m_ErrBitsPerPage && delta <= m_ErrBitsLeftInBlock[s]) {
            result = uint16_t(result & ~(1u << s));
            dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", int(b), int(p), skt, int(total));
        } else {
            result = uint16_t(result | (1u << s));
            LogF("Verify blk %d page %d - fail Skt%d (%d bit-errors)", int(b), int(p), skt, int(total));
        }
        if (m_ErrBitsLeftInBlock[s] >= delta) {
            m_ErrBitsLeftInBlock[s] -= delta;
        } else {
            LogF("Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)",
                 int(b), int(p), skt, int(total), int(m_ErrBitsLeftInBlock[s]));
            m_ErrBitsLeftInBlock[s] = 0;
        }
    }
    return result;
}
