/*
 * Checks the geometry before the scheme is built, then limits each socket by its whole bad block
 * list, wherever the blocks lie.
 */
#include "reloc/BBMgrPAN_No_Map.h"

#include <cstdio>

#include "os/ose.h"

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }

BadBlockMgr* BBMgrPAN_No_Map::Construct(BB_SCHEME_PARAMS* p) {
    CheckGeometry(p, "BBMgr_PAN_No_Map");
    return ConstructScheme<BBMgrPAN_No_Map>(p, 0);
}

bool BBMgrPAN_No_Map::OverLimit(u32 s) {
    const u32 n = m_bb_table[s] ? m_bb_listed[s] : 0;
    // A full reserve still passes: with 4 reserved blocks, 4 bad ones pass and 5 fail.
    if (n <= m_boot_reserve) return false;
    char msg[80];
    std::snprintf(msg, sizeof msg, "Too many bad blocks in SKT%d (%d bad blks)", int(4 - s), int(n));
    Host()->EvtLogPost(msg);
    return true;
}

BB_SCHEME_REGISTER(0x7F, "PAN No Map style", "BBMgr_PAN_No_Map.cpp", BBMgrPAN_No_Map)
