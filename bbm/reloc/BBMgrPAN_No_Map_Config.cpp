/*
 * Limits the bad blocks of a socket inside the boot area only; Initialize settles the limit that
 * OverLimit compares against, so it has to run first.
 */
#include "reloc/BBMgrPAN_No_Map_Config.h"

#include <cstdio>

#include "os/ose.h"

BBMgrPAN_No_Map_Config::~BBMgrPAN_No_Map_Config() { dbgprintf("BBMgrPAN_No_Map_Config: dtor\n"); }

BadBlockMgr* BBMgrPAN_No_Map_Config::Construct(BB_SCHEME_PARAMS* p) {
    CheckGeometry(p, "BBMgr_PAN_No_Map_Config");
    return ConstructScheme<BBMgrPAN_No_Map_Config>(p, 0);
}

void BBMgrPAN_No_Map_Config::Initialize() {
    BadBlockMgr::Initialize();
    m_boot_bad_allowed = m_boot_reserve;
    Host()->SFValueGet("# of Allowable Bad Blocks in Boot Area", &m_boot_bad_allowed);
    FlashProgAPI* api = Host();
    // The cleared range starts at the reserve inside the boot area, not behind it: 100 boot blocks
    // with 20 reserved clear from block 80 to the device end.
    for (u32 b = m_boot_blocks - m_boot_reserve; b < m_dev_blocks; ++b) api->SectorSelSet(1, b, false);
}

bool BBMgrPAN_No_Map_Config::OverLimit(u32 s) {
    const BadBlkTable* list = m_bb_table[s];
    // A socket without a list counts as zero, which keeps the loop from reading a null pointer.
    const u32 n = list ? m_bb_listed[s] : 0;
    u32 nb = 0;
    for (u32 k = 0; k < n; ++k)
        if (list[k].bad_block < m_boot_blocks) ++nb;
    if (nb <= m_boot_bad_allowed) return false;
    char msg[96];
    std::snprintf(msg, sizeof msg, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)", int(4 - s),
                  int(nb));
    Host()->EvtLogPost(msg);
    return true;
}

BB_SCHEME_REGISTER(0xA9, "PAN No Map Config style", "BBMgr_PAN_No_Map_Config.cpp", BBMgrPAN_No_Map_Config)
