// Socket, die and address primitives: block translation, die selection,
// socket parking, command and address cycles, status polls, resets, the
// single-socket page program and the socket failure report.
#include <cstdio>
#include <exception>

#include "LM_Phapi.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

namespace {
int PopCount4(uint32_t v) { return int(v & 1) + int((v >> 1) & 1) + int((v >> 2) & 1) + int((v >> 3) & 1); }
}  // namespace

uint32_t StdNand::ActiveMask() const { return LM_Phapi::ActiveDUTMaskGet() & 0xFu; }

void StdNand::CePulse() {
    CeSet(1);
    CeSet(0);
}

int StdNand::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t* dieBlock, uint32_t* dieIdx) {
    const bool inside = logical < m_bb_mgr_p->NumBlocksProgGet() || logical < m_bb_mgr_p->NumBlocksReadGet();
    uint32_t t[4];
    for (int s = 0; s < 4; ++s) {
        t[s] = (phys && !inside) ? phys[s] : logical;
        dieBlock[s] = t[s];
        if (dieIdx) dieIdx[s] = 0;
    }
    if (phys && inside) {
        m_bb_mgr_p->BlockNumTranslate(logical, t);
        // All ones is the scheme's "no block on this socket"; any other
        // value beyond the device would address a wrapped row.
        for (int s = 0; s < 4; ++s)
            if (t[s] != kNoBlock && t[s] >= m_DevBlocks)
                FailF(40, __LINE__, "logical block %u maps to block %u beyond the device on socket %d",
                      unsigned(logical), unsigned(t[s]), 4 - s);
    }
    const uint32_t dies = NumDies();
    for (int s = 0; s < 4; ++s) {
        if (phys) phys[s] = t[s];
        for (uint32_t j = 0; j < dies; ++j) {
            const NandDieInfo& d = m_pDieInfo[j];
            if (d.FirstBlock <= t[s] && t[s] <= d.LastBlock) {
                if (dieIdx) dieIdx[s] = j;
                dieBlock[s] = (m_pDevParms->DieOptions & 0x1000) ? t[s] - d.FirstBlock : t[s];
                break;
            }
        }
    }
    return 1;
}

int StdNand::SwitchToDie(uint32_t die, const uint32_t* dieIdx) {
    if (NumDies() <= 1) return 1;
    if (die >= NumDies()) FailF(552, __LINE__, "die %u not in the device", unsigned(die));
    CeSet(1);
    uint32_t keep = 0xFF;
    if (dieIdx) {
        keep = 0;
        for (int s = 0; s < 4; ++s)
            if (dieIdx[s] == die) keep |= 1u << s;
    }
    if (SetDutsState(keep) == 0) return 0;
    m_pinCE = m_pDieInfo[die].DieCePin;
    CeSet(0);
    m_pDevParms->DeviceId = uint16_t(m_pDieInfo[die].DieDeviceId & 0xFFFF);
    return 1;
}

int StdNand::CheckDieExist(uint32_t die, const uint32_t* dieIdx) {
    if (NumDies() <= 1 || !dieIdx) return 1;
    for (int s = 0; s < 4; ++s)
        if (dieIdx[s] == die) return 1;
    return 0;
}

int StdNand::SetDutsState(uint32_t mask) {
    // Sockets that have no block for the block in hand stay out of it.
    mask &= ~uint32_t(m_NoBlockMask);
    if (m_pDevParms->NandOptions2 & 0x20) m_NandApi_p->DataWrite(0x00FF);
    const uint32_t active = ActiveMask();
    int count = PopCount4(active);
    for (int s = 0; s < 4; ++s) {
        const uint32_t bit = 1u << s;
        const uint8_t n = uint8_t(4 - s);
        if ((active & bit) && !(mask & bit)) {
            if (m_pFlashApi->SocketStateSet(4, n) == 0) {
                m_ParkedDuts |= bit;
                --count;
                if (m_bLegacyAdapter) CePulse();
            }
        } else if ((mask & bit) && !(active & bit) && (m_ParkedDuts & bit)) {
            m_ParkedDuts &= ~bit;
            // A socket that failed meanwhile stays out of the job.
            if (m_pFlashApi->SocketStateSet(1, n) == 0) {
                ++count;
                if (m_bLegacyAdapter) CeSet(0);
            }
        }
    }
    return count > 0 ? 1 : 0;
}

void StdNand::SendAddressCycles(const uint32_t* dieBlocks, uint32_t page, bool rowOnly, uint32_t column) {
    uint16_t bytes[5][4];
    int n = 0;
    const int colCycles = m_AleStyle <= 1 ? 1 : 2;
    const int rowCycles = (m_AleStyle == 1 || m_AleStyle == 3 || m_AleStyle >= 5) ? 3 : 2;
    if (!rowOnly)
        for (int c = 0; c < colCycles; ++c, ++n)
            for (int s = 0; s < 4; ++s) bytes[n][s] = uint16_t((column >> (8 * c)) & 0xFF);
    for (int r = 0; r < rowCycles; ++r, ++n)
        for (int s = 0; s < 4; ++s) {
            const uint32_t row = dieBlocks[s] * m_PagesPerBlock + (page & 0xFFFF);
            bytes[n][s] = uint16_t((row >> (8 * r)) & 0xFF);
        }
    for (int i = 0; i < n; ++i) {
        if (m_pDevParms->NandOptions & 0x100) {
            hw::IrqGuard irq;
            for (int s = 0; s < 4; ++s) hw::Wr16(m_NandApi_p->DutDataReg(s), bytes[i][s]);
            const uint16_t keep = hw::Rd16(m_NandApi_p->DutSpecificReg());
            hw::Wr16(m_NandApi_p->DutSpecificReg(), 0xFFFF);
            m_NandApi_p->SetALE(true);
            m_NandApi_p->DataWrite(0);
            m_NandApi_p->SetALE(false);
            hw::Wr16(m_NandApi_p->DutSpecificReg(), keep);
            for (int s = 0; s < 4; ++s) hw::Wr16(m_NandApi_p->DutDataReg(s), 0);
        } else {
            m_NandApi_p->AddrWriteSet(bytes[i]);
        }
    }
}

int StdNand::BlkAddSet(uint8_t cmd, bool reissue, uint32_t block, const uint32_t* dieBlocks, uint32_t page,
                       uint32_t polls, bool rowOnly) {
    const uint32_t addr = DeviceAddrCompute(block, page);
    if (BusyWait(int(polls), DEV_OP_OTHER, addr, true)) return 1;
    if ((m_bResetBeforeProg && cmd == kCmdProgram) ||
        (m_bResetBeforeRead && (cmd == kCmdRead || cmd == kCmdReadConfirm))) {
        CePulse();
        Cmd(kCmdReset);
        if (BusyWait(int(m_reset_timeout), DEV_OP_OTHER, 0, true)) return 1;
    }
    if (m_AleStyle > 7) return 0;
    Cmd(cmd);
    if (m_pDevParms->NandOptions & 0x10000) CePulse();
    SendAddressCycles(dieBlocks, page, rowOnly);
    if (reissue) {
        if (BusyWait(int(polls), DEV_OP_OTHER, addr, true)) return 1;
        Cmd(cmd);
    }
    return 0;
}

int StdNand::BlkAddSetLogical(uint8_t cmd, bool reissue, uint32_t logical, uint32_t page, uint32_t polls,
                              bool rowOnly) {
    uint32_t phys[4], dieBlocks[4];
    BlockNumTranslate(logical, phys, dieBlocks, nullptr);
    return BlkAddSet(cmd, reissue, logical, dieBlocks, page, polls, rowOnly);
}

int StdNand::BusyWait(int polls, DEV_OP_E op, uint32_t addr, bool report) {
    ExpectSet(m_ReadyBitMask);
    CmpMaskSet(uint16_t(~m_ReadyBitMask));
    Cmd(kCmdStatus);
    if (polls <= 0) return 0;
    const uint32_t active = ActiveMask();
    uint16_t m = 0;
    for (int i = 0; i < polls; ++i) {
        m = uint16_t(GangRead() & active);
        if (m == 0) break;
        if (m_pDevParms->DieOptions & 0x2) Cmd(kCmdStatus);
        hw::SoftPause(10);
    }
    if (m && report && MisCompare(op, uint8_t(m), addr, 0) == 0) return 1;
    return 0;
}

int StdNand::ResetDie() {
    CePulse();
    Cmd(kCmdReset);
    if (BusyWait(int(m_reset_timeout), DEV_OP_OTHER, 0, true)) return 1;
    static const uint32_t kZero[4] = {0, 0, 0, 0};
    if (BlkAddSet(kCmdRead, true, 0, kZero, 0, m_read_timeout, false)) return 1;
    CeSet(1);
    return 0;
}

int StdNand::ResetDevice() {
    bool failed = false;
    for (uint32_t d = 0; d < NumDies() && !failed; ++d) {
        SwitchToDie(d, nullptr);
        failed = ResetDie() != 0;
    }
    SwitchToDie(0, nullptr);
    CeSet(1);
    return failed ? 1 : 0;
}

int StdNand::MisCompare(DEV_OP_E op, uint8_t mask, uint32_t addr, uint16_t data) {
    // Only the four socket bits mean anything to the host.
    mask &= 0x0F;
    if (mask == 0) return m_ParkedDuts ? 1 : 0;
    LM_Phapi::SocketFailStatusSet(op, mask, addr);
    const bool left = m_pFlashApi->SocketFailReport(op, mask, addr, data);
    if (m_ParkedDuts) return 1;
    return left ? 1 : 0;
}

void StdNand::DisableAllDutsExcept(int s, bool parked[4]) {
    for (int i = 0; i < 4; ++i) {
        parked[i] = false;
        if (i == s) continue;
        if (m_pFlashApi->SocketStateGet(uint16_t(4 - i)) == 1) {
            m_pFlashApi->SocketStateSet(4, uint8_t(4 - i));
            parked[i] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int s, const bool parked[4]) {
    for (int i = 0; i < 4; ++i)
        if (i != s && parked[i]) m_pFlashApi->SocketStateSet(1, uint8_t(4 - i));
}

void StdNand::WritePageData(const uint8_t* data, uint32_t words) {
    if (m_DataWidth == 8) {
        if (m_pDevParms->NandOptions & 0x10) {
            hw::IrqGuard irq;
            m_NandApi_p->DataWriteBuff8(data, words);
        } else {
            m_NandApi_p->DataWriteBuff8(data, words);
        }
    } else {
        m_NandApi_p->DataWriteBuff16(data, words);
    }
}

int StdNand::PageProgramDut(int s, uint32_t block, const uint32_t* dieBlocks, uint32_t page,
                            const uint8_t* data, uint32_t words) {
    bool parked[4];
    CeSet(1);
    DisableAllDutsExcept(s, parked);
    CePulse();
    int r = 0;
    if (BlkAddSet(kCmdProgram, false, block, dieBlocks, page, m_pDevParms->ProgramTimeout, false)) {
        r = 2;
    } else if (m_pFlashApi->SysEvtChk()) {
        r = 1;
    } else {
        WritePageData(data, words);
        Cmd(kCmdProgConfirm);
        hw::SoftPause(10);
        BusyWait(int(m_pDevParms->ProgramTimeout), DEV_OP_PROGRAM, DeviceAddrCompute(block, page), false);
    }
    EnableDutsExcept(s, parked);
    CePulse();
    return r;
}

uint8_t StdNand::CheckDutlife(DATA_MODE_E mode, uint8_t** data) {
    if (mode == BadBlockMgr::DATA_MODE_SHARED) return data[0] ? 0xFF : 0;
    uint8_t have = 0;
    for (int s = 0; s < 4; ++s)
        if (data[s]) have = uint8_t(have | (1u << s));
    if (have == 0) return 0;
    if (have == 0xF) return 0xFF;
    const uint8_t live = uint8_t(ActiveMask() & have);
    if (live == ActiveMask()) return 0xFF;
    return live;
}

bool StdNand::IsBlockBad(uint32_t s, uint32_t block) {
    if (block >= m_DevBlocks) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nBlockNum<m_DevBlocks");
    return (m_PrimaryBadBlockInfo_p[block] >> s) & 1;
}

void StdNand::GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t out[5]) {
    if (m_AleStyle > 7) return;
    for (int i = 0; i < 5; ++i) out[i] = 0;
    const int first = m_AleStyle <= 1 ? 1 : 2;
    for (int s = 0; s < 4; ++s) {
        const uint32_t row = dieBlocks[s] * m_PagesPerBlock + page;
        for (int r = 0; r < 3; ++r) out[first + r] |= ((row >> (8 * r)) & 0xFF) << (8 * s);
    }
}

// ---------------------------------------------------------------------------

StdNand::NoBlockGuard::NoBlockGuard(StdNand& n, uint32_t* phys, uint32_t* dieBlocks) : m_n(n), m_missing(0) {
    for (int s = 0; s < 4; ++s)
        if (phys[s] == kNoBlock) {
            m_missing = uint8_t(m_missing | (1u << s));
            dieBlocks[s] = 0;
        }
    if (m_missing) {
        m_n.m_NoBlockMask = m_missing;
        m_n.SetDutsState(0xFF);
    }
}

StdNand::NoBlockGuard::~NoBlockGuard() {
    if (!m_missing) return;
    m_n.m_NoBlockMask = 0;
    // Unwinding from the host's exception: the job is over, leave the sockets.
    if (std::uncaught_exceptions() == 0) m_n.SetDutsState(0xFF);
}

bool StdNand::NoBlockGuard::AllMissing() const {
    const uint32_t active = m_n.ActiveMask() | m_n.m_ParkedDuts;
    return m_missing && (active & ~uint32_t(m_missing) & 0xF) == 0;
}

// ---------------------------------------------------------------------------
// layout guard

void StdNand::GuardBlock(uint32_t owner, const uint32_t* phys) {
    m_GuardOwner = owner;
    for (int s = 0; s < 4; ++s) m_GuardPhys[s] = phys ? phys[s] : kNoBlock;
}

void StdNand::GuardOwnerName(uint32_t owner, char* out, size_t size) const {
    if (owner >= LayoutGuard::kPreProgBase && owner != LayoutGuard::kNone)
        std::snprintf(out, size, "pre-programmed block #%u", unsigned(owner - LayoutGuard::kPreProgBase));
    else
        std::snprintf(out, size, "logical block %u", unsigned(owner));
}

// The sockets switched on: those the page goes to.  Asked of the host, not
// of the socket-control register, so that the guard adds no bus cycle.
uint32_t StdNand::SocketsOn() const {
    uint32_t on = 0;
    for (int s = 0; s < 4; ++s)
        if (m_pFlashApi->SocketStateGet(uint16_t(4 - s)) == 1) on |= 1u << s;
    return on;
}

int StdNand::GuardPage(uint32_t block, uint32_t page) {
    const uint32_t active = SocketsOn();
    uint8_t clash = 0;
    for (int s = 0; s < 4; ++s) {
        if (!(active & (1u << s)) || m_GuardPhys[s] == kNoBlock) continue;
        uint32_t prev = LayoutGuard::kNone;
        const LayoutGuard::Verdict v = m_Guard.Check(s, m_GuardPhys[s], page, m_GuardOwner, prev);
        if (v == LayoutGuard::Verdict::Ok) continue;
        char mine[40], theirs[40];
        GuardOwnerName(m_GuardOwner, mine, sizeof mine);
        GuardOwnerName(prev, theirs, sizeof theirs);
        if (v == LayoutGuard::Verdict::OtherOwner)
            LogF("Skt%d: %s maps to physical block %u, already programmed with %s", 4 - s, mine,
                 unsigned(m_GuardPhys[s]), theirs);
        else
            LogF("Skt%d: page %u of physical block %u is programmed already (%s); %s would program it again",
                 4 - s, unsigned(page), unsigned(m_GuardPhys[s]), theirs, mine);
        clash = uint8_t(clash | (1u << s));
    }
    if (clash && MisCompare(DEV_OP_PROGRAM, clash, DeviceAddrCompute(block, page), 0) == 0) return -1;
    const uint32_t now = clash ? SocketsOn() : active;
    for (int s = 0; s < 4; ++s)
        if ((now & (1u << s)) && m_GuardPhys[s] != kNoBlock) m_Guard.Programmed(s, m_GuardPhys[s], page, m_GuardOwner);
    return now ? 1 : 0;
}
