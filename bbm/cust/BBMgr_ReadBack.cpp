#include "cust/BBMgr_ReadBack.h"

#include <cstdio>
#include <string>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_ReadBack";
const char kSetReadBad[] = "BBM RB: Read Bad Blocks";
const char kSetMove[] = "BBM RB: Move Read Blocks";
const char kSetFrom[] = "BBM RB: Read Chip Blocks From";
const char kSetTotal[] = "BBM RB: Total Read Blocks";
const char kSetStyle[] = "BBM RB: BB Mark Style";
const char kSetLocation[] = "BBM RB: BB Mark Location";
constexpr u16 kMarkEnd = 15;
}  // namespace

BBMgr_ReadBack::~BBMgr_ReadBack() {
    if (m_pSpecialBBmark && m_flash_api_p) m_flash_api_p->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
    dbgprintf("BBMgr_ReadBack: dtor\n");
}

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_ReadBack>(p, 0); }

void BBMgr_ReadBack::Initialize() {
    FlashProgAPI* api = Host();
    const std::string bang(58, '!');
    api->EvtLogPost("BBMgr_ReadBack::Initialize()\n");
    api->EvtLogPost(("\n" + bang + "\n").c_str());
    api->EvtLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    api->EvtLogPost("If you machine get dead while read or verify, Please ask Varnholt Algo Engineer\n");
    api->EvtLogPost(
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
    api->EvtLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
    api->EvtLogPost((bang + "\n\n").c_str());

    BadBlockMgr::Initialize();
    m_bReadBadBlocks = 0;
    m_bMoveReadBlocks = 0;
    m_dwReadFrom = 0;
    m_dwReadTotal = DeviceImageBlocks();
    m_bStdBBMark = 1;
    if (m_pSpecialBBmark) api->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;

    u32 v = 0;
    if (api->SFValueGet(kSetReadBad, &v)) m_bReadBadBlocks = v != 0;
    if (api->SFValueGet(kSetMove, &v)) m_bMoveReadBlocks = v != 0;
    if (api->SFValueGet(kSetFrom, &v)) {
        if (m_bMoveReadBlocks)
            m_dwReadFrom = v < m_dev_blocks ? v : 0;
        else
            m_dwReadFrom = v < m_dwReadTotal ? v : 0;
    }
    if (api->SFValueGet(kSetTotal, &v)) {
        if (m_bMoveReadBlocks) {
            const bool fits = v != 0 && v <= m_user_blocks && u64(v) + m_dwReadFrom <= m_dev_blocks;
            m_dwReadTotal = fits ? v : m_dev_blocks - m_dwReadFrom;
            if (m_dwReadTotal > m_user_blocks) m_dwReadTotal = m_user_blocks;
        } else {
            const bool fits = v != 0 && u64(v) + m_dwReadFrom <= m_dwReadTotal;
            m_dwReadTotal = fits ? v : m_dwReadTotal - m_dwReadFrom;
        }
    }
    // Moved without a total, the window would start at the chosen chip
    // block and still be as long as the device: its tail would address
    // rows the device does not have.  Keep it on the device.
    if (m_bMoveReadBlocks && m_dwReadTotal > m_dev_blocks - m_dwReadFrom) m_dwReadTotal = m_dev_blocks - m_dwReadFrom;

    if (api->SFValueGet(kSetStyle, &v)) {
        m_bStdBBMark = v == 0;
        if (v != 0) {
            u32 loc = 0;
            if (!api->SFValueGet(kSetLocation, &loc))
                ErrorThrow(553, __LINE__, kFile, "'BBM RB: BB Mark Location' missed");
            if (loc >= m_spare_sz) ErrorThrow(553, __LINE__, kFile, "'BBM RB: BB Mark Location' has bad value");
            m_pSpecialBBmark = static_cast<u16*>(api->MemAlloc(2 * m_spare_sz + 20));
            if (!m_pSpecialBBmark) ErrorThrow(553, __LINE__, kFile, "No Enough Memory!");
            for (u32 i = 0; i < loc; ++i) m_pSpecialBBmark[i] = 0;
            m_pSpecialBBmark[loc] = u16(v);
            for (u32 i = loc + 1; i <= m_spare_sz; ++i) m_pSpecialBBmark[i] = kMarkEnd;
            char line[96];
            std::snprintf(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n", int(loc),
                          unsigned(v));
            api->EvtLogPost(line);
        }
    }

    api->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
    api->EvtLogPost("This BBM will work as below information: \n");
    if (m_bReadBadBlocks) {
        api->EvtLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
        api->EvtLogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        api->EvtLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    const int f = int(m_dwReadFrom);
    const int last = int(m_dwReadFrom + m_dwReadTotal) - 1;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  f, last);
    api->EvtLogPost(line);
    if (m_bMoveReadBlocks)
        std::snprintf(line, sizeof line, "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                      f, last, int(m_dwReadTotal) - 1);
    else
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", f,
                      last);
    api->EvtLogPost(line);
    api->EvtLogPost(
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
}

u32 BBMgr_ReadBack::NumBlocksProgGet() { return m_bMoveReadBlocks ? m_dwReadTotal : DeviceImageBlocks(); }

u32 BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_ReadBack::BadBlocksReadNotify() { return false; }

void BBMgr_ReadBack::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u32 chip = ChipBlock(logical);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = chip;
        // The lists hold chip block numbers: a moved window is searched for
        // the chip block, not for its image position.
        if (!m_bReadBadBlocks && IsListedBad(s, chip)) {
            phys[s] = 0;
            dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", int(s), int(chip));
        }
    }
}

void BBMgr_ReadBack::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    DATA_MODE_E mode = DATA_MODE_SHARED;
    u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(block, page, mode, d, ipi);
    data = d[0];
    if (!m_bMoveReadBlocks) {
        if (block < m_dwReadFrom || u64(block) >= u64(m_dwReadFrom) + m_dwReadTotal) {
            if (page == 0) dbgprintf("PageDataGetRead Block #%d over range A\n", int(block));
            data = nullptr;
        }
    } else if (block >= m_dwReadTotal) {
        if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", int(block));
        data = nullptr;
    }
    if (m_bReadBadBlocks || !data) return;
    const u32 chip = ChipBlock(block);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!IsListedBad(s, chip)) continue;
        if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", int(s), int(chip));
        data = nullptr;
        return;
    }
}

void BBMgr_ReadBack::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    u8* p = nullptr;
    PageDataGetRead(block, page, p, ipi);
    mode = DATA_MODE_SHARED;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = p;
}

BB_SCHEME_REGISTER(0x8C, "BBM_ReadBack", "BBMgr_ReadBack.cpp", BBMgr_ReadBack)
