// Identity check: the host's IDCheck and the repeated safety check of the
// power-up.
#include <cstdio>
#include <cstring>

#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

void StdNand::IdCommand() {
    if (m_pDevParms->DieOptions & 0x2) {
        Cmd(kCmdId);
        m_NandApi_p->AddrCycle(0x00);
    }
    Cmd(kCmdId);
    m_NandApi_p->AddrCycle(0x00);
}

// "<head>1, 2, " with the operator's socket numbers (4 - s) in rising order.
void StdNand::LogSockets(const char* head, uint32_t mask) {
    char text[160];
    std::snprintf(text, sizeof text, "%s", head);
    for (int n = 1; n <= 4; ++n)
        if (mask & (1u << (4 - n))) {
            const size_t len = std::strlen(text);
            std::snprintf(text + len, sizeof text - len, "%d, ", n);
        }
    Log(text);
}

bool StdNand::IDCheck() {
    RequireInit(__LINE__);
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    bool result = true;
    for (uint32_t d = 0; d < NumDies() && result; ++d) {
        SwitchToDie(d, nullptr);
        CeSet(0);
        CmpMaskSet(m_BBMarkCompMask);
        IdCommand();
        struct { uint16_t expect; uint32_t addr; } reads[2 + kMaxExtraIDs];
        int n = 0;
        reads[n++] = {m_pDevParms->MakerId, 0};
        reads[n++] = {m_pDevParms->DeviceId, 0};
        for (uint32_t i = 0; i < m_NumExtraIDs; ++i) reads[n++] = {m_ExtraIDs[i], 0xED00 + i};
        // Consecutive reads after one identity command deliver the maker
        // byte, the device byte and then the extra bytes.
        for (int i = 0; i < n && result; ++i) {
            ExpectSet(reads[i].expect);
            const uint16_t m = uint16_t(GangRead() & 0xF);
            if (m && MisCompare(DEV_OP_IDCHECK, uint8_t(m), reads[i].addr, reads[i].expect) == 0)
                result = false;
        }
    }
    // The devices are reset however the check ended.
    if (ResetDevice()) result = false;
    return result;
}

bool StdNand::IDCheckLoop(int count) {
    LogF("StdNand::IDCheckLoop: count = %d", count);
    SwitchToDie(0, nullptr);
    bool stop = false;
    for (uint32_t d = 0; d < NumDies() && !stop; ++d) {
        SwitchToDie(d, nullptr);
        for (int i = 0; i < count && !stop; ++i) {
            CeSet(0);
            CmpMaskSet(m_BBMarkCompMask);
            IdCommand();
            // Alternate the idle level so a floating bus cannot repeat the
            // previous value.
            m_NandApi_p->SetDataPins((i & 1) ? 0x0000 : 0xFFFF, true);
            uint16_t expect = m_pDevParms->MakerId;
            ExpectSet(expect);
            uint16_t m = uint16_t(GangRead() & 0xF);
            if (m == 0) {
                expect = m_pDevParms->DeviceId;
                ExpectSet(expect);
                m = uint16_t(GangRead() & 0xF);
            }
            if (m) {
                if (MisCompare(DEV_OP_IDCHECK, uint8_t(m), 0, expect) == 0) stop = true;
                LogSockets("StdNand::IDCheckLoop(): failed on socket(s): ", m);
            }
            if ((m_pDevParms->NandOptions2 & 0x2) && ResetDie()) stop = true;
            CeSet(1);
        }
    }
    CeSet(1);
    if (ResetDevice()) stop = true;
    return !stop;
}
