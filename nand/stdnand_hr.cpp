// The Hyper-Rush window transfer: the host's image-stream loader writes the
// window's image straight into the page RAM, 512-byte sector by sector, and
// the state machine programs or compares each page from there.  The
// processor keeps the loader one page ahead of the machine, writes each
// page's address block, starts the machine and collects its results.
//
// The page RAM is a ring of 0x4800 bytes that the loader and the machine
// both wrap around.  Every byte of the window passes the loader in order,
// so a page that is not programmed (a block outside the host's range, a
// block no socket has, the rest of a window after the job ran out of
// sockets) is still taken from the ring, or the pages after it would be
// programmed with the wrong data.
#include <algorithm>
#include <cstring>

#include "HostMem.h"
#include "LM_Phapi.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

namespace {
constexpr uint8_t kPseudoFill = 0xDE;
constexpr uint32_t kSector = 512;
constexpr uint32_t kMaxSectorsPerLoad = 64;  // six bits of the loader's count
}  // namespace

// Fill levels of one pass, in bytes from the start of the pass's ring
// position: what the loader has put into the page RAM, what the machine
// will have taken once the current and the next page are used, and what it
// has taken.
struct StdNand::HrFill {
    uint64_t loaded = 0;
    uint64_t needed = 0;
    uint32_t sectors = 0;   // sectors loaded by this pass
    uint64_t bramAddr = 0;  // page-RAM address of the current page, unwrapped
    uint32_t Ram() const { return uint32_t(bramAddr % NANDHardwareAPI::HR_PAGE_RAM_SIZE); }
};

void StdNand::HrNeed(HrFill& f, uint64_t upto) {
    if (f.needed < upto) f.needed = upto;
    HrRefill(f);
}

void StdNand::HrRefill(HrFill& f) {
    while (f.loaded < f.needed) {
        uint64_t n = (f.needed - f.loaded + kSector - 1) / kSector;
        if (n == 0) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nNumPages_MS > 0");
        if (n > kMaxSectorsPerLoad) n = kMaxSectorsPerLoad;
        m_NandApi_p->SD_MassStorageWaitDone();
        m_NandApi_p->SD_MassStorageLoad(int(n));
        f.loaded += kSector * n;
        f.sectors += uint32_t(n);
    }
}

int StdNand::HR_Seek(uint64_t position, HrFill& f) {
    m_NandApi_p->SD_MassStorageWaitDone();
    uint32_t state[2] = {0, 1}, pos[2] = {0, 0}, extra[2] = {0, 0};
    m_pFlashApi->MassStorageCmd(1, state, pos, extra);
    if (state[0] != 0 || state[1] != 1) Fail(552, __LINE__, nullptr);
    if (((uint64_t(pos[0]) << 32) | pos[1]) != position) {
        dbgprintf("StdNand::PV_HR: runnning Seek\n");
        state[0] = 0;
        state[1] = 1;
        pos[0] = uint32_t(position >> 32);
        pos[1] = uint32_t(position);
        extra[0] = extra[1] = 0;
        if (!m_pFlashApi->MassStorageCmd(3, state, pos, extra)) Fail(689, __LINE__, nullptr);
    }
    // The loader has fetched 0x2000 bytes ahead; they lie below the address
    // it is armed at, in the half it fills next.
    f = HrFill{};
    f.loaded = 0x2000;
    if (m_NandApi_p->HR_MassStorageGetCurrentBRAMBuffer() == 1) {
        f.loaded += 0x2000;
        f.needed += 0x2000;
        f.bramAddr += 0x2000;
    }
    m_NandApi_p->SD_MassStorageWaitDone();
    m_NandApi_p->HR_MassStorageSetAddrWrapMode(1);
    m_NandApi_p->HR_MassStorageSetBRAMAddr(uint32_t(f.loaded));
    return 1;
}

// Pages taken from the ring without a device operation: loaded, read out
// into a scratch page (the length registers see them as for a page the
// machine used) and passed.  The host's window is not written.
void StdNand::HrDrainPages(HrFill& f, uint32_t pages, uint8_t* scratch) {
    for (uint32_t i = 0; i < pages; ++i) {
        HrNeed(f, f.bramAddr + m_PageBytes);
        m_NandApi_p->HR_CopyBRAMBuffer(scratch, m_PageBytes, f.Ram(), true);
        f.bramAddr += m_PageBytes;
    }
}

void StdNand::CreatePseudoImagePageInfo(ImagePageInfo& w, uint8_t* buf, uint32_t block, uint32_t page) {
    if (!buf) ExcErrorMsg(32, __LINE__, kFile, "assert failed: impi.beg_data_p != NULL");
    std::memset(buf, kPseudoFill, m_PageBytes);
    std::memset(&w, 0, sizeof w);
    const uint64_t pos = uint64_t(m_PageBytes) * (uint64_t(block) * m_PagesPerBlock + page);
    w.beg_data_p = buf;
    w.end_data_p = buf + m_PageBytes - 1;
    w.beg_addr = uint32_t(pos);
    w.beg_addr_hi = uint32_t(pos >> 32);
    w.beg_addr64_hi = uint32_t(pos >> 32);
    w.beg_addr64_lo = uint32_t(pos);
    w.first_block = block;
    w.num_blocks = 1;
    w.page_mode = 1;
    w.host14 = 0;
    w.host15 = 1;
    w.host16 = 1;
    w.host18 = 1;
    w.host1A = 0;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", int(block), int(page), unsigned(pos));
}

// The device receives the stream, not the window: a scheme that writes
// into its window for a page (its own spare bytes, a code) would have that
// lost, so a scheme that touched the one-page window it was handed cannot
// run with the stream.
void StdNand::CheckPseudoImagePageInfo(const ImagePageInfo& w) const {
    for (uint32_t i = 0; i < m_PageBytes; ++i)
        if (w.beg_data_p[i] != kPseudoFill) Fail(552, __LINE__, "HR not compatible with this BBM\n");
}

int StdNand::PV_HR(ImagePageInfo& ipi, DEV_OP_E op) {
    int failRes = 0;
    const char* name = nullptr;
    switch (op) {
        case DEV_OP_PROGRAM: failRes = OP_PROGRAM_FAILED; name = "Program"; break;
        case DEV_OP_VERIFY: failRes = OP_VERIFY_FAILED; name = "Verify "; break;
        case DEV_OP_BLANKCHECK: failRes = OP_VERIFY_FAILED; name = "Blank  "; break;
        default: ExcErrorMsg(32, __LINE__, kFile, "assert failed: false");
    }
    const bool program = op == DEV_OP_PROGRAM;
    const int* cur = m_pFlashApi->CurDevOpGet();
    const uint32_t limit =
        (cur && *cur == 13) ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const uint64_t windowEnd = uint64_t(ipi.first_block) + ipi.num_blocks;
    const uint32_t end = windowEnd < limit ? uint32_t(windowEnd) : limit;
    dbgprintf("StdNand::PV_HR runs blk %d to %d\n", int(ipi.first_block), int(end) - 1);
    // The ring holds the page in the machine, the one being started and the
    // loader's read-ahead.
    if (3 * m_PageBytes + kSector > NANDHardwareAPI::HR_PAGE_RAM_SIZE)
        FailF(552, __LINE__, "%u-byte pages do not fit the Hyper-Rush page RAM", unsigned(m_PageBytes));
    if (NumDies() > 1) Fail(552, __LINE__, "Hyper-Rush transfer of a multi-die device");

    const uint64_t position = ipi.Position();
    const bool newPosition = position != m_HRLastWindowPos;
    const uint64_t windowPos = (uint64_t(ipi.beg_addr_hi) << 32) | ipi.beg_addr;
    HrFill f;
    HR_Seek(position, f);
    // Ring position of the window's end.
    const uint64_t streamEnd = f.bramAddr + (windowEnd - ipi.first_block) * m_PagesPerBlock * uint64_t(m_PageBytes);

    HostBuf scratch(m_pFlashApi, m_PageBytes);
    HostBuf pseudo(m_pFlashApi, m_PageBytes);
    if (!scratch || !pseudo) Fail(553, __LINE__, "No Enough Memory!");

    int r = ResetDevice() ? failRes : 0;
    CeSet(0);
    if (r == 0 && m_pFlashApi->SysEvtChk()) r = OP_STOPPED;
    if (ipi.first_block < end) dbgprintf("StdNand::%s_HR() blk %d to %d\n", name, int(ipi.first_block), int(end) - 1);
    m_NandApi_p->SM_Clear();
    m_bSmInFlight = false;
    // The stream pass has its own verify; the machine only programs.
    m_NandApi_p->SM_SetInterleavedVerify(false);
    bool buffer = false;
    bool noneLeft = false;
    auto collect = [&]() { return program ? MachineProgResult() : MachineVerResult(); };

    uint32_t b = ipi.first_block;
    uint32_t pagesLeftInBlock = 0;  // of the block the loop stopped in
    for (; b < end && r == 0 && !noneLeft; ++b) {
        if (m_pFlashApi->SysEvtChk()) {
            r = OP_STOPPED;
            break;
        }
        if (!m_pFlashApi->SectorSelGet(1, uint32_t(b + m_BlockOffset))) {
            HrDrainPages(f, m_PagesPerBlock, scratch.get());
            continue;
        }
        uint32_t skip = 0;
        if (!program) {
            LoadBlockAllowance(b);
            skip = QueryExpOnChipECCState(int(b)) ? m_SpareColumns : 0;
        }
        uint32_t phys[4], dieBlocks[4], dieIdx[4];
        BlockNumTranslate(b, phys, dieBlocks, dieIdx);
        GuardBlock(b, phys);
        NoBlockGuard guard(*this, phys, dieBlocks);
        if (guard.AllMissing() || !SwitchToDie(0, dieIdx)) {
            HrDrainPages(f, m_PagesPerBlock, scratch.get());
            continue;
        }
        (void)GangRead();
        m_NandApi_p->SM_SetSwitchMask(2, 0);
        CmpMaskSet(m_BBMarkCompMask);
        uint32_t p = 0;
        for (; p < m_PagesPerBlock; ++p) {
            // The current page and one page of read-ahead, also across the
            // block boundary (the stream runs on), never beyond the window.
            HrNeed(f, std::min<uint64_t>(f.bramAddr + 2ull * m_PageBytes, streamEnd));
            const uint32_t n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
            if (n != m_PageColumns) Fail(553, __LINE__, "HR des not support  partial page yet\n");
            DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
            m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
            if (mode == BadBlockMgr::DATA_MODE_SHARED) {
                // The page must be the window's own slice of the image.
                const int64_t ofs =
                    int64_t(uint64_t(m_PageBytes) * (uint64_t(b) * m_PagesPerBlock + p) - windowPos);
                const int64_t size = int64_t(ipi.end_data_p - ipi.beg_data_p) + 1;
                if (!data[0] || ofs < 0 || ofs + int64_t(m_PageBytes) > size || data[0] != ipi.beg_data_p + ofs) {
                    dbgprintf("This special BBM might can't run with HR\n");
                    Fail(553, __LINE__, "buf_p != data_pp[0]");
                }
            } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
                ImagePageInfo w;
                CreatePseudoImagePageInfo(w, pseudo.get(), b, p);
                DATA_MODE_E m2 = mode;
                uint8_t* d2[4] = {nullptr, nullptr, nullptr, nullptr};
                m_bb_mgr_p->PageDataGet(b, p, m2, d2, w);
                CheckPseudoImagePageInfo(w);
                // A scheme may build the sockets' pages in buffers of its own
                // from the window it is handed: ask again for the real ones.
                mode = BadBlockMgr::DATA_MODE_SHARED;
                for (auto& d : data) d = nullptr;
                m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
                if (mode != BadBlockMgr::DATA_MODE_PER_SOCKET) Fail(553, __LINE__, nullptr);
            } else {
                Fail(553, __LINE__, nullptr);
            }
            uint32_t addr[5] = {0, 0, 0, 0, 0};
            GenerateDevAddr(dieBlocks, p, addr);
            m_NandApi_p->SM_SetNandAddr(addr, buffer);
            if (collect()) {
                noneLeft = true;
                break;  // page p is not used: it is drained below
            }
            const uint32_t words = n - skip;
            if (mode == BadBlockMgr::DATA_MODE_SHARED) {
                const int g = program ? GuardPage(b, p) : 1;
                if (g < 0) {
                    noneLeft = true;
                    break;  // page p is not used: it is drained below
                }
                if (g > 0) {
                    m_NandApi_p->HR_StartOp(op, words, f.Ram(), true, newPosition, buffer);
                    MachineStarted(b, p, LastWord(data[0], words));
                }
            } else {
                const uint8_t live = uint8_t(CheckDutlife(mode, data) & 0xF);
                const bool narrowed = live != 0 && live != 0xF;
                if (live != 0 && (!narrowed || SetDutsState(live))) {
                    if (program) {
                        const int g = GuardPage(b, p);
                        if (g < 0 || (g > 0 && ProgramPagePerSocket(b, dieBlocks, p, data, n, 0))) noneLeft = true;
                    } else {
                        m_NandApi_p->SM_ResetSwitchMask();
                        if (PageReadSetup(b, dieBlocks, p)) {
                            r = OP_CMD_FAILED;
                        } else {
                            for (auto& c : m_PageBitsCharged) c = 0;
                            if (PageVerifySet(b, p, data, words)) noneLeft = true;
                        }
                        m_NandApi_p->SM_SetSwitchMask(2, 0);
                    }
                }
                if (narrowed) SetDutsState(0xFF);
            }
            f.bramAddr += m_PageBytes;
            buffer = !buffer;
            if (r || noneLeft) {
                ++p;
                break;
            }
        }
        if (!noneLeft && r == 0 && collect()) noneLeft = true;
        MachineDrain();
        m_NandApi_p->SM_ResetSwitchMask();
        pagesLeftInBlock = m_PagesPerBlock - p;
        if (r || noneLeft) {
            ++b;
            break;
        }
        pagesLeftInBlock = 0;
    }

    // A window that starts a stream position is taken from the stream to its
    // own end, whatever the pass did with it, so that the host's stream and
    // the next window stay in step.
    if (newPosition && (pagesLeftInBlock || b < windowEnd)) {
        dbgprintf("StdNand::%s_HR() blk %d to %d - Calc CRC\n", name, int(b), int(windowEnd) - 1);
        HrDrainPages(f, pagesLeftInBlock, scratch.get());
        for (; b < windowEnd; ++b) {
            HrDrainPages(f, m_PagesPerBlock, scratch.get());
            // Every page taken from the ring was loaded first.
            if (f.loaded < f.needed || f.needed < f.bramAddr)
                ExcErrorMsg(32, __LINE__, kFile, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
        }
    }

    m_NandApi_p->SD_MassStorageWaitDone();
    m_NandApi_p->HR_MassStorageSetAddrWrapMode(0);
    m_NandApi_p->SD_MassStorageSetNumPages(16);
    m_NandApi_p->SM_ResetSwitchMask();
    m_HRLastWindowPos = position;
    if (f.sectors) {
        const uint64_t to = position + uint64_t(f.sectors) * kSector;
        uint32_t state[2] = {0, 1}, pos[2] = {uint32_t(to >> 32), uint32_t(to)}, extra[2] = {0, 0};
        m_pFlashApi->MassStorageCmd(2, state, pos, extra);
    }
    if (noneLeft && r == 0) r = failRes;
    if (r == 0 && program) r = ProgStatusCheck();
    if (ResetDevice()) r = failRes;
    return r;
}
